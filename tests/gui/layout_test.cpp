// The main window's regions, toolbar, bars and the designed place of every control on the wizard's pages.
#include "banner_picture.h"
#include "branding/link_addresses.h"
#include "link_label.h"
#include "memo.h"
#include "utils/file_io.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>

namespace optiloom::test {
namespace {

// Uses the base fixture's setup unchanged.
class LayoutTest : public WindowTest {};

TEST_F(LayoutTest, windowOpensAsDesigned) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Optiloom"));
    // The designed client size: the four regions stacked below add up to 556 in height.
    EXPECT_EQ(window->size(), QSize(800, 556));
    // Centred on the screen: the window is placed by its designed size.
    const QRect available = window->screen()->availableGeometry();
    // Example: with an available area of 1920 by 1040 at the origin, the window stands at (560,
    // 242).
    EXPECT_EQ(window->pos(),
              available.topLeft() + QPoint((available.width() - 800) / 2, (available.height() - 556) / 2));
    // No minimum or maximum size is set, so the window can be resized freely.
    EXPECT_EQ(window->minimumSize(), QSize(0, 0));
    EXPECT_EQ(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_TRUE(errors.empty());
}

// Where a region stands in the window (the page area lies inside the area that scrolls it).
QRect inWindow(const QWidget* region) {
    // Maps the region's origin into window coordinates, since geometry() is relative to the
    // parent.
    return QRect(region->mapTo(region->window(), QPoint(0, 0)), region->size());
}

TEST_F(LayoutTest, regionsStackWithTheirHeightsAndFrames) {
    struct Region {
        const char* name;
        QRect bounds;
        bool framed;
    };
    // The heights stack without gaps: 0 + 33 = 33, 33 + 65 = 98, 98 + 425 = 523, 523 + 33 = 556,
    // the window's height.
    const Region regions[] = {
        {"bsSkinPanel1", {0, 0, 800, 33}, false},
        {"panBanner", {0, 33, 800, 65}, true},
        {"ntbMain", {0, 98, 800, 425}, true},
        {"panLinks", {0, 523, 800, 33}, true},
    };
    for (const Region& region : regions) {
        const auto* frame = find<QFrame>(region.name);
        EXPECT_EQ(inWindow(frame), region.bounds) << region.name;
        EXPECT_EQ(frame->frameShape() != QFrame::NoFrame, region.framed) << region.name;
    }
    // The wizard bar is hidden until the wizard starts.
    EXPECT_FALSE(find<QFrame>("panWizard")->isVisible());

    click("btnStart");
    // The 37-pixel wizard bar takes its height from the page area: 425 - 37 = 388. The bar then
    // starts at 98 + 388 = 486 and ends at 523, where the link bar begins.
    EXPECT_EQ(inWindow(find<QFrame>("ntbMain")), QRect(0, 98, 800, 388));
    EXPECT_EQ(find<QFrame>("panWizard")->geometry(), QRect(0, 486, 800, 37));
    EXPECT_NE(find<QFrame>("panWizard")->frameShape(), QFrame::NoFrame);
}

TEST_F(LayoutTest, toolbarButtonsAreDesignedAndNeverTakeFocus) {
    struct ToolButton {
        const char* name;
        const char* caption;
        int left;
        int width;
    };
    // All stand on one row, 6 pixels from the top; Help is narrower than the rest.
    const ToolButton buttons[] = {
        {"btnStart", "Start Wizard", 6, 125},        {"btnLoad", "Load Configuration", 138, 125},
        {"btnSave", "Save Configuration", 270, 125}, {"btnHelp", "Help", 402, 98},
        {"btnMakeMoney", "Make Money", 505, 125},
    };
    for (const ToolButton& expected : buttons) {
        const auto* button = find<QPushButton>(expected.name);
        // Every button sits directly on the toolbar panel.
        EXPECT_EQ(button->parentWidget()->objectName(), QStringLiteral("bsSkinPanel1"));
        EXPECT_EQ(button->text(), QString::fromLatin1(expected.caption));
        EXPECT_EQ(button->geometry(), QRect(expected.left, 6, expected.width, 20)) << expected.name;
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << expected.name;
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor) << expected.name;
    }
}

TEST_F(LayoutTest, wizardAndLinkBarsHoldTheirControls) {
    const auto* back = find<QPushButton>("btnBack");
    const auto* next = find<QPushButton>("btnNext");
    // The captions with their underlined letters (Alt+B, Alt+N).
    EXPECT_EQ(back->text(), QStringLiteral("&Back"));
    EXPECT_EQ(next->text(), QStringLiteral("&Next"));
    EXPECT_EQ(back->geometry(), QRect(7, 7, 113, 25));
    EXPECT_EQ(next->geometry(), QRect(124, 7, 113, 25));
    EXPECT_EQ(back->cursor().shape(), Qt::PointingHandCursor);
    // Tab goes from Back straight to Next.
    EXPECT_EQ(back->nextInFocusChain(), next);

    const auto* link1 = find<LinkLabel>("lblLink1URL");
    const auto* link2 = find<LinkLabel>("lblLink2URL");
    for (const LinkLabel* link : {link1, link2}) {
        EXPECT_EQ(link->text(), QStringLiteral("Google"));
        // Both links lead to the same address, the one named in the branding header.
        EXPECT_EQ(link->address(), std::string(kSearchEngineHomePage));
        EXPECT_TRUE(link->font().underline());
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(link->y(), 9);
    }
    EXPECT_EQ(link1->x(), 13);
    // The second link's right edge stands 15 pixels inside the window, at 785.
    EXPECT_EQ(link2->geometry().right() + 1, 800 - 15);
}

TEST_F(LayoutTest, linkTurnsBlueUnderTheMouse) {
    auto* link = find<LinkLabel>("lblLink1URL");
    // A real enter event is sent, so the label reacts as it would to the mouse.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), link->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(link, &enter);
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    // Leaving puts the text colour back to something other than blue.
    EXPECT_NE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
}

TEST_F(LayoutTest, secondLinkStaysAnchoredWhenItsCaptionChanges) {
    auto* link = find<LinkLabel>("lblLink2URL");
    // Changing the caption resizes the label but keeps its right edge in place, even for an empty
    // caption.
    link->setCaption("A much longer caption than before");
    EXPECT_EQ(link->text(), QStringLiteral("A much longer caption than before"));
    EXPECT_EQ(link->geometry().right() + 1, 800 - 15);
    link->setCaption("");
    EXPECT_EQ(link->geometry().right() + 1, 800 - 15);
}

TEST_F(LayoutTest, bannerIsCentredWithEachHalfTruncated) {
    const auto* banner = find<BannerPicture>("imgBanner");
    const auto* animation = find<BannerPicture>("gifBanner");
    // 800 / 2 - 105 / 2 = 348, not (800 - 105) / 2 = 347; 65 / 2 - 105 / 2 = -20.
    EXPECT_EQ(banner->geometry(), QRect(348, -20, 105, 105));
    // The still picture and the animation share the same place, one over the other.
    EXPECT_EQ(animation->geometry(), QRect(348, -20, 105, 105));
}

TEST_F(LayoutTest, resizingKeepsBarsAndRecentresTheBanner) {
    // The odd width 1001 checks that halving truncates when placing the banner.
    resizeWindow(1001, 700);
    EXPECT_EQ(find<QFrame>("panBanner")->geometry(), QRect(0, 33, 1001, 65));
    // The page area takes all the extra height: 700 - 33 - 65 - 33 = 569, so the link bar starts
    // at 700 - 33 = 667.
    EXPECT_EQ(inWindow(find<QFrame>("ntbMain")), QRect(0, 98, 1001, 569));
    EXPECT_EQ(find<QFrame>("panLinks")->geometry(), QRect(0, 667, 1001, 33));
    // 1001 / 2 - 105 / 2 = 500 - 52 = 448.
    EXPECT_EQ(find<BannerPicture>("imgBanner")->pos(), QPoint(448, -20));
    EXPECT_EQ(find<BannerPicture>("gifBanner")->pos(), QPoint(448, -20));
    EXPECT_EQ(find<LinkLabel>("lblLink1URL")->pos(), QPoint(13, 9));
    EXPECT_EQ(find<LinkLabel>("lblLink2URL")->geometry().right() + 1, 1001 - 15);
    // The toolbar buttons stay where they were designed, however wide the window becomes.
    EXPECT_EQ(find<QPushButton>("btnMakeMoney")->geometry(), QRect(505, 6, 125, 20));
}

TEST_F(LayoutTest, bannerPictureIsCentredByItsOwnSize) {
    struct Case {
        int barWidth;
        int barHeight;
        QSize picture;
        QPoint expected;
    };
    // Each position is half the bar minus half the picture, each half truncated. For the last row:
    // 801 / 2 - 3 / 2 = 400 - 1 = 399 and 65 / 2 - 3 / 2 = 32 - 1 = 31.
    const Case cases[] = {
        {800, 70, {468, 60}, {166, 5}},    // a usual banner in the bar the branding sizes for it
        {800, 70, {105, 105}, {348, -17}}, // halves truncated: 400 - 52 and 35 - 52
        {800, 70, {1000, 60}, {-100, 5}},  // wider than the bar: the bar shows its middle
        {801, 65, {3, 3}, {399, 31}},
    };
    auto* banner = find<BannerPicture>("imgBanner");
    for (const Case& c : cases) {
        QPixmap picture(c.picture);
        picture.fill(Qt::red);
        banner->setPicture(picture);
        // The banner takes the picture's own size; it is not scaled to the bar.
        EXPECT_EQ(banner->size(), c.picture);
        // Sets the bar to the case's height, since vertical centring depends on it.
        find<QFrame>("panBanner")->setFixedHeight(c.barHeight);
        // Resizing to one pixel wider and then back makes the size really change, so the banner is
        // centred again even when the case's width equals the current one.
        resizeWindow(c.barWidth + 1, 556);
        resizeWindow(c.barWidth, 556);
        EXPECT_EQ(banner->pos(), c.expected) << c.picture.width() << "x" << c.picture.height();
    }
}

// The six designed pages keep their names; the picture and thank-you steps stand before the last page with names
// of their own.
TEST_F(LayoutTest, pageAreaHasItsNamedPagesAndNoTabs) {
    const auto* pages = find<QStackedWidget>("ntbMain");
    const QStringList names = {QStringLiteral("Page1"),      QStringLiteral("Page2"), QStringLiteral("Page3"),
                               QStringLiteral("Page4"),      QStringLiteral("Page5"), QStringLiteral("PagePicture"),
                               QStringLiteral("PageThanks"), QStringLiteral("Page6")};
    // Eight pages: the six designed ones plus the picture and thank-you steps.
    ASSERT_EQ(pages->count(), names.size());
    for (int i = 0; i < pages->count(); ++i) {
        EXPECT_EQ(pages->widget(i)->objectName(), names[i]);
    }
    // The start page holds only the line that says how to begin.
    QStringList startPage;
    // findChildren searches every level below the start page, so any nested control would appear
    // in the list too.
    for (const QWidget* child : pages->widget(0)->findChildren<QWidget*>()) {
        // The focus ring stands beside whichever control has the focus.
        if (child->objectName() != QStringLiteral("focusRing")) {
            startPage << child->objectName();
        }
    }
    EXPECT_EQ(startPage, QStringList(QStringLiteral("lblStartHint")));
    // The window opens on the start page.
    EXPECT_EQ(pages->currentIndex(), 0);
}

TEST_F(LayoutTest, everyControlStandsAtItsDesignedPlace) {
    struct Control {
        const char* page;
        const char* name;
        QRect bounds;
    };
    // Each control is checked against its page, as a direct child of it, and against its exact
    // rectangle on that page.
    const Control controls[] = {
        {"Page2", "cbxTemplates", {72, 48, 193, 20}},      {"Page2", "bsSkinGroupBox1", {288, 48, 400, 290}},
        {"Page3", "edtTitle", {56, 45, 460, 18}},          {"Page3", "memMetatags", {16, 88, 504, 57}},
        {"Page3", "memHeadline", {16, 167, 504, 75}},      {"Page3", "memIntroduction", {18, 267, 504, 78}},
        {"Page3", "cbxHColor", {570, 165, 130, 20}},       {"Page3", "cbxHFont", {570, 193, 130, 20}},
        {"Page3", "cbxHSize", {570, 221, 49, 20}},         {"Page3", "chkHBold", {706, 163, 57, 25}},
        {"Page3", "chkHUnderline", {706, 191, 73, 25}},    {"Page3", "chkHItalic", {706, 219, 73, 25}},
        {"Page3", "cbxIColor", {570, 265, 130, 20}},       {"Page3", "cbxIFont", {570, 295, 130, 20}},
        {"Page3", "cbxISize", {570, 325, 49, 20}},         {"Page3", "chkIBold", {708, 264, 57, 25}},
        {"Page3", "chkIUnderline", {708, 292, 73, 25}},    {"Page3", "chkIItalic", {708, 320, 73, 25}},
        {"Page4", "cbxBColor", {59, 43, 167, 20}},         {"Page4", "cbxBFont", {277, 41, 167, 20}},
        {"Page4", "chkBBold", {597, 19, 57, 25}},          {"Page4", "chkBUnderline", {597, 39, 73, 25}},
        {"Page4", "chkBItalic", {597, 58, 73, 25}},        {"Page4", "memBullet1", {17, 90, 351, 65}},
        {"Page4", "memBullet2", {17, 178, 351, 65}},       {"Page4", "memBullet3", {17, 266, 351, 65}},
        {"Page4", "memBullet4", {402, 90, 351, 65}},       {"Page4", "memBullet5", {402, 178, 351, 65}},
        {"Page4", "memBullet6", {402, 266, 351, 65}},      {"Page4", "cbxBSize", {493, 41, 49, 20}},
        {"Page5", "memAutoresponder", {17, 61, 757, 207}}, {"Page5", "lstFormCheck", {17, 272, 757, 104}},
        {"Page6", "rbtSaveWeb", {36, 35, 189, 25}},        {"Page6", "edtFilename", {154, 62, 121, 18}},
        {"Page6", "rbtClipboard", {36, 86, 393, 25}},      {"Page6", "btnFinish", {39, 127, 97, 25}},
        {"Page6", "btnPreview", {144, 127, 97, 25}},       {"Page6", "btnPublish", {249, 127, 97, 25}},
        {"Page6", "btnPhoneView", {354, 127, 97, 25}},
    };
    for (const Control& control : controls) {
        const auto* widget = find<QWidget>(control.name);
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(control.page)) << control.name;
        EXPECT_EQ(widget->geometry(), control.bounds) << control.name;
    }
    // The preview image sits in the Preview group box, centred and shown at its own size.
    const auto* preview = find<QLabel>("Image1");
    EXPECT_EQ(preview->parentWidget()->objectName(), QStringLiteral("bsSkinGroupBox1"));
    EXPECT_EQ(preview->alignment(), Qt::AlignCenter);
    EXPECT_FALSE(preview->hasScaledContents());
}

TEST_F(LayoutTest, memoScrollBarsAre19PixelsWide) {
    // Collects every memo in the window, on any page.
    const QList<Memo*> memos = window->findChildren<Memo*>();
    // The ten designed ones and the thank-you page's headline and text.
    ASSERT_EQ(memos.size(), 12);
    // Indices 2 to 4 are Page3, Page4 and Page5, the pages that hold the designed memos.
    for (int page = 2; page <= 4; ++page) {
        window->selectPage(page);
        // Lets the page switch finish, so visibility and scroll bar sizes are current before they
        // are checked.
        QApplication::processEvents();
        for (const Memo* memo : memos) {
            if (!memo->isVisible()) {
                continue;
            }
            SCOPED_TRACE(memo->objectName().toStdString());
            const QScrollBar* bar = memo->verticalScrollBar();
            EXPECT_TRUE(bar->isVisible());
            EXPECT_EQ(bar->width(), 19);
            // The scroll bar fills the inside height of the frame, and the text area is left with
            // the inside width minus the bar's 19 pixels.
            EXPECT_EQ(bar->height(), memo->height() - 2 * memo->frameWidth());
            EXPECT_EQ(memo->viewport()->width(), memo->width() - 2 * memo->frameWidth() - 19);
        }
    }
}

TEST_F(LayoutTest, captionsAndLabelsAreDesigned) {
    struct Caption {
        const char* page;
        const char* text;
        QPoint at;
    };
    const Caption labels[] = {
        {"Page2", "Step 1: Select a template to customize", {16, 16}},
        {"Page2", "Template:", {16, 52}},
        {"Page3", "Step 2: Specify the header information  ", {16, 16}},
        {"Page3", "Title:", {16, 48}},
        {"Page3", "Metatags:", {16, 72}},
        {"Page3", "Headline:", {16, 151}},
        {"Page3", "Introduction:", {16, 249}},
        {"Page3", "Color:", {539, 169}},
        {"Page3", "Font:", {539, 198}},
        {"Page3", "Size:", {540, 225}},
        {"Page3", "pixels", {630, 225}},
        {"Page3", "Color:", {539, 269}},
        {"Page3", "Font:", {539, 299}},
        {"Page3", "Size:", {540, 329}},
        {"Page3", "pixels", {630, 329}},
        {"Page4", "Step 3: Enter the text for bullets ", {16, 16}},
        {"Page4", "Color:", {19, 47}},
        {"Page4", "Font:", {244, 45}},
        {"Page4", "Size:", {460, 45}},
        {"Page4", "pixels", {553, 45}},
        {"Page4", "Bullet 1:", {17, 73}},
        {"Page4", "Bullet 2:", {17, 161}},
        {"Page4", "Bullet 3:", {17, 249}},
        {"Page4", "Bullet 4:", {402, 73}},
        {"Page4", "Bullet 5:", {402, 161}},
        {"Page4", "Bullet 6:", {402, 249}},
        {"Page5", "Step 4: Paste or enter your autoresponder HTML code", {16, 16}},
        {"Page5", "HTML Code:", {17, 44}},
        {"Page6",
         "Congratulations! You are ready to use your squeeze page. Select what you want to do with your code.",
         {12, 8}},
        {"Page6", "Output filename:", {60, 65}},
    };
    // The wizard is started before the pages are selected one by one.
    click("btnStart");
    for (const Caption& expected : labels) {
        const auto* page = find<QWidget>(expected.page);
        // Shown, as the user sees it: a caption takes the size of its whole text by then.
        window->selectPage(
            window->findChild<QStackedWidget*>(QStringLiteral("ntbMain"))->indexOf(const_cast<QWidget*>(page)));
        bool found = false;
        // Only labels placed directly on the page count. A caption with the right text in the
        // wrong place is not a match.
        for (const QLabel* label : page->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            if (label->text() == QString::fromLatin1(expected.text) && label->pos() == expected.at) {
                found = true;
                // Step headings and the congratulations line use bold 13-pixel Arial.
                if (QString::fromLatin1(expected.text).startsWith(QStringLiteral("Step")) ||
                    QString::fromLatin1(expected.text).startsWith(QStringLiteral("Congratulations"))) {
                    EXPECT_TRUE(label->font().bold()) << expected.text;
                    EXPECT_EQ(label->font().pixelSize(), 13) << expected.text;
                    EXPECT_EQ(label->font().family(), QStringLiteral("Arial")) << expected.text;
                }
                // Each label must be at least as large as its size hint, so its whole text fits.
                EXPECT_GE(label->width(), label->sizeHint().width()) << expected.text;
                EXPECT_GE(label->height(), label->sizeHint().height()) << expected.text;
            }
        }
        EXPECT_TRUE(found) << expected.page << " " << expected.text;
    }

    struct Flag {
        const char* name;
        const char* caption;
    };
    const Flag flags[] = {
        {"chkHBold", "Bold"},
        {"chkHUnderline", "Underline"},
        {"chkHItalic", "Italic"},
        {"chkIBold", "Bold"},
        {"chkIUnderline", "Underline"},
        {"chkIItalic", "Italic"},
        {"chkBBold", "Bold"},
        {"chkBUnderline", "Underline"},
        {"chkBItalic", "Italic"},
        {"rbtSaveWeb", "Save as web page"},
        {"rbtClipboard", "Place code in your clipboard to paste in your html editor"},
        {"btnFinish", "Finish"},
    };
    for (const Flag& flag : flags) {
        EXPECT_EQ(find<QAbstractButton>(flag.name)->text(), QString::fromLatin1(flag.caption));
    }
    EXPECT_EQ(find<QGroupBox>("bsSkinGroupBox1")->title(), QStringLiteral("Preview"));
    // The template list holds no entries here. The placeholder shows "Template 1" instead, and it
    // cannot be typed into.
    EXPECT_EQ(find<QComboBox>("cbxTemplates")->count(), 0);
    EXPECT_EQ(find<QComboBox>("cbxTemplates")->placeholderText(), QStringLiteral("Template 1"));
    EXPECT_FALSE(find<QComboBox>("cbxTemplates")->isEditable());
}

TEST(AppDirTest, holdsTheGivenFolderExactlyWithATrailingSeparator) {
    // Any error report during this test turns into a failure. The hook is cleared at the end so
    // later tests do not inherit it.
    ErrorReporter::setTestHook([](const ErrorReport& report) { ADD_FAILURE() << report.text().toStdString(); });
    TempDir dir;
    const std::filesystem::path folder = dir.path() / "Squeeze pages \xC3\xA9t\xC3\xA9";
    std::filesystem::create_directories(folder / "Templates");
    // Built from the folder without a trailing separator, the window adds one. Built with one, at
    // 799, it keeps a single separator.
    TfrmMain window(folder);
    EXPECT_EQ(window.appDir(), folder / "");
    EXPECT_EQ(window.appDir().string().back(), '/');
    TfrmMain withSeparator(folder / "");
    EXPECT_EQ(withSeparator.appDir(), folder / "");
    ErrorReporter::setTestHook({});
}

TEST(AppDirTest, defaultsToTheExecutablesFolder) {
    // The test binary's folder holds no Templates folder; the template list may say so, nothing else may fail.
    ErrorReporter::setTestHook([](const ErrorReport& report) {
        // Only reports that mention Templates are tolerated; any other report fails the test.
        if (!report.message.contains(QStringLiteral("Templates"))) {
            ADD_FAILURE() << report.text().toStdString();
        }
    });
    TfrmMain window;
    // Built with no folder, the window uses the folder of the running executable.
    EXPECT_EQ(window.appDir(), ExecutableFolder());
    ErrorReporter::setTestHook({});
}

} // namespace
} // namespace optiloom::test

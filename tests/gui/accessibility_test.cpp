// What assistive technology reads of the window (names through QAccessible, as the AT-SPI bridge reads them),
// the focus drawn around every focusable control with and without a skin, and the font of message boxes.
#include "focus_ring.h"
#include "memo.h"
#include "shipped_skin.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>

#include <string>
#include <vector>

namespace optiloom::test {
namespace {

// The texts of the labels the control is labelled by.
QStringList labelledBy(QWidget* widget) {
    QStringList labels;
    // Each relation pair's first member is the interface of a widget that labels this one, so its
    // Name is the label text a screen reader announces. A control with no label tie yields an
    // empty list, which is what the table's empty label column expects.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
    for (const auto& relation : node->relations(QAccessible::Label)) {
        labels << relation.first->text(QAccessible::Name);
    }
    return labels;
}

// The controls of a page that the keyboard can reach, in tab order.
std::vector<QWidget*> focusableControls(QWidget* page) {
    std::vector<QWidget*> controls;
    // The focus chain is a ring over the whole window, so walking from the page's successor until
    // the page comes back visits every widget once, in tab order. isAncestorOf keeps the page's
    // own controls and isVisible drops hidden ones. Testing the TabFocus bit admits TabFocus and
    // StrongFocus but not ClickFocus or NoFocus.
    for (QWidget* widget = page->nextInFocusChain(); widget != page; widget = widget->nextInFocusChain()) {
        // A size box's editor takes the focus for the box: the box counts.
        if (page->isAncestorOf(widget) && widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus) != 0 &&
            qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) == nullptr) {
            controls.push_back(widget);
        }
    }
    return controls;
}

// Fixture for the accessibility tests. It adds a template to the application folder and a way to
// reach a page of the main notebook.
class AccessibilityTest : public WindowTest {
protected:
    // Runs before the window opens, so the template list has exactly one entry, Free Report, with
    // a picture of the same base name beside it. The expected names below quote that entry.
    void prepareAppDir() override {
        dir.write("Templates/Free Report.tem", "<html></html>");
        std::filesystem::copy_file(std::filesystem::path(OPTILOOM_TEST_DATA_DIR) / "jpeg_valid_red_8x8.jpg",
                                   dir.path() / "Templates/Free Report.jpg");
    }

    // Uses the same indices that selectPage takes, so page(index) is the page that call shows.
    QWidget* page(int index) const { return find<QStackedWidget>("ntbMain")->widget(index); }
};

// Each control's name: its label for boxes, its caption for buttons; a drop-down list is named by its shown
// entry and tied to its label (the names AT-SPI gives lists on Linux).
TEST_F(AccessibilityTest, everyFocusableControlOnEveryPageHasItsName) {
    // One row per keyboard-reachable control. It holds the control's objectName, the accessible
    // name expected for it, and the text of the one label it must be tied to.
    struct Expected {
        const char* control;
        QString name;
        QString label; // empty: no label tie expected
    };
    // One inner list per page, in page order. Page 0 stays empty because the loop below starts at
    // 1 and never checks it.
    const std::vector<std::vector<Expected>> pages = {
        {},
        {{"cbxTemplates", QStringLiteral("Free Report"), QStringLiteral("Template:")}},
        {{"edtTitle", QStringLiteral("Title:"), QStringLiteral("Title:")},
         {"memMetatags", QStringLiteral("Metatags:"), QStringLiteral("Metatags:")},
         {"memHeadline", QStringLiteral("Headline:"), QStringLiteral("Headline:")},
         {"memIntroduction", QStringLiteral("Introduction:"), QStringLiteral("Introduction:")},
         {"cbxHColor", QStringLiteral("clBlack"), QStringLiteral("Color:")},
         {"cbxHFont", {}, QStringLiteral("Font:")},
         {"cbxHSize", QStringLiteral("Size:"), QStringLiteral("Size:")},
         {"chkHBold", QStringLiteral("Bold"), {}},
         {"chkHUnderline", QStringLiteral("Underline"), {}},
         {"chkHItalic", QStringLiteral("Italic"), {}},
         {"cbxIColor", QStringLiteral("clBlack"), QStringLiteral("Color:")},
         {"cbxIFont", {}, QStringLiteral("Font:")},
         {"cbxISize", QStringLiteral("Size:"), QStringLiteral("Size:")},
         {"chkIBold", QStringLiteral("Bold"), {}},
         {"chkIUnderline", QStringLiteral("Underline"), {}},
         {"chkIItalic", QStringLiteral("Italic"), {}}},
        {{"cbxBColor", QStringLiteral("clBlack"), QStringLiteral("Color:")},
         {"cbxBFont", {}, QStringLiteral("Font:")},
         {"chkBBold", QStringLiteral("Bold"), {}},
         {"chkBUnderline", QStringLiteral("Underline"), {}},
         {"chkBItalic", QStringLiteral("Italic"), {}},
         {"memBullet1", QStringLiteral("Bullet 1:"), QStringLiteral("Bullet 1:")},
         {"memBullet2", QStringLiteral("Bullet 2:"), QStringLiteral("Bullet 2:")},
         {"memBullet3", QStringLiteral("Bullet 3:"), QStringLiteral("Bullet 3:")},
         {"memBullet4", QStringLiteral("Bullet 4:"), QStringLiteral("Bullet 4:")},
         {"memBullet5", QStringLiteral("Bullet 5:"), QStringLiteral("Bullet 5:")},
         {"memBullet6", QStringLiteral("Bullet 6:"), QStringLiteral("Bullet 6:")},
         {"cbxBSize", QStringLiteral("Size:"), QStringLiteral("Size:")}},
        {{"memAutoresponder", QStringLiteral("HTML Code:"), QStringLiteral("HTML Code:")},
         {"lstFormCheck", QStringLiteral("Advice on the HTML code"), {}}},
        {{"edtPicture", QStringLiteral("Picture:"), QStringLiteral("Picture:")},
         {"btnPictureBrowse", QStringLiteral("Browse for the picture"), {}},
         {"btnPictureRemove", QStringLiteral("Remove the picture"), {}},
         {"edtPictureAlt", QStringLiteral("Description:"), QStringLiteral("Description:")},
         {"chkPictureDecorative", QStringLiteral("Decoration only: it needs no description"), {}},
         {"edtCardPicture", QStringLiteral("Share card picture:"), QStringLiteral("Share card picture:")},
         {"btnCardPictureBrowse", QStringLiteral("Browse for the share card picture"), {}},
         {"edtIcon", QStringLiteral("Icon picture:"), QStringLiteral("Icon picture:")},
         {"btnIconBrowse", QStringLiteral("Browse for the icon picture"), {}},
         {"edtPageAddress", QStringLiteral("Page address:"), QStringLiteral("Page address:")}},
        {{"chkThanks", QStringLiteral("Write a thank-you page beside the page"), {}},
         {"cbxThanksOptIn", {}, QStringLiteral("Sign-up:")},
         {"memThanksHeadline", QStringLiteral("Headline:"), QStringLiteral("Headline:")},
         {"memThanksText", QStringLiteral("Text:"), QStringLiteral("Text:")},
         {"edtDownload", QStringLiteral("Download:"), QStringLiteral("Download:")},
         {"btnDownloadBrowse", QStringLiteral("Browse for the download"), {}},
         {"btnDownloadRemove", QStringLiteral("Remove the download"), {}},
         {"edtDownloadText", QStringLiteral("Download link text:"), QStringLiteral("Download link text:")},
         {"edtThanksLink", QStringLiteral("Back to address:"), QStringLiteral("Back to address:")},
         {"edtThanksLinkText", QStringLiteral("Back to link text:"), QStringLiteral("Back to link text:")}},
        {{"rbtSaveWeb", QStringLiteral("Save as web page"), {}},
         {"edtFilename", QStringLiteral("Output filename:"), QStringLiteral("Output filename:")},
         {"rbtClipboard", QStringLiteral("Place code in your clipboard to paste in your html editor"), {}},
         {"btnFinish", QStringLiteral("Finish"), {}},
         {"btnPreview", QStringLiteral("Preview"), {}},
         {"btnPublish", QStringLiteral("Publish..."), {}},
         {"btnPhoneView", QStringLiteral("Phone view"), {}},
         {"btnPublishChange", QStringLiteral("Change the web host settings"), {}},
         {"lstPageCheck", QStringLiteral("Page check"), {}}},
    };
    // Stops at once if the page count and the table disagree, since pages[index] below relies on
    // one entry per page.
    ASSERT_EQ(pages.size(), static_cast<size_t>(TfrmMain::kPageCount));
    for (int index = 1; index < TfrmMain::kPageCount; ++index) {
        SCOPED_TRACE(index);
        // The page has to be shown first, because focusableControls keeps only visible widgets.
        window->selectPage(index);
        QStringList expectedControls;
        for (const Expected& row : pages[static_cast<size_t>(index)]) {
            auto* control = find<QWidget>(row.control);
            expectedControls << QString::fromLatin1(row.control);
            const QString name = accessibleText(control, QAccessible::Name);
            // An empty name in the table means the right name is known only at run time, from the
            // combo box's shown text, so the cast expects a QComboBox.
            if (row.name.isEmpty()) {
                // A font list is named by the font it shows, the opt-in's list by the opt-in.
                EXPECT_EQ(name, qobject_cast<QComboBox*>(control)->currentText()) << row.control;
            } else {
                EXPECT_EQ(name, row.name) << row.control;
            }
            // Checked on every row, so a combo box that shows no text fails here even though its
            // name equals its empty currentText.
            EXPECT_FALSE(name.isEmpty()) << row.control;
            // The label list must match exactly. That means one entry equal to the row's label, or
            // no tie at all when the row's label is empty.
            EXPECT_EQ(labelledBy(control), row.label.isEmpty() ? QStringList() : QStringList(row.label)) << row.control;
        }
        // Nothing the keyboard reaches is left out of the table.
        QStringList reached;
        // Collects what Tab actually reaches. A control added to a page without a table row, or a
        // row for a control that no longer takes focus, then makes the comparison below fail.
        for (QWidget* control : focusableControls(page(index))) {
            reached << control->objectName();
            // Tab reaches one radio button of a group (the checked or focused one); the arrow keys the others.
            if (auto* radio = qobject_cast<QRadioButton*>(control)) {
                // Only autoExclusive direct children of the same parent count as the radio's
                // group. For example, in a group of two where Tab lands on the first, the second
                // is added here.
                for (auto* sibling : radio->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) {
                    if (sibling != radio && sibling->autoExclusive() && !reached.contains(sibling->objectName())) {
                        reached << sibling->objectName();
                    }
                }
            }
        }
        // A sibling added through its radio can come up in the chain later and be appended again,
        // so duplicates are removed. Sorting both lists compares them as sets, whatever the tab
        // order.
        reached.removeDuplicates();
        reached.sort();
        expectedControls.sort();
        EXPECT_EQ(reached, expectedControls);
    }
    // The wizard bar's buttons keep their captions (without the mark of the underlined letter); the toolbar's are
    // named by theirs too.
    for (const char* button : {"btnBack", "btnNext", "btnStart", "btnLoad", "btnSave", "btnHelp", "btnMakeMoney"}) {
        // Removing every '&' turns a caption such as "&Next" into "Next", the form the accessible
        // name must have.
        EXPECT_EQ(accessibleText(find<QWidget>(button), QAccessible::Name),
                  find<QAbstractButton>(button)->text().remove(QLatin1Char('&')));
    }
}

// The Description carries the block's name, which tells apart controls with the same name, such as
// the Bold boxes of the headline and the introduction. The rows sample two controls from each of
// the three style blocks.
TEST_F(AccessibilityTest, styleControlsSayWhichBlockTheyStyle) {
    const struct {
        const char* control;
        const char* block;
    } rows[] = {{"cbxHColor", "Headline style"},    {"chkHItalic", "Headline style"},
                {"cbxISize", "Introduction style"}, {"chkIBold", "Introduction style"},
                {"cbxBFont", "Bullet style"},       {"cbxBSize", "Bullet style"}};
    for (const auto& row : rows) {
        EXPECT_EQ(accessibleText(find<QWidget>(row.control), QAccessible::Description), QString::fromLatin1(row.block))
            << row.control;
    }
}

// Free Report is the only template prepareAppDir writes, so it is the one the picture's name and
// description quote.
TEST_F(AccessibilityTest, thePreviewPictureIsDescribedByItsTemplate) {
    click("btnStart");
    auto* picture = find<QLabel>("Image1");
    // The names are checked only once a pixmap is shown.
    ASSERT_FALSE(picture->pixmap().isNull());
    EXPECT_EQ(accessibleText(picture, QAccessible::Name), QStringLiteral("Preview of the template Free Report"));
    EXPECT_EQ(accessibleText(picture, QAccessible::Description), QStringLiteral("Preview of the template Free Report"));
}

// Page 4 holds memAutoresponder and lstFormCheck, as the first test's table shows.
TEST_F(AccessibilityTest, theAdviceListReadsEachFindingAsText) {
    window->selectPage(4);
    // The text is set so the check has findings to list. The list fills later, so qWaitFor polls
    // it for up to 10 s.
    find<Memo>("memAutoresponder")->setText("<p>no form here</p>");
    auto* list = find<QListWidget>("lstFormCheck");
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() > 0; }, 10000));
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(node, nullptr);
    // There must be one accessible child per list item, so child i is read against item i.
    ASSERT_EQ(node->childCount(), list->count());
    for (int i = 0; i < list->count(); ++i) {
        const QString read = node->child(i)->text(QAccessible::Name);
        EXPECT_EQ(read, list->item(i)->data(Qt::AccessibleTextRole).toString());
        // The text read aloud is what the item stores under AccessibleTextRole. It may add words
        // before the item's shown text but must end with that text.
        EXPECT_TRUE(read.endsWith(list->item(i)->text())) << read.toStdString();
    }
}

// What the focus adds to the picture of a control and its surroundings.
class FocusVisibilityTest : public AccessibilityTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The parameter picks the shipped skin written into the application folder before the window
    // opens. The instantiation names the empty parameter defaultLook, and the test expects no
    // style sheet for it.
    void prepareAppDir() override {
        AccessibilityTest::prepareAppDir();
        UseShippedSkin(dir, GetParam());
    }

    // Grabs the control plus a 4-pixel margin on each side, so focus marks drawn just outside the
    // control are caught. For example, a 100 x 30 control at (20, 50) in the window gives the 108
    // x 38 area starting at (16, 46).
    QImage around(QWidget* control) const {
        const QRect area(control->mapTo(window.get(), QPoint(-4, -4)), control->size() + QSize(8, 8));
        return window->grab(area).toImage();
    }
};

TEST_P(FocusVisibilityTest, everyFocusableControlShowsItHasTheFocus) {
    activate();
    // Confirms the parameter took effect: no style sheet without a skin, and one for each skin.
    if (std::string(GetParam()).empty()) {
        EXPECT_TRUE(window->styleSheet().isEmpty());
    } else {
        EXPECT_FALSE(window->styleSheet().isEmpty());
    }
    click("btnStart");
    // With a picture and a download chosen, the Remove buttons of steps 5 and 6 take the focus too.
    TPageSettings inputs = window->readSettings();
    // Only these two fields change; the others keep what readSettings returned.
    inputs.edtPicture = "cover.jpg";
    inputs.edtDownload = "guide.pdf";
    window->applySettings(inputs);
    // Each control is paired with its page, because it can only be focused and grabbed while that
    // page is shown.
    std::vector<std::pair<int, QWidget*>> controls;
    for (int index = 1; index < TfrmMain::kPageCount; ++index) {
        window->selectPage(index);
        for (QWidget* control : focusableControls(page(index))) {
            controls.emplace_back(index, control);
        }
    }
    // btnNext and btnBack are not on the pages, so they are checked while page 4 is shown.
    controls.emplace_back(4, find<QWidget>("btnNext"));
    controls.emplace_back(4, find<QWidget>("btnBack"));
    // A floor on the count, so an empty or short list cannot let the loop below pass without
    // checking anything.
    ASSERT_GT(controls.size(), 30u);
    for (const auto& [index, control] : controls) {
        SCOPED_TRACE(control->objectName().toStdString());
        window->selectPage(index);
        // Nothing in the window has the focus, then the control.
        find<QWidget>("ntbMain")->setFocus();
        // Letting the events run after parking the focus on the notebook means the first grab
        // shows the control unfocused and repainted. The second processEvents does the same after
        // the focus moves.
        QApplication::processEvents();
        const QImage without = around(control);
        control->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(control->hasFocus());
        const QImage with = around(control);
        // Any pixel difference in the grabbed area counts as visible focus.
        EXPECT_NE(with, without) << "no visible focus";
    }
}

// Runs the focus test once without a skin and once for each listed skin.
INSTANTIATE_TEST_SUITE_P(Looks, FocusVisibilityTest, ::testing::Values("", "ocean", "graphite"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // gtest needs non-empty parameter names made of letters, digits and
                             // underscores, so the empty parameter is called defaultLook.
                             return std::string(info.param).empty() ? std::string("defaultLook")
                                                                    : std::string(info.param);
                         });

// The ring is looked up as a child of the window. After btnStart and btnNext the focus is expected
// on edtTitle, and the ring must surround it.
TEST_F(AccessibilityTest, theFocusRingFollowsTheFocusAndLeavesTheWindowAlone) {
    activate();
    click("btnStart");
    click("btnNext");
    auto* ring = window->findChild<FocusRing*>();
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->target(), find<QWidget>("edtTitle"));
    EXPECT_TRUE(ring->isVisible());
    // The ring lies over other widgets, so clicks must pass through it to them.
    EXPECT_TRUE(ring->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The editor inside cbxHSize is what takes the focus, as focusableControls notes, yet the ring
    // must target the box.
    find<QWidget>("cbxHSize")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(ring->target(), find<QWidget>("cbxHSize")); // the box, not its editor
    EXPECT_TRUE(ring->geometry().contains(find<QWidget>("cbxHSize")->geometry()));
    click("btnBack"); // the page with the box is hidden: so is the ring, until the focus lands
    EXPECT_EQ(ring->target(), find<QWidget>("cbxTemplates"));
    EXPECT_TRUE(ring->isVisible());
}

// A message box with the window's font: the real box, answered by a press of its button.
TEST_F(AccessibilityTest, messageBoxesUseTheWindowsFont) {
    // The empty hook lets MessageBox open a real QMessageBox. The zero-delay timer, queued before
    // the click, fires inside that box's modal event loop, where activeModalWidget is the box.
    MessageBox::setTestHook({});
    QFont seen;
    QString text;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = box->font();
        // The last label with text wins, for both text and font. The box's own font is used only
        // when no label has text.
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) {
                text = label->text();
                seen = label->font();
            }
        }
        // Pressing the first button ends the modal loop so that click returns; without the press
        // the test would block.
        box->buttons().front()->click();
    });
    click("btnLoad");
    EXPECT_EQ(text, QStringLiteral("There is no saved configuration to load."));
    EXPECT_EQ(seen.family(), window->font().family());
    EXPECT_EQ(seen.pixelSize(), window->font().pixelSize());
}

// The real boxes: an error's icon is named, and 200 KB of text scrolls in a box that fits the screen.
TEST_F(AccessibilityTest, messageBoxes_nameTheirIconAndFitTheScreen) {
    MessageBox::setTestHook({});
    QString line = QStringLiteral("The server said: ");
    line += QString(60, QLatin1Char('x'));
    QString huge;
    // The 17-character prefix plus 60 x's plus a newline makes 78 characters per line. Lines are
    // added until the text reaches 200 * 1024 = 204800 characters, which takes 2626 lines, or
    // 204828 characters.
    while (huge.size() < 200 * 1024) {
        huge += line + QLatin1Char('\n');
    }
    // Each row states whether its text must scroll: the short one must not, and the huge one must.
    const struct {
        const char* name;
        QString text;
        bool scrolls;
    } rows[] = {{"short", QStringLiteral("The page was saved."), false}, {"200 KB", huge, true}};
    for (const auto& row : rows) {
        int height = 0;
        int room = 0;
        QString iconName;
        bool scrolled = false;
        QString shownText;
        // Measured while the box is open. frameGeometry includes the window frame and
        // availableGeometry leaves out the desktop's reserved areas, so height <= room means the
        // whole box fits on the screen.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            height = box->frameGeometry().height();
            room = box->screen()->availableGeometry().height();
            for (QLabel* label : box->findChildren<QLabel*>()) {
                // The label that holds a pixmap is the icon; its accessible name is what a screen
                // reader says for it.
                if (!label->pixmap().isNull()) {
                    iconName = QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
                }
            }
            // If the box has no scroll area named scrMessageText, scrolled stays false, which is
            // what the short row expects. A vertical maximum above 0 means there is something to
            // scroll.
            if (auto* area = box->findChild<QScrollArea*>(QStringLiteral("scrMessageText"))) {
                scrolled = area->isVisible() && area->verticalScrollBar()->maximum() > 0;
                shownText = box->findChild<QLabel*>(QStringLiteral("lblMessageText"))->text();
            }
            box->buttons().front()->click();
        });
        // show returns only after the lambda has pressed the button, so every captured value is
        // set before the checks below.
        find<MessageBox>("msgMain")->show(MessageBox::Kind::Error, row.text);
        EXPECT_EQ(iconName, QStringLiteral("Error")) << row.name;
        EXPECT_LE(height, room) << row.name;
        // The measured heights go into the test report, for reading when the fit check fails.
        RecordProperty(std::string(row.name) + " box height", height);
        RecordProperty(std::string(row.name) + " free height", room);
        EXPECT_GT(height, 0) << row.name;
        EXPECT_EQ(scrolled, row.scrolls) << row.name;
        if (row.scrolls) {
            // The huge text must be shown whole in the scrolled label, not cut short.
            EXPECT_EQ(shownText, row.text) << row.name;
        }
    }
}

} // namespace
} // namespace optiloom::test

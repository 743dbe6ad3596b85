// Every look (the default and both shipped skins), run again at scales 1.5 and 2 (tests/CMakeLists.txt), where fonts
// are hinted to other widths: on each page each label, button and tick box is wide enough for its text and no
// control covers a label; the default button stands out; a list longer than it shows has its scroll bar.
#include "shipped_skin.h"
#include "window_fixture.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>

#include <string>

namespace optiloom::test {
namespace {

// The text as the control draws it: the marks of underlined letters are not drawn.
QString drawnText(QString text) {
    return text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
}

class LookTest : public WindowTest, public ::testing::WithParamInterface<const char*> {
protected:
    void prepareAppDir() override {
        dir.write("Templates/Free Report.tem", "<html></html>");
        UseShippedSkin(dir, GetParam());
    }

    // The width the button's style leaves its caption: inside the frame and padding, beside the tick or the dot.
    static int textRoom(QAbstractButton* button) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        QStyle::SubElement contents = QStyle::SE_PushButtonContents;
        if (qobject_cast<QCheckBox*>(button) != nullptr) {
            contents = QStyle::SE_CheckBoxContents;
        } else if (qobject_cast<QRadioButton*>(button) != nullptr) {
            contents = QStyle::SE_RadioButtonContents;
        }
        int room = button->style()->subElementRect(contents, &option, button).width();
        if (contents == QStyle::SE_PushButtonContents) {
            // The style draws the caption inside the contents, a button margin in from each side.
            room -= 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button) / 2;
        }
        if (!option.icon.isNull()) {
            room -= option.iconSize.width() + 4;
        }
        return room;
    }

    // What does not fit on the page shown, one line each.
    QStringList misfits(int page) const {
        QStringList found;
        const QWidget* area = find<QStackedWidget>("ntbMain")->widget(page);
        std::vector<QWidget*> shown;
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (widget->isVisible() && widget->window() == window.get()) {
                shown.push_back(widget);
            }
        }
        for (QWidget* widget : shown) {
            const QString name = widget->objectName().isEmpty() ? QStringLiteral("a label") : widget->objectName();
            if (auto* label = qobject_cast<QLabel*>(widget);
                label != nullptr && !label->text().isEmpty() && label->pixmap().isNull() && !label->wordWrap()) {
                const int needed = label->fontMetrics().horizontalAdvance(drawnText(label->text()));
                if (needed > label->contentsRect().width()) {
                    found << QStringLiteral("%1 \"%2\" needs %3 px, has %4")
                                 .arg(name, label->text())
                                 .arg(needed)
                                 .arg(label->contentsRect().width());
                }
                // A label's text is not covered by a control beside it (on the page shown).
                if (area->isAncestorOf(label)) {
                    const QRect text(label->mapTo(window.get(), label->contentsRect().topLeft()),
                                     QSize(needed, label->contentsRect().height()));
                    for (QWidget* other : shown) {
                        if (other != label && other->parentWidget() == label->parentWidget() &&
                            qobject_cast<QLabel*>(other) == nullptr && other->focusPolicy() != Qt::NoFocus &&
                            QRect(other->mapTo(window.get(), QPoint(0, 0)), other->size()).intersects(text)) {
                            found
                                << QStringLiteral("%1 covers the label \"%2\"").arg(other->objectName(), label->text());
                        }
                    }
                }
            } else if (auto* button = qobject_cast<QAbstractButton*>(widget);
                       button != nullptr && !button->text().isEmpty()) {
                const int needed = button->fontMetrics().horizontalAdvance(drawnText(button->text()));
                const int room = textRoom(button);
                if (needed > room) {
                    found << QStringLiteral("%1 \"%2\" needs %3 px, has %4")
                                 .arg(name, button->text())
                                 .arg(needed)
                                 .arg(room);
                }
            }
        }
        return found;
    }
};

TEST_P(LookTest, everyCaptionOnEveryPageIsShownWhole) {
    activate();
    click("btnStart");
    QStringList found;
    for (int page = 0; page < TfrmMain::kPageCount; ++page) {
        window->selectPage(page);
        QApplication::processEvents();
        for (const QString& misfit : misfits(page)) {
            found << QStringLiteral("page %1: %2").arg(page).arg(misfit);
        }
    }
    found.removeDuplicates();
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

TEST_P(LookTest, theDefaultButtonLooksDifferentFromTheOthers) {
    activate();
    click("btnStart");
    window->selectPage(TfrmMain::kLastPage);
    auto* finish = find<QPushButton>("btnFinish");
    finish->setDefault(false);
    QApplication::processEvents();
    const QImage plain = finish->grab().toImage();
    finish->setDefault(true);
    QApplication::processEvents();
    EXPECT_NE(finish->grab().toImage(), plain) << "the default button looks like any other";
}

TEST_P(LookTest, aColourListLongerThanItShowsHasAScrollBar) {
    activate();
    click("btnStart");
    window->selectPage(2);
    auto* box = find<QComboBox>("cbxHColor");
    box->showPopup();
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    QScrollBar* bar = list->verticalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GE(bar->width(), 8);
    // Its handle is drawn: the bar's picture is not one colour.
    const QImage picture = bar->grab().toImage();
    bool drawn = false;
    for (int y = 0; y < picture.height() && !drawn; ++y) {
        for (int x = 0; x < picture.width() && !drawn; ++x) {
            drawn = picture.pixel(x, y) != picture.pixel(0, 0);
        }
    }
    EXPECT_TRUE(drawn) << "the scroll bar draws nothing";
    box->hidePopup();
}

INSTANTIATE_TEST_SUITE_P(Looks, LookTest, ::testing::Values("", "ocean", "graphite"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).empty() ? std::string("defaultLook")
                                                                    : std::string(info.param);
                         });

} // namespace
} // namespace optiloom::test

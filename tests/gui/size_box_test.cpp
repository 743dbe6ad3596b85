// The size boxes: what can be typed, how the value follows the text, steps, and the rule that keeps a size at 1.
#include "size_box.h"
#include "window_fixture.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QStyleOptionSpinBox>
#include <QWheelEvent>

namespace optiloom::test {
namespace {

// The three boxes that share the size rule; the tests loop over all of them so that no box escapes
// a check.
const char* const kSizeBoxes[] = {"cbxHSize", "cbxISize", "cbxBSize"};

class SizeBoxTest : public WindowTest {
protected:
    // The spin box's inner line edit, used to place the text cursor.
    static QLineEdit* editor(SizeBox* box) { return box->findChild<QLineEdit*>(); }

    // Select all, then Backspace, empties the box the way a user would.
    static void clear(SizeBox* box) {
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Backspace);
    }

    // Asks the current style where the arrow sits, so a click hits it in any layout; both steps
    // are marked enabled so the style lays out both arrows.
    static QRect arrow(SizeBox* box, QStyle::SubControl which) {
        QStyleOptionSpinBox option;
        option.initFrom(box);
        option.rect = box->rect();
        option.subControls =
            QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField;
        option.buttonSymbols = box->buttonSymbols();
        option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        option.frame = box->hasFrame();
        return box->style()->subControlRect(QStyle::CC_SpinBox, &option, which, box);
    }

    static void wheel(SizeBox* box, int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QPointF at(box->width() / 2.0, box->height() / 2.0);
        // 120 units of angle delta make one notch and positive notches scroll up; the event goes
        // straight to the box, at its centre.
        QWheelEvent event(at, box->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &event);
    }
};

TEST_F(SizeBoxTest, defaultsAreTheDesignedSizes) {
    // 34 for the headline and 13 for the other two; text() shows the bare number.
    EXPECT_EQ(find<SizeBox>("cbxHSize")->value(), 34);
    EXPECT_EQ(find<SizeBox>("cbxISize")->value(), 13);
    EXPECT_EQ(find<SizeBox>("cbxBSize")->value(), 13);
    EXPECT_EQ(find<SizeBox>("cbxHSize")->text(), QStringLiteral("34"));
}

TEST_F(SizeBoxTest, typedZeroBecomesOneInEachBox) {
    for (const char* name : kSizeBoxes) {
        auto* box = find<SizeBox>(name);
        clear(box);
        EXPECT_EQ(box->text(), QString()) << name;
        EXPECT_NE(box->value(), 0) << name; // an empty box keeps its value
        QTest::keyClicks(box, QStringLiteral("0"));
        // A typed 0 becomes the value at once, and the rule raises both value and text to 1.
        EXPECT_EQ(box->value(), 1) << name;
        EXPECT_EQ(box->text(), QStringLiteral("1")) << name;
    }
    // A 0 that was corrected is not reported as an error.
    EXPECT_TRUE(errors.empty());
}

TEST_F(SizeBoxTest, aStepDownFromOneStaysAtOneInEachBox) {
    for (const char* name : kSizeBoxes) {
        auto* box = find<SizeBox>(name);
        box->setValue(1);
        // Key, wheel and arrow click are each tried from 1, and none may go below it.
        QTest::keyClick(box, Qt::Key_Down);
        EXPECT_EQ(box->value(), 1) << name;
        EXPECT_EQ(box->text(), QStringLiteral("1")) << name;
        wheel(box, -1);
        EXPECT_EQ(box->value(), 1) << name;
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, arrow(box, QStyle::SC_SpinBoxDown).center());
        EXPECT_EQ(box->value(), 1) << name;
    }
}

TEST_F(SizeBoxTest, keysArrowsAndWheelStepByOne) {
    auto* box = find<SizeBox>("cbxISize");
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(box->value(), 14);
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->value(), 12);
    wheel(box, 1);
    EXPECT_EQ(box->value(), 13);
    // Ctrl, which makes a stock Qt spin box step ten times as far, still steps by one here.
    wheel(box, 1, Qt::ControlModifier);
    EXPECT_EQ(box->value(), 14);
    wheel(box, -1, Qt::ControlModifier);
    EXPECT_EQ(box->value(), 13);
    // PageUp, a ten-step key in a stock spin box, does not step here at all.
    QTest::keyClick(box, Qt::Key_PageUp);
    EXPECT_EQ(box->value(), 13);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, arrow(box, QStyle::SC_SpinBoxUp).center());
    EXPECT_EQ(box->value(), 14);
    EXPECT_EQ(box->text(), QStringLiteral("14"));
}

TEST_F(SizeBoxTest, sizesSetByCodeFollowTheRuleInEachBox) {
    // Pointers to members let one loop set each size field in turn through the same apply and
    // read.
    SizeValue TPageSettings::*const fields[] = {&TPageSettings::cbxHSize, &TPageSettings::cbxISize,
                                                &TPageSettings::cbxBSize};
    // Zero and a negative value are both raised to 1, whether set by code or typed.
    for (const SizeValue value : {SizeValue{0}, SizeValue{-7}}) {
        for (size_t i = 0; i < 3; ++i) {
            TPageSettings settings = window->readSettings();
            settings.*fields[i] = value;
            window->applySettings(settings);
            EXPECT_EQ(window->readSettings().*fields[i], 1) << kSizeBoxes[i] << " " << value;
            EXPECT_EQ(find<SizeBox>(kSizeBoxes[i])->text(), QStringLiteral("1"));
        }
    }
    TPageSettings large = window->readSettings();
    // 1, 2 and 100000 are left as they are, since the rule only lifts values below 1.
    large.cbxHSize = 1;
    large.cbxISize = 2;
    large.cbxBSize = 100000;
    window->applySettings(large);
    EXPECT_EQ(window->readSettings(), large); // 1 and above never change
}

TEST_F(SizeBoxTest, theRuleCorrectsOnlyTheBoxThatChangedAndNotifiesOnce) {
    auto* bullets = find<SizeBox>("cbxBSize");
    auto* introduction = find<SizeBox>("cbxISize");
    introduction->setValue(5);
    // The spies start after the first setValue, so only the changes under test are counted.
    QSignalSpy bulletChanges(bullets, &SizeBox::valueChanged);
    QSignalSpy introductionChanges(introduction, &SizeBox::valueChanged);
    bullets->setValue(0);
    EXPECT_EQ(bullets->value(), 1);
    EXPECT_EQ(introduction->value(), 5);
    // Setting 0 and correcting it to 1 gives one valueChanged, and the other box gives none.
    EXPECT_EQ(bulletChanges.count(), 1);
    EXPECT_EQ(introductionChanges.count(), 0);

    introduction->setValue(0);
    EXPECT_EQ(introduction->value(), 1);
    EXPECT_EQ(bullets->value(), 1);
    // cbxHSize keeps its default 34 through both corrections.
    EXPECT_EQ(find<SizeBox>("cbxHSize")->value(), 34);
}

TEST_F(SizeBoxTest, onlyDigitsAndOneMinusCanBeTyped) {
    struct Keys {
        const char* typed;
        const char* text;
        SizeValue value;
    };
    // Each row types into the box as the previous row left it, starting from "13".
    const Keys rows[] = {
        {"a", "13", 13},    {" ", "13", 13},    {"+.,x", "13", 13},
        {"5", "135", 135},  {"-", "135-", 135}, // a minus after the digits is no number yet
        {"-", "135-", 135},                     // and a second minus is refused
    };
    auto* box = find<SizeBox>("cbxBSize");
    // Position 2 is the end of "13", so each typed character is appended.
    editor(box)->setCursorPosition(2);
    for (const Keys& row : rows) {
        QTest::keyClicks(box, QString::fromLatin1(row.typed));
        EXPECT_EQ(box->text(), QString::fromLatin1(row.text)) << row.typed;
        EXPECT_EQ(box->value(), row.value) << row.typed;
    }
    // Return and Enter neither commit nor tidy the unfinished "135-"; the text stays as typed.
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Enter);
    EXPECT_EQ(box->text(), QStringLiteral("135-"));
    // Backspace removes the minus, leaving "135" and the value it already had.
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->value(), 135);

    clear(box);
    QTest::keyClicks(box, QStringLiteral("-"));
    EXPECT_EQ(box->value(), 135); // a lone minus leaves the value
    // The leading minus is refused as a second one, so only the 4 is added and the text becomes
    // "-4".
    QTest::keyClicks(box, QStringLiteral("-4"));
    EXPECT_EQ(box->text(), QStringLiteral("1")); // -4 became the value, and the rule raised it
    EXPECT_EQ(box->value(), 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(SizeBoxTest, aNumberBeyondThirtyTwoBitsIsReportedAndLeavesTheValue) {
    auto* box = find<SizeBox>("cbxHSize");
    clear(box);
    // 300000000 fits; one more 0 gives 3000000000, which is above 2147483647.
    QTest::keyClicks(box, QStringLiteral("300000000"));
    ASSERT_EQ(box->value(), 300000000);
    ASSERT_TRUE(errors.empty());
    QTest::keyClicks(box, QStringLiteral("0"));
    // The text keeps all ten digits, the value stays at the last good number, and one error names
    // the box and the rejected text.
    EXPECT_EQ(box->value(), 300000000);
    EXPECT_EQ(box->text(), QStringLiteral("3000000000"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].kind, QStringLiteral("Conversion error"));
    EXPECT_EQ(errors[0].action, QStringLiteral("cbxHSize: typing"));
    EXPECT_TRUE(errors[0].message.contains(QStringLiteral("3000000000")));
    // The box stays usable.
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Backspace);
    // Two Backspaces leave "30000000", which converts again.
    EXPECT_EQ(box->value(), 30000000);
}

TEST_F(SizeBoxTest, leavingTheBoxKeepsItsTextAndValue) {
    // The window is activated and page 2 shown so that focus really moves between widgets.
    activate();
    window->selectPage(2);
    auto* box = find<SizeBox>("cbxHSize");
    box->setFocus();
    clear(box);
    QTest::keyClicks(box, QStringLiteral("27"));
    // Moving focus away neither rewrites nor reverts the typed "27".
    find<QWidget>("edtTitle")->setFocus();
    EXPECT_EQ(box->text(), QStringLiteral("27"));
    EXPECT_EQ(box->value(), 27);
}

TEST_F(SizeBoxTest, steppingHasNoUpperLimit) {
    auto* box = find<SizeBox>("cbxHSize");
    // Stepping up from the largest 32-bit value goes one past it: steps have no cap, and SizeValue
    // holds 2147483648.
    box->setValue(2147483647.0);
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(box->value(), SizeValue{2147483648});
    EXPECT_EQ(box->text(), QStringLiteral("2147483648"));
}

} // namespace
} // namespace optiloom::test

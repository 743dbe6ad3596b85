// Start Wizard, Back and Next through the pages, the enabling of Back and Next, and where the focus goes.
#include "window_fixture.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

namespace optiloom::test {
namespace {

class NavigationTest : public WindowTest {
protected:
    int page() const { return find<QStackedWidget>("ntbMain")->currentIndex(); }
    bool backEnabled() const { return find<QPushButton>("btnBack")->isEnabled(); }
    bool nextEnabled() const { return find<QPushButton>("btnNext")->isEnabled(); }
};

TEST_F(NavigationTest, startUpShowsTheEmptyPageWithTheWizardBarHidden) {
    EXPECT_EQ(page(), 0);
    EXPECT_EQ(window->pageIndex(), 0);
    EXPECT_FALSE(find<QFrame>("panWizard")->isVisible());
    EXPECT_FALSE(backEnabled());
    EXPECT_TRUE(nextEnabled());
}

// Every row of the navigation table, walked in one sequence of clicks.
TEST_F(NavigationTest, buttonsMoveThroughThePagesAndEnableBackAndNext) {
    struct Step {
        const char* button;
        int page;
        bool back;
        bool next;
    };
    const Step steps[] = {
        {"btnStart", 1, true, true}, // Start Wizard from page 0
        {"btnNext", 2, true, true},   {"btnNext", 3, true, true},
        {"btnNext", 4, true, true},   {"btnNext", 5, true, true},
        {"btnNext", 6, true, true},   {"btnNext", 7, true, false}, // Next to the last page disables Next
        {"btnBack", 6, true, true},                                // Back on the last page enables it again
        {"btnBack", 5, true, true},   {"btnBack", 4, true, true},
        {"btnBack", 3, true, true},   {"btnBack", 2, true, true},
        {"btnBack", 1, true, true},   {"btnBack", 0, false, true}, // Back on page 1 shows the empty page
        {"btnNext", 1, true, true},                                // and Next returns to page 1
        {"btnStart", 1, false, true}, // Start Wizard on page 1 changes no page: Back stays disabled
        {"btnNext", 2, true, true},   // the next page change recomputes both
        {"btnNext", 3, true, true},   {"btnStart", 1, true, true}, // Start Wizard from page 3 jumps to page 1
        {"btnNext", 2, true, true},   {"btnNext", 3, true, true},
        {"btnNext", 4, true, true},   {"btnNext", 5, true, true},
        {"btnNext", 6, true, true},   {"btnNext", 7, true, false},
        {"btnStart", 1, true, true}, // and from the last page
    };
    int row = 0;
    for (const Step& step : steps) {
        click(step.button);
        EXPECT_EQ(page(), step.page) << "row " << row;
        EXPECT_EQ(backEnabled(), step.back) << "row " << row;
        EXPECT_EQ(nextEnabled(), step.next) << "row " << row;
        EXPECT_TRUE(find<QFrame>("panWizard")->isVisible()) << "row " << row;
        ++row;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(NavigationTest, selectingAPageOutOfRangeOrTheSameChangesNothing) {
    click("btnStart");
    click("btnStart"); // Back disabled on page 1: only a page change would enable it
    ASSERT_EQ(page(), 1);
    ASSERT_FALSE(backEnabled());
    for (int index : {-1, TfrmMain::kPageCount, 100, 1}) {
        window->selectPage(index);
        EXPECT_EQ(page(), 1) << index;
        EXPECT_FALSE(backEnabled()) << index;
    }
    window->selectPage(TfrmMain::kLastPage);
    EXPECT_EQ(page(), TfrmMain::kLastPage);
    EXPECT_FALSE(nextEnabled());
}

TEST_F(NavigationTest, inputsKeepTheirValuesAcrossStartWizard) {
    click("btnStart");
    click("btnNext");
    QTest::keyClicks(find<QLineEdit>("edtTitle"), QStringLiteral("My page"));
    click("btnNext");
    click("btnStart");
    EXPECT_EQ(page(), 1);
    EXPECT_EQ(window->readSettings().edtTitle, "My page");
}

TEST_F(NavigationTest, focusInsideThePagesMovesToTheFirstControlOfTheNewPage) {
    activate();
    click("btnStart");
    click("btnNext");
    find<QLineEdit>("edtTitle")->setFocus();
    ASSERT_EQ(focusName(), QStringLiteral("edtTitle"));
    // The toolbar button takes no focus, so the focus is still on the hidden page when the page changes.
    click("btnStart");
    EXPECT_EQ(page(), 1);
    EXPECT_EQ(focusName(), QStringLiteral("cbxTemplates"));

    window->selectPage(0); // the start page's only stop is the line that says how to begin
    EXPECT_EQ(focusName(), QStringLiteral("lblStartHint"));
    window->selectPage(2);
    EXPECT_EQ(focusName(), QStringLiteral("edtTitle"));
    window->selectPage(5);
    EXPECT_EQ(focusName(), QStringLiteral("edtPicture"));
    window->selectPage(TfrmMain::kLastPage);
    EXPECT_EQ(focusName(), QStringLiteral("rbtSaveWeb"));
}

TEST_F(NavigationTest, nextToTheLastPageFocusesTheChosenOutputOption) {
    activate();
    for (const char* chosen : {"rbtSaveWeb", "rbtClipboard", "rbtSaveWeb"}) {
        SCOPED_TRACE(chosen);
        window->selectPage(TfrmMain::kLastPage);
        click(chosen);
        window->selectPage(TfrmMain::kLastPage - 1);
        find<QWidget>("edtPageAddress")->setFocus();
        const QString fileName = find<QLineEdit>("edtFilename")->text();
        click("btnNext");
        ASSERT_EQ(page(), TfrmMain::kLastPage);
        EXPECT_EQ(focusName(), QString::fromLatin1(chosen));
        // A Space typed next keeps the choice and leaves the file name as it was.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_TRUE(find<QRadioButton>(chosen)->isChecked());
        EXPECT_EQ(find<QLineEdit>("edtFilename")->text(), fileName);
    }
}

TEST_F(NavigationTest, nextPressedWithTheFocusOnItMovesTheFocusToTheNewPage) {
    activate();
    click("btnStart");
    find<QPushButton>("btnNext")->setFocus();
    click("btnNext");
    EXPECT_EQ(page(), 2);
    EXPECT_EQ(focusName(), QStringLiteral("edtTitle"));
}

// The headline's underline box is a tab stop like its neighbours, so the keyboard reaches every input.
TEST_F(NavigationTest, tabOrderOfTheHeaderPageVisitsEveryInput) {
    activate();
    window->selectPage(2);
    find<QLineEdit>("edtTitle")->setFocus();
    const char* expected[] = {"edtTitle", "memMetatags", "memHeadline",   "memIntroduction", "cbxHColor", "cbxHFont",
                              "cbxHSize", "chkHBold",    "chkHUnderline", "chkHItalic",      "cbxIColor", "cbxIFont",
                              "cbxISize", "chkIBold",    "chkIUnderline", "chkIItalic"};
    for (const char* name : expected) {
        EXPECT_EQ(focusName(), QString::fromLatin1(name));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
}

TEST_F(NavigationTest, tabOrderPutsTheBulletSizeLastAndFinishLast) {
    activate();
    window->selectPage(3);
    find<QWidget>("cbxBColor")->setFocus();
    const char* bullets[] = {"cbxBColor",  "cbxBFont",   "chkBBold",   "chkBUnderline", "chkBItalic", "memBullet1",
                             "memBullet2", "memBullet3", "memBullet4", "memBullet5",    "memBullet6", "cbxBSize"};
    for (const char* name : bullets) {
        EXPECT_EQ(focusName(), QString::fromLatin1(name));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }

    window->selectPage(TfrmMain::kLastPage);
    find<QWidget>("rbtSaveWeb")->setFocus();
    for (const char* name : {"rbtSaveWeb", "edtFilename"}) {
        EXPECT_EQ(focusName(), QString::fromLatin1(name));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // The unset radio button is reached by the arrow keys, as in any radio group; Finish comes last.
    EXPECT_EQ(focusName(), QStringLiteral("btnFinish"));
}

} // namespace
} // namespace optiloom::test

// The window by keyboard alone: the toolbar's shortcuts, where the focus goes on each page, Enter on buttons,
// and a whole run from start to a finished page with keys only.
#include "window_fixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>
#include <string>

namespace optiloom::test {
namespace {

namespace fs = std::filesystem;

// Each placeholder is filled by a different kind of input on the way through the wizard, and
// expectThePage checks every one of them.
constexpr const char* kTemplate = "<html><title>%%TITLE%%</title><h1 style=\"color: %%HCOLOR%%; %%HUNDERLINE%%\">"
                                  "%%HEADLINE%%</h1><ul><li>%%BULLET1%%</li></ul>%%AUTORESPONDER%%</html>";

class KeyboardTest : public WindowTest {
protected:
    void prepareAppDir() override {
        // "Alpha" comes first in the list, so one Down from the first entry selects "Keys".
        dir.write("Templates/Alpha.tem", "alpha");
        dir.write("Templates/Keys.tem", kTemplate);
        // Gives Help a manual to open, so pressing F1 or clicking Help has something to show.
        dir.write("manual.html", "<h1>Manual</h1>");
    }

    void SetUp() override {
        WindowTest::SetUp();
        // Activating after the base setup lets the window and its focused control receive the
        // simulated keys.
        activate();
    }

    // A key to the control holding the focus, as the keyboard sends it.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The count is static so the static press can update it. It carries over between tests, so
        // the whole-run tests reset it first.
        ++keysPressed;
        QWidget* focused = QApplication::focusWidget();
        // With nothing focused, the key goes to the active window, where its shortcuts can still
        // catch it.
        QTest::keyClick(focused != nullptr ? focused : QApplication::activeWindow(), key, modifiers);
    }

    static void type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }

    // The command keys pressed (Tab, Enter, arrows, shortcuts), typed text not counted.
    static inline int keysPressed = 0;
    // Next by Alt+N instead of Tab to the button and Enter.
    bool useWizardKeys = false;

    // A shortcut of the window; the button it presses shows the press before it acts.
    void shortcut(Qt::Key key, Qt::KeyboardModifiers modifiers, const std::function<bool()>& done) {
        // The key is sent to the window, not the focused control. The result is then awaited,
        // since the button shows the press before it acts.
        QTest::keyClick(window.get(), key, modifiers);
        ASSERT_TRUE(QTest::qWaitFor(done)) << "the shortcut did nothing";
    }

    // Tab until the named control has the focus; fails when a whole round of the window never reaches it.
    void tabTo(const char* name) {
        // The loop stops after 60 Tabs, so a control that Tab never reaches fails the assertion
        // below instead of looping forever.
        for (int presses = 0; presses < 60 && focusName() != QString::fromLatin1(name); ++presses) {
            press(Qt::Key_Tab);
        }
        ASSERT_EQ(focusName(), QString::fromLatin1(name));
    }

    void next() {
        const int before = window->pageIndex();
        if (useWizardKeys) {
            press(Qt::Key_N, Qt::AltModifier);
            // Alt+N may act after a delay, so the check waits for the page to change.
            ASSERT_TRUE(QTest::qWaitFor([&] { return window->pageIndex() == before + 1; }));
            return;
        }
        tabTo("btnNext");
        // Return on the focused Next acts at once, so the page is checked without waiting.
        press(Qt::Key_Return);
        ASSERT_EQ(window->pageIndex(), before + 1);
    }

    // Start to the final page with keys only: every kind of input set on the way.
    void fillTheWizardByKeyboard() {
        // Ctrl+N opens step 1 with the focus already in the template list.
        shortcut(Qt::Key_N, Qt::ControlModifier, [&] { return window->pageIndex() == 1; });
        ASSERT_EQ(focusName(), QStringLiteral("cbxTemplates"));
        press(Qt::Key_Down);
        ASSERT_EQ(window->readSettings().cbxTemplates, "Keys");

        next();
        ASSERT_EQ(focusName(), QStringLiteral("edtTitle"));
        type(QStringLiteral("Keyboard page"));
        // Two Tabs lead from the title to the headline.
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        ASSERT_EQ(focusName(), QStringLiteral("memHeadline"));
        type(QStringLiteral("Typed headline"));
        tabTo("cbxHColor");
        press(Qt::Key_Down); // clBlack to clMaroon
        tabTo("chkHUnderline");
        // Space toggles the focused check box, turning underline on.
        press(Qt::Key_Space);

        next();
        ASSERT_EQ(focusName(), QStringLiteral("cbxBColor"));
        tabTo("memBullet1");
        type(QStringLiteral("First bullet"));

        next();
        ASSERT_EQ(focusName(), QStringLiteral("memAutoresponder"));
        type(QStringLiteral("<form action=\"https://example.org/s\" method=\"post\"></form>"));

        next();
        // Index 5 is the picture step and 6 the thank-you step, placed between the autoresponder
        // step and the last page.
        ASSERT_EQ(window->pageIndex(), 5);
        ASSERT_EQ(focusName(), QStringLiteral("edtPicture"));

        next();
        ASSERT_EQ(window->pageIndex(), 6);
        ASSERT_EQ(focusName(), QStringLiteral("chkThanks"));

        next();
        ASSERT_EQ(window->pageIndex(), TfrmMain::kLastPage);
        ASSERT_EQ(focusName(), QStringLiteral("rbtSaveWeb"));
    }

    void expectThePage(const std::string& page) {
        EXPECT_NE(page.find("<title>Keyboard page</title>"), std::string::npos) << page;
        // The maroon picked by Down in the headline colour list, written into %%HCOLOR%%.
        EXPECT_NE(page.find("color: #800000"), std::string::npos) << page;
        EXPECT_NE(page.find("underline"), std::string::npos) << page;
        EXPECT_NE(page.find("Typed headline"), std::string::npos) << page;
        EXPECT_NE(page.find("<li>First bullet</li>"), std::string::npos) << page;
        // The autoresponder code is pasted into the page as typed.
        EXPECT_NE(page.find("<form action=\"https://example.org/s\""), std::string::npos) << page;
    }
};

// The toolbar never takes the focus, so Tab never lands on it and its commands are reached only by
// shortcut or mouse.
TEST_F(KeyboardTest, toolbarButtonsShowTheirShortcutsAndNeverTakeTheFocus) {
    const struct {
        const char* button;
        QString tooltip;
    } rows[] = {
        {"btnStart", QStringLiteral("Start Wizard (Ctrl+N)")},
        {"btnLoad", QStringLiteral("Load Configuration (Ctrl+O)")},
        {"btnSave", QStringLiteral("Save Configuration (Ctrl+S)")},
        {"btnHelp", QStringLiteral("Help (F1)")},
        {"btnMakeMoney", QStringLiteral("Make Money")},
    };
    for (const auto& row : rows) {
        auto* button = find<QPushButton>(row.button);
        EXPECT_EQ(button->toolTip(), row.tooltip) << row.button;
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << row.button;
    }
    // Make Money has no key of its own, which is why its tooltip has no shortcut in brackets.
    EXPECT_TRUE(find<QPushButton>("btnMakeMoney")->shortcut().isEmpty());
}

TEST_F(KeyboardTest, shortcutsDoWhatTheToolbarButtonsDo) {
    shortcut(Qt::Key_N, Qt::ControlModifier, [&] { return window->pageIndex() == 1; });
    EXPECT_TRUE(find<QWidget>("panWizard")->isVisible());

    shortcut(Qt::Key_S, Qt::ControlModifier, [&] { return !messages.empty(); });
    EXPECT_EQ(messages.back().text, QStringLiteral("Configuration saved successfully!"));
    // The settings file lands in dir, the folder this window was created with.
    EXPECT_TRUE(fs::exists(dir.path() / "settings.dat"));

    // Clearing the messages lets the wait below finish only on the message Ctrl+O brings.
    messages.clear();
    shortcut(Qt::Key_O, Qt::ControlModifier, [&] { return !messages.empty(); });
    EXPECT_EQ(messages.back().text, QStringLiteral("Configuration loaded successfully!"));

    // Help may open the manual either through a browser request or by opening a file, so both
    // counts are added together.
    const size_t helpBefore = launcher.browserRequests.size() + launcher.opened.size();
    click("btnHelp");
    const size_t byClick = launcher.browserRequests.size() + launcher.opened.size() - helpBefore;
    // F1 must cause as many launches as one click did. With one launch per click and helpBefore 0,
    // the wait ends at 2.
    shortcut(Qt::Key_F1, Qt::NoModifier,
             [&] { return launcher.browserRequests.size() + launcher.opened.size() == helpBefore + 2 * byClick; });
    EXPECT_TRUE(errors.empty());
}

TEST_F(KeyboardTest, startNextAndBackPutTheFocusOnTheFirstInputOfThePage) {
    const struct {
        const char* button;
        int page;
        const char* focus;
    } steps[] = {
        {"btnStart", 1, "cbxTemplates"},    {"btnNext", 2, "edtTitle"},      {"btnNext", 3, "cbxBColor"},
        {"btnNext", 4, "memAutoresponder"}, {"btnNext", 5, "edtPicture"},    {"btnNext", 6, "chkThanks"},
        {"btnNext", 7, "rbtSaveWeb"},       {"btnBack", 6, "chkThanks"},     {"btnBack", 5, "edtPicture"},
        {"btnBack", 4, "memAutoresponder"}, {"btnBack", 3, "cbxBColor"},     {"btnBack", 2, "edtTitle"},
        {"btnBack", 1, "cbxTemplates"},     {"btnBack", 0, "btnNext"}, // the empty page has no input: Next leads on
        {"btnNext", 1, "cbxTemplates"},     {"btnStart", 1, "cbxTemplates"}, // Start on step 1 changes no page
    };
    // The row number is streamed into each failure to show which step of the table went wrong.
    int row = 0;
    for (const auto& step : steps) {
        click(step.button);
        EXPECT_EQ(window->pageIndex(), step.page) << "row " << row;
        EXPECT_EQ(focusName(), QString::fromLatin1(step.focus)) << "row " << row;
        ++row;
    }
}

TEST_F(KeyboardTest, enterAndKeypadEnterPressTheFocusedButton) {
    click("btnStart");
    // Both the main Return key and the keypad Enter are tried on each button.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        const int before = window->pageIndex();
        // The focus is set directly, so only the key press itself is under test.
        find<QPushButton>("btnNext")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(find<QPushButton>("btnNext"), key);
        EXPECT_EQ(window->pageIndex(), before + 1) << key;
        find<QPushButton>("btnBack")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(find<QPushButton>("btnBack"), key);
        EXPECT_EQ(window->pageIndex(), before) << key;
    }
}

TEST_F(KeyboardTest, theHeadlineUnderlineIsReachedByTabAndSetBySpace) {
    click("btnStart");
    click("btnNext");
    // Starting from Bold, a single Tab must reach Underline, the control after it in the focus
    // chain.
    find<QWidget>("chkHBold")->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    ASSERT_EQ(focusName(), QStringLiteral("chkHUnderline"));
    press(Qt::Key_Space);
    EXPECT_TRUE(find<QCheckBox>("chkHUnderline")->isChecked());
    // The check box and the settings read back from the window must agree.
    EXPECT_TRUE(window->readSettings().chkHUnderline);
}

TEST_F(KeyboardTest, aWholeRunByKeyboardWritesThePage) {
    // The count is reset because it is shared with earlier tests.
    keysPressed = 0;
    fillTheWizardByKeyboard();
    // The chosen output is saving as a web page; Tab passes the file name and reaches Finish.
    tabTo("btnFinish");
    press(Qt::Key_Return);
    // "squeeze.htm" is the file name the last page starts with.
    const fs::path page = dir.path() / "Output" / "squeeze.htm";
    ASSERT_TRUE(fs::exists(page));
    expectThePage(dir.read("Output/squeeze.htm"));
    // One message, the one reporting the saved file. The messages from steps along the way are not
    // counted.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("squeeze.htm"))) << messages[0].text.toStdString();
    EXPECT_TRUE(errors.empty());
    // Writes the number of command keys used into the test report.
    RecordProperty("command_keys", keysPressed);
}

TEST_F(KeyboardTest, theWindowOpensWithTheFocusOnHowToBeginAndEnterBegins) {
    // The window opens with the focus on the hint line, so Return on it starts the wizard.
    ASSERT_EQ(focusName(), QStringLiteral("lblStartHint"));
    EXPECT_TRUE(find<QLabel>("lblStartHint")->text().contains(QStringLiteral("Ctrl+N")));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->pageIndex() == 1; }));
    EXPECT_EQ(focusName(), QStringLiteral("cbxTemplates"));
}

TEST_F(KeyboardTest, altKeysPressBackAndNextAndNeverTypeALetter) {
    click("btnStart");
    click("btnNext");
    ASSERT_EQ(focusName(), QStringLiteral("edtTitle"));
    auto* title = find<QLineEdit>("edtTitle");
    title->setText(QStringLiteral("Kept"));
    const struct {
        Qt::Key key;
        int page;
    } rows[] = {{Qt::Key_N, 3}, {Qt::Key_B, 2}, {Qt::Key_Right, 3}, {Qt::Key_Left, 2}};
    for (const auto& row : rows) {
        press(row.key, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->pageIndex() == row.page; })) << row.key;
    }
    // The title had the focus during every Alt press, yet it kept its text.
    EXPECT_EQ(title->text(), QStringLiteral("Kept"));
    // On the last page Next is disabled: Alt+N does nothing, and types nothing into the file name.
    window->selectPage(TfrmMain::kLastPage);
    auto* fileName = find<QLineEdit>("edtFilename");
    fileName->setFocus(Qt::TabFocusReason);
    press(Qt::Key_N, Qt::AltModifier);
    // Gives a delayed press time to act before checking that nothing changed.
    QTest::qWait(50);
    EXPECT_EQ(window->pageIndex(), TfrmMain::kLastPage);
    EXPECT_EQ(fileName->text(), QStringLiteral("squeeze.htm"));
    // On step 1 the template list takes no letter either.
    window->selectPage(1);
    find<QWidget>("cbxTemplates")->setFocus(Qt::TabFocusReason);
    const std::string chosen = window->readSettings().cbxTemplates;
    press(Qt::Key_B, Qt::AltModifier);
    QTest::qWait(50);
    // Alt+B must not act as a type-ahead letter that changes the chosen template.
    EXPECT_EQ(window->readSettings().cbxTemplates, chosen);
}

TEST_F(KeyboardTest, enterInTheFileNameFinishes) {
    click("btnStart");
    window->selectPage(TfrmMain::kLastPage);
    auto* fileName = find<QLineEdit>("edtFilename");
    fileName->setFocus(Qt::TabFocusReason);
    fileName->setText(QStringLiteral("entered.htm"));
    press(Qt::Key_Return);
    // The write may happen after a delay, so the test waits for the file to appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(dir.path() / "Output" / "entered.htm"); }));
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(KeyboardTest, aPageCheckJumpLeadsBackToTheFindingByKeyOrButton) {
    click("btnStart");
    window->selectPage(TfrmMain::kLastPage);
    auto* checks = find<QListWidget>("lstPageCheck");
    // Remembers the finding that led away from the last page. Coming back must reselect it.
    int row = -1;
    auto* back = find<QPushButton>("btnBackToCheck");
    // The button that leads back to the page check is hidden until a finding has been followed.
    EXPECT_FALSE(back->isVisible());
    // The first round returns by Alt+C, the second by clicking the button.
    for (bool byKey : {true, false}) {
        SCOPED_TRACE(byKey);
        checks->setFocus(Qt::TabFocusReason);
        // The first finding that names an input: Enter goes to it.
        for (int i = 0; i < checks->count(); ++i) {
            // Each finding is tried in turn. Findings that name no input leave the last page
            // showing, and the loop goes on.
            checks->setCurrentRow(i);
            press(Qt::Key_Return);
            if (window->pageIndex() != TfrmMain::kLastPage) {
                row = i;
                break;
            }
        }
        ASSERT_NE(window->pageIndex(), TfrmMain::kLastPage) << "no finding leads to a step";
        ASSERT_TRUE(back->isVisible());
        if (byKey) {
            press(Qt::Key_C, Qt::AltModifier);
        } else {
            QTest::mouseClick(back, Qt::LeftButton);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->pageIndex() == TfrmMain::kLastPage; }));
        // Coming back restores the focus to the check list and the selection to the finding that
        // was followed.
        EXPECT_EQ(focusName(), QStringLiteral("lstPageCheck"));
        EXPECT_EQ(checks->currentRow(), row);
        // The button hides again once it has led back.
        EXPECT_FALSE(back->isVisible());
    }
}

TEST_F(KeyboardTest, aWholeRunWithTheWizardKeysWritesThePage) {
    keysPressed = 0;
    // Moves Next onto Alt+N for this run, so no Tab to the Next button is pressed.
    useWizardKeys = true;
    fillTheWizardByKeyboard();
    // From "Save as web page", one Tab lands in the file name, and Return there finishes.
    press(Qt::Key_Tab);
    ASSERT_EQ(focusName(), QStringLiteral("edtFilename"));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(dir.path() / "Output" / "squeeze.htm"); }));
    expectThePage(dir.read("Output/squeeze.htm"));
    EXPECT_TRUE(errors.empty());
    RecordProperty("command_keys", keysPressed);
}

TEST_F(KeyboardTest, aWholeRunByKeyboardPutsThePageOnTheClipboard) {
    QGuiApplication::clipboard()->clear();
    fillTheWizardByKeyboard();
    // Down on the focused radio button moves the choice and the focus to the clipboard option.
    press(Qt::Key_Down); // the other output choice
    ASSERT_EQ(focusName(), QStringLiteral("rbtClipboard"));
    ASSERT_TRUE(find<QRadioButton>("rbtClipboard")->isChecked());
    tabTo("btnFinish");
    // The keypad Enter is used here, and Return in the other run, so both keys are tried on
    // Finish.
    press(Qt::Key_Enter);
    expectThePage(QGuiApplication::clipboard()->text().toStdString());
    // Choosing the clipboard writes no file.
    EXPECT_FALSE(fs::exists(dir.path() / "Output" / "squeeze.htm"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(errors.empty());
}

} // namespace
} // namespace optiloom::test

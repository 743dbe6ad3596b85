// Closing the window with inputs that were never saved: the question, its three answers, and when it is not asked.
#include "window_fixture.h"

#include <QLineEdit>
#include <QRadioButton>

#include <filesystem>
#include <string>

namespace optiloom::test {
namespace {

namespace fs = std::filesystem;

const QString kQuestion = QStringLiteral("Save your configuration before closing?");

class ClosePromptTest : public WindowTest {
protected:
    enum Answer { Save, Discard, Cancel };

    void SetUp() override {
        WindowTest::SetUp();
        MessageBox::setAnswerHook([this](const QString& text, const QStringList& buttons) {
            asked << text;
            offered = buttons;
            return static_cast<int>(answer);
        });
    }

    void TearDown() override {
        MessageBox::setAnswerHook({});
        WindowTest::TearDown();
    }

    void typeTitle(const QString& text) {
        window->selectPage(2);
        // Typed after what the box holds (the focus coming to the page selects the box's text).
        QTest::keyClick(find<QLineEdit>("edtTitle"), Qt::Key_End);
        QTest::keyClicks(find<QLineEdit>("edtTitle"), text);
    }

    Answer answer = Cancel;
    QStringList asked;
    QStringList offered;
};

TEST_F(ClosePromptTest, untouchedInputsCloseWithoutAQuestion) {
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(asked.isEmpty());
    // The same with every page built and visited, nothing typed.
    openWindow();
    click("btnStart");
    for (int page = 1; page < 5; ++page) {
        click("btnNext");
    }
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(ClosePromptTest, theThreeAnswers) {
    const struct {
        Answer answer;
        bool closed;
        bool saved;
    } rows[] = {{Save, true, true}, {Discard, true, false}, {Cancel, false, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.answer);
        fs::remove(dir.path() / "settings.dat");
        openWindow();
        messages.clear();
        asked.clear();
        typeTitle(QStringLiteral("Unsaved"));
        answer = row.answer;
        EXPECT_EQ(window->close(), row.closed);
        EXPECT_EQ(asked, QStringList(kQuestion));
        EXPECT_EQ(offered, (QStringList{QStringLiteral("Save"), QStringLiteral("Discard"), QStringLiteral("Cancel")}));
        EXPECT_EQ(window->isVisible(), !row.closed);
        EXPECT_EQ(fs::exists(dir.path() / "settings.dat"), row.saved);
        // The question is a message box of the window, then Save does what Save Configuration does, confirmation
        // included.
        ASSERT_EQ(messages.size(), row.saved ? 2u : 1u);
        EXPECT_EQ(messages[0].text, kQuestion);
        if (row.saved) {
            EXPECT_EQ(messages[1].text, QStringLiteral("Configuration saved successfully!"));
            EXPECT_NE(dir.read("settings.dat").find("<%%Title%%>Unsaved<%%/Title%%>"), std::string::npos);
        }
        EXPECT_EQ(window->readSettings().edtTitle, "Unsaved");
        EXPECT_TRUE(errors.empty());
    }
}

TEST_F(ClosePromptTest, inputsAsLastSavedOrLoadedCloseWithoutAQuestion) {
    typeTitle(QStringLiteral("Saved"));
    click("btnSave");
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(asked.isEmpty());

    // A new start: the defaults differ from nothing, a load makes the file's inputs the ones to compare with.
    openWindow();
    click("btnLoad");
    ASSERT_EQ(window->readSettings().edtTitle, "Saved");
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(asked.isEmpty());

    // One field changed after the load, then changed back: nothing to save.
    openWindow();
    click("btnLoad");
    typeTitle(QStringLiteral("!"));
    EXPECT_FALSE(window->close());
    EXPECT_EQ(asked, QStringList(kQuestion));
    asked.clear();
    QTest::keyClick(find<QLineEdit>("edtTitle"), Qt::Key_Backspace);
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(ClosePromptTest, theTemplateAndTheOutputChoiceAreNotSavedSoTheyAskNothing) {
    dir.write("Templates/Alpha.tem", "a");
    dir.write("Templates/Beta.tem", "b");
    openWindow();
    pickTemplate(1);
    window->selectPage(5);
    click("rbtClipboard");
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(ClosePromptTest, aSaveThatFailsKeepsTheWindowOpen) {
    // A folder stands where settings.dat must be written.
    fs::create_directory(dir.path() / "settings.dat");
    typeTitle(QStringLiteral("Unsaved"));
    answer = Save;
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].kind, QStringLiteral("File error"));
    // Only the question: no confirmation of a save that failed.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, kQuestion);
    EXPECT_EQ(window->readSettings().edtTitle, "Unsaved");
}

TEST_F(ClosePromptTest, testsThatCloseWindowsCanSkipTheQuestion) {
    typeTitle(QStringLiteral("Unsaved"));
    window->setAskToSaveOnClose(false);
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(asked.isEmpty());
}

} // namespace
} // namespace optiloom::test

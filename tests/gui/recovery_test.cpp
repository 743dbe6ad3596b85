// The inputs kept in the recovery file while the real window runs: a change written within seconds (never to
// settings.dat), a file left by a run that did not end offered at the next start (Restore brings the inputs back,
// Discard removes it), and a clean end leaving no file.
#include "config/recovery_file.h"
#include "font_box.h"
#include "window_fixture.h"

#include <QLineEdit>

#include <filesystem>

namespace optiloom::test {
namespace {

namespace fs = std::filesystem;

class RecoveryTest : public WindowTest {
protected:
    void prepareAppDir() override { dir.write(fs::path("Templates") / "Plain.tem", "<p>%%TITLE%%</p>"); }

    // The window as after a crash: ended without its clean end, the recovery file holding inputs, then started
    // again with the offer answered by answer; the question asked.
    QString restartAfterACrash(const TPageSettings& inputs, int answer) {
        const fs::path userDir = window->folders().userDir;
        window.reset();
        WriteRecoveryFile(userDir, inputs);
        QString asked;
        MessageBox::setAnswerHook([&](const QString& text, const QStringList& buttons) {
            asked = text;
            EXPECT_EQ(buttons, QStringList({QStringLiteral("Restore"), QStringLiteral("Discard")}));
            return answer;
        });
        openWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !asked.isEmpty(); }, 10000));
        MessageBox::setAnswerHook({});
        return asked;
    }

    TPageSettings changedInputs() const {
        TPageSettings s = window->readSettings();
        s.edtTitle = "Kept title";
        s.memHeadline = "Kept headline";
        s.memThanksHeadline = "Kept thanks";
        s.edtFilename = "kept.htm";
        return s;
    }
};

TEST_F(RecoveryTest, aFileLeftByACrashIsOfferedAndRestoreBringsTheInputsBack) {
    const TPageSettings inputs = changedInputs();
    const QString asked = restartAfterACrash(inputs, 0);
    EXPECT_TRUE(asked.contains(QStringLiteral("Restore them?"))) << asked.toStdString();
    EXPECT_EQ(window->readSettings(), inputs);
    EXPECT_EQ(find<QLineEdit>("edtTitle")->text(), QStringLiteral("Kept title"));
    EXPECT_FALSE(fs::exists(window->folders().userDir / "settings.dat"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(RecoveryTest, discardRemovesTheFileAndKeepsTheDefaults) {
    const TPageSettings defaults = window->readSettings();
    restartAfterACrash(changedInputs(), 1);
    EXPECT_FALSE(HasRecoveryFile(window->folders().userDir));
    EXPECT_EQ(window->readSettings(), defaults);
    EXPECT_TRUE(errors.empty());
}

TEST_F(RecoveryTest, aChangeIsKeptWithinSecondsNeverInSettingsDat_andACleanEndLeavesNoFile) {
    const fs::path userDir = window->folders().userDir;
    click("btnStart");
    click("btnNext");
    auto* title = find<QLineEdit>("edtTitle");
    title->setFocus();
    QTest::keyClicks(title, QStringLiteral("Typed"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return HasRecoveryFile(userDir); }, 3000));
    std::optional<TPageSettings> kept;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            kept = ReadRecoveryFile(userDir, TPageSettings{}, FontBox::EntriesWith(TPageSettings{}.cbxHFont));
            return kept && kept->edtTitle == window->readSettings().edtTitle;
        },
        3000));
    EXPECT_FALSE(fs::exists(userDir / "settings.dat"));

    window.reset();
    EXPECT_FALSE(HasRecoveryFile(userDir));
    // Started again after the clean end: nothing is offered.
    messages.clear();
    openWindow();
    QApplication::processEvents();
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(errors.empty());
}

} // namespace
} // namespace optiloom::test

// Publish through the real window: the button and the destination line, the settings dialog, and publishing to a
// real sshd on 127.0.0.1 through the publishing helper, with the progress dialog, the trust question, the
// confirmation and a failure.
#include "compose/page_output.h"
#include "publish/publish_settings.h"
#include "publish/test_servers.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <csignal>
#include <cstdlib>

namespace optiloom::test {
namespace {

namespace fs = std::filesystem;

// The page template the tests publish. The title typed in SetUp ("Live") must come out as
// "<title>Live</title>" on the server, and the test at the publish case checks exactly that.
constexpr const char* kTemplate = "<html>\n<title>%%TITLE%%</title>\n<h1>%%HEADLINE%%</h1>\n</html>";

// One shared local sshd serves the whole suite. Every test starts on the wizard's last page with
// the title "Live" and the file name index.htm. Message boxes are answered from the answers queue,
// and the text of each one is logged in questions.
class PublishTest : public WindowTest {
protected:
    // Created once per suite, so all tests share one server, its port, its keys and its site
    // folder. SetUp empties that folder before each test.
    static void SetUpTestSuite() { s_ssh = new SshServer(); }
    static void TearDownTestSuite() {
        delete s_ssh;
        s_ssh = nullptr;
    }

    // Gives the window a single template to build the page from.
    void prepareAppDir() override { dir.write("Templates/Page.tem", kTemplate); }

    // XDG_CONFIG_HOME is redirected before WindowTest::SetUp starts the window. That way the
    // known_hosts file written by the helper lands under this test's folder, where ownKnownHosts()
    // looks, and never in the real user configuration.
    void SetUp() override {
        // Optiloom's known-hosts file, shared with optiloom-cli, lives in the test's own configuration folder.
        const char* config = std::getenv("XDG_CONFIG_HOME");
        // The previous value is kept as an optional, so TearDown can tell "was unset" apart from
        // "was set" and restore either case exactly.
        m_config = config != nullptr ? std::optional<std::string>(config) : std::nullopt;
        ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
        WindowTest::SetUp();
        // A file left by an earlier test would make the exists checks pass and break the "only
        // index.htm" check, so the shared site starts empty.
        ClearFolder(s_ssh->site());
        // Publishing runs the real command-line helper at the build-time path, not an in-process
        // fake.
        window->setPublishProgram(OPTILOOM_CLI_PATH);
        // The hook is process-wide. It logs every question. With nothing queued it returns the
        // last button's index (for two buttons, 1). Otherwise it pops the next queued answer.
        MessageBox::setAnswerHook([this](const QString& text, const QStringList& buttons) {
            questions.push_back(text);
            return answers.empty() ? static_cast<int>(buttons.size()) - 1 : takeAnswer();
        });
        // Walks the wizard from the start: it types the title, then clicks Next kLastPage-1 times,
        // so the assert below proves the window stopped on the last page.
        click("btnStart");
        QTest::keyClicks(find<QLineEdit>("edtTitle"), QStringLiteral("Live"));
        for (int page = 1; page < TfrmMain::kLastPage; ++page) {
            click("btnNext");
        }
        ASSERT_EQ(window->pageIndex(), TfrmMain::kLastPage);
        // The name every test expects to find on the server as site/index.htm.
        find<QLineEdit>("edtFilename")->setText(QStringLiteral("index.htm"));
    }

    // Both hooks are static, so they are cleared here; otherwise the next test would answer boxes
    // through lambdas bound to this finished test.
    void TearDown() override {
        MessageBox::setAnswerHook({});
        MessageBox::setPasswordHook({});
        WindowTest::TearDown();
        // Puts XDG_CONFIG_HOME back as it was before SetUp, or removes it if it had been unset.
        if (m_config) {
            ::setenv("XDG_CONFIG_HOME", m_config->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
    }

    // Where the helper keeps hosts the user chose to trust. It sits under the redirected
    // configuration folder, not next to publish.ini.
    fs::path ownKnownHosts() const { return dir.path() / "config" / "optiloom" / "known_hosts"; }

    // Returns nullptr once the progress dialog is gone. Tests use that to tell that a publish has
    // ended.
    QDialog* progressDialog() const { return window->findChild<QDialog*>(QStringLiteral("dlgPublish")); }

    // Publishes to a listener that never answers, and waits until the progress dialog shows.
    void publishToSilentServer(const SilentListener& silent) {
        // Starts from the real server's settings but points the port at a listener that accepts
        // and never replies. The publish then hangs, which leaves time to cancel or close while it
        // runs.
        PublishSettings settings = sshSettings(s_ssh->site().string());
        settings.port = static_cast<std::uint16_t>(silent.port());
        // With publish.ini present, Publish... starts publishing straight away. Without it, the
        // same button opens the settings dialog, as the first-press tests show.
        SavePublishSettings(dir.path() / "publish.ini", settings);
        click("btnPublish");
        ASSERT_NE(progressDialog(), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return progressDialog()->isVisible(); }));
    }

    // Answers are used first in, first out. The hook only calls this when the queue is not empty.
    int takeAnswer() {
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }

    // Key-file login to the local server as its user, with a fixed public address. Callers choose
    // the remote folder, and may clear publicAddress or swap the port or key.
    PublishSettings sshSettings(const std::string& folder) const {
        PublishSettings settings;
        settings.host = "127.0.0.1";
        settings.port = static_cast<std::uint16_t>(s_ssh->port());
        settings.user = s_ssh->user();
        settings.folder = folder;
        settings.publicAddress = "https://example.com/offer/";
        settings.login = PublishLogin::KeyFile;
        settings.keyFile = s_ssh->clientKey().string();
        return settings;
    }

    // Writes the server's host key line to known_hosts beside publish.ini. Tests that call this
    // expect no trust question before publishing.
    void trustServer() const { WriteText(dir.path() / "known_hosts", s_ssh->knownHostsLine()); }

    // Publishes and waits until the window says how it went.
    void publishAndWait() {
        // Counting from the current size means only a message raised by this publish ends the
        // wait. A slow SSH round trip gets up to 60 s.
        const size_t before = messages.size();
        click("btnPublish");
        ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() > before; }, 60000));
    }

    // Queued button indices for the answer hook, used front first.
    std::vector<int> answers;
    // Text of every question the hook answered, in order. Tests count it to know how many boxes
    // were shown.
    std::vector<QString> questions;
    std::optional<std::string> m_config;
    // Owned by the suite: created in SetUpTestSuite and deleted in TearDownTestSuite.
    static SshServer* s_ssh;
};

SshServer* PublishTest::s_ssh = nullptr;

// Without publish.ini the destination line shows the not-set-up text. Publish... must look like
// Finish (same parent, font and cursor) at its fixed place.
TEST_F(PublishTest, publishButtonAndDestinationLine_standBesidePreview) {
    auto* publish = find<QPushButton>("btnPublish");
    auto* finish = find<QPushButton>("btnFinish");
    EXPECT_EQ(publish->text(), QStringLiteral("Publish..."));
    EXPECT_EQ(publish->geometry(), QRect(249, 127, 97, 25));
    EXPECT_EQ(publish->parentWidget(), finish->parentWidget());
    EXPECT_EQ(publish->font(), finish->font());
    EXPECT_EQ(publish->cursor().shape(), finish->cursor().shape());
    EXPECT_TRUE(publish->isVisible());
    auto* line = find<QLabel>("lblPublishDestination");
    EXPECT_EQ(line->geometry(), QRect(39, 160, 640, 17));
    EXPECT_EQ(line->text(), QStringLiteral("No web host set up yet"));
    auto* change = find<QPushButton>("btnPublishChange");
    EXPECT_EQ(change->text(), QStringLiteral("Change..."));
    EXPECT_EQ(change->geometry(), QRect(690, 157, 70, 23));
    EXPECT_TRUE(change->isVisible());
}

TEST_F(PublishTest, change_opensTheSettingsAtAnyTime_andTheLineFollowsTheFileName) {
    PublishSettings settings = sshSettings("www");
    settings.publicAddress.clear();
    SavePublishSettings(dir.path() / "publish.ini", settings);
    openWindow();
    click("btnStart");
    for (int page = 1; page < 5; ++page) {
        click("btnNext");
    }
    find<QLineEdit>("edtFilename")->setText(QStringLiteral("offer.htm"));
    auto* line = find<QLabel>("lblPublishDestination");
    EXPECT_EQ(line->text(), QStringLiteral("www/offer.htm on 127.0.0.1:%1").arg(s_ssh->port()));

    // Change... opens the settings even though publish.ini exists, whereas Publish... would start
    // publishing.
    click("btnPublishChange");
    auto* dialog = window->findChild<QDialog*>(QStringLiteral("frmPublishSettings"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible(); }));
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("edtPublishFolder"))->text(), QStringLiteral("www"));
    dialog->findChild<QLineEdit*>(QStringLiteral("edtPublishAddress"))->setText(QStringLiteral("https://ex.com/"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnPublishOk")), Qt::LeftButton);
    // Saved, and nothing was published: Change... only changes.
    EXPECT_EQ(line->text(), QStringLiteral("https://ex.com/offer.htm"));
    // The OK from Change... only saves: no progress dialog appeared and no message was shown.
    EXPECT_EQ(progressDialog(), nullptr);
    EXPECT_TRUE(messages.empty());
}

// With no publish.ini, Publish... opens the settings. A host with a space, a folder with "..", an
// empty user and key-file login without a file each get a problem label, and OK leaves the dialog
// open.
TEST_F(PublishTest, settingsDialog_namesEachProblemNextToItsField_inTheWindowsWords) {
    click("btnPublish");
    auto* dialog = window->findChild<QDialog*>(QStringLiteral("frmPublishSettings"));
    ASSERT_NE(dialog, nullptr);
    // Returns nullptr for a missing label, so the loop asserts it exists before reading it.
    const auto problem = [dialog](const char* name) { return dialog->findChild<QLabel*>(QString::fromLatin1(name)); };
    dialog->findChild<QLineEdit*>(QStringLiteral("edtPublishHost"))->setText(QStringLiteral("my host.com"));
    dialog->findChild<QLineEdit*>(QStringLiteral("edtPublishFolder"))->setText(QStringLiteral("a/../b"));
    dialog->findChild<QRadioButton*>(QStringLiteral("rbtPublishKeyFile"))->setChecked(true);
    EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("btnPublishBrowseKey"))->isEnabled());
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnPublishOk")), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    // The texts must not leak address or command-line syntax such as "://", "--" or "%20".
    for (const char* name :
         {"lblPublishHostProblem", "lblPublishUserProblem", "lblPublishFolderProblem", "lblPublishKeyFileProblem"}) {
        ASSERT_NE(problem(name), nullptr) << name;
        EXPECT_TRUE(problem(name)->isVisible()) << name;
        EXPECT_FALSE(problem(name)->text().contains(QStringLiteral("://"))) << name;
        EXPECT_FALSE(problem(name)->text().contains(QStringLiteral("--"))) << name;
        EXPECT_FALSE(problem(name)->text().contains(QStringLiteral("%20"))) << name;
    }
    EXPECT_TRUE(problem("lblPublishHostProblem")->text().contains(QStringLiteral("no spaces")));
    EXPECT_TRUE(problem("lblPublishUserProblem")->text().contains(QStringLiteral("user name")));
    // A screen reader reads each field with its problem.
    const auto described = [dialog](const char* field) {
        QAccessibleInterface* edit =
            QAccessible::queryAccessibleInterface(dialog->findChild<QLineEdit*>(QString::fromLatin1(field)));
        return edit == nullptr ? QStringLiteral("(none)") : edit->text(QAccessible::Description);
    };
    EXPECT_EQ(described("edtPublishHost"), problem("lblPublishHostProblem")->text());
    EXPECT_EQ(described("edtPublishUser"), problem("lblPublishUserProblem")->text());

    // Fixing only the host clears that field's problem and its description. The user problem
    // stays, so OK still saves nothing.
    dialog->findChild<QLineEdit*>(QStringLiteral("edtPublishHost"))->setText(QStringLiteral("example.com"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnPublishOk")), Qt::LeftButton);
    EXPECT_EQ(described("edtPublishHost"), QString());
    EXPECT_FALSE(problem("lblPublishHostProblem")->isVisible());
    EXPECT_TRUE(problem("lblPublishUserProblem")->isVisible());
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(fs::exists(dir.path() / "publish.ini"));
}

// For keyboard and screen reader users: every control the keyboard reaches has a name, and a field's problem is
// read with the field, which gets the focus.
TEST_F(PublishTest, settingsDialog_namesEveryControl_andAProblemIsReadWithItsField) {
    // The window must be active so the dialog can become the active window and focus can be
    // checked later.
    activate();
    click("btnPublishChange");
    auto* dialog = window->findChild<QDialog*>(QStringLiteral("frmPublishSettings"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    const auto field = [dialog](const char* name) { return dialog->findChild<QWidget*>(QString::fromLatin1(name)); };
    // Key-file login enables the key-file field, so the walk below must reach it.
    dialog->findChild<QRadioButton*>(QStringLiteral("rbtPublishKeyFile"))->setChecked(true);
    QStringList reached;
    // Every visible, enabled control reachable by Tab must have an accessible name. Labels are
    // skipped, and so are spin-box editors, which are read as their spin box.
    for (QWidget* control : dialog->findChildren<QWidget*>()) {
        // A spin box's editor is read as the spin box.
        if (control->isVisible() && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus) != 0 &&
            qobject_cast<QLabel*>(control) == nullptr &&
            qobject_cast<QAbstractSpinBox*>(control->parentWidget()) == nullptr) {
            reached << control->objectName();
            const QString name = accessibleText(control, QAccessible::Name);
            EXPECT_FALSE(name.isEmpty()) << control->objectName().toStdString();
        }
    }
    EXPECT_TRUE(reached.contains(QStringLiteral("edtPublishKeyFile"))) << reached.join(u' ').toStdString();
    EXPECT_EQ(accessibleText(field("edtPublishKeyFile"), QAccessible::Name), QStringLiteral("Key file"));
    dialog->findChild<QRadioButton*>(QStringLiteral("rbtPublishPassword"))->setChecked(true);
    EXPECT_EQ(accessibleText(field("edtPublishPassword"), QAccessible::Name), QStringLiteral("Password"));

    // Only the user field is left invalid. OK must move focus to it and expose its problem as that
    // field's description, while the valid host gets none.
    dialog->findChild<QLineEdit*>(QStringLiteral("edtPublishHost"))->setText(QStringLiteral("example.com"));
    dialog->findChild<QLineEdit*>(QStringLiteral("edtPublishUser"))->clear();
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnPublishOk")), Qt::LeftButton);
    EXPECT_EQ(dialog->focusWidget(), field("edtPublishUser"));
    const QString problem = dialog->findChild<QLabel*>(QStringLiteral("lblPublishUserProblem"))->text();
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_EQ(accessibleText(field("edtPublishUser"), QAccessible::Description), problem);
    EXPECT_TRUE(accessibleText(field("edtPublishHost"), QAccessible::Description).isEmpty());

    // Once the user is filled in, a second OK clears the description.
    QTest::keyClicks(field("edtPublishUser"), QStringLiteral("me"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnPublishOk")), Qt::LeftButton);
    EXPECT_TRUE(accessibleText(field("edtPublishUser"), QAccessible::Description).isEmpty());
}

// Cancel against a silent server ends in an Information box that says "cancelled", with nothing
// logged as an error.
TEST_F(PublishTest, cancel_whileTheServerNeverAnswers_endsAsCancelled_notAsAnError) {
    SilentListener silent;
    publishToSilentServer(silent);
    QTest::mouseClick(progressDialog()->findChild<QPushButton*>(QStringLiteral("btnPublishCancel")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, 20000));
    EXPECT_EQ(progressDialog(), nullptr);
    EXPECT_EQ(messages.back().kind, MessageBox::Kind::Information);
    EXPECT_TRUE(messages.back().text.contains(QStringLiteral("cancelled"))) << messages.back().text.toStdString();
    EXPECT_TRUE(errors.empty());
    // The settings stay one click away and Publish... publishes again at once.
    EXPECT_TRUE(find<QPushButton>("btnPublishChange")->isEnabled());
}

// Enter in the progress dialog cancels: the focus is on Cancel, and Settings... is no default.
TEST_F(PublishTest, enterInTheProgressDialog_cancelsThePublish_withoutOpeningTheSettings) {
    SilentListener silent;
    publishToSilentServer(silent);
    auto* cancel = progressDialog()->findChild<QPushButton*>(QStringLiteral("btnPublishCancel"));
    // The dialog's own focus: what a press of Enter reaches once it is shown.
    EXPECT_EQ(progressDialog()->focusWidget(), cancel);
    EXPECT_TRUE(cancel->isDefault());
    EXPECT_FALSE(progressDialog()->findChild<QPushButton*>(QStringLiteral("btnPublishSettings"))->autoDefault());
    QTest::keyClick(progressDialog()->focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, 20000));
    EXPECT_TRUE(messages.back().text.contains(QStringLiteral("cancelled"))) << messages.back().text.toStdString();
    // Enter cancelled only: the settings dialog was not opened.
    EXPECT_EQ(window->findChild<QDialog*>(QStringLiteral("frmPublishSettings")), nullptr);
    EXPECT_TRUE(errors.empty());
}

// Publish... to a server nobody checked, then Enter: a question, and Enter does not trust it.
TEST_F(PublishTest, enterInTheUnknownServerQuestion_cancels_andNothingIsPublished) {
    // No known_hosts is written, so the helper meets an unknown server. Real message boxes are
    // used here so the caption and default button can be checked.
    SavePublishSettings(dir.path() / "publish.ini", sshSettings(s_ssh->site().string()));
    answerRealBoxes({});
    click("btnPublish");
    // The wait ends once the question was shown and the publish has ended. Exactly one box is
    // allowed, and its default is Cancel.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seenBoxes.empty() && progressDialog() == nullptr; }, 60000));
    ASSERT_EQ(seenBoxes.size(), 1u);
    EXPECT_EQ(seenBoxes[0].caption, QStringLiteral("Question"));
    EXPECT_TRUE(seenBoxes[0].text.contains(QString::fromStdString(s_ssh->fingerprint())));
    EXPECT_EQ(seenBoxes[0].defaultButton, QStringLiteral("Cancel"));
    // Declining trust publishes nothing and adds nothing to the helper's known hosts.
    EXPECT_FALSE(fs::exists(s_ssh->site() / "index.htm"));
    EXPECT_FALSE(fs::exists(ownKnownHosts()));
}

TEST_F(PublishTest, closingTheWindowDuringAPublish_asksFirst_thenCancelsAndCloses) {
    SilentListener silent;
    publishToSilentServer(silent);
    // Answer 1 to "being published" keeps the window open and publishing.
    answers = {1};
    window->close();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("being published")));
    EXPECT_TRUE(window->isVisible());
    // Cancel publishing; once the helper has stopped, the inputs typed since the start are asked about as on any
    // close (Discard).
    answers = {0, 1};
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 20000));
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_TRUE(questions[2].contains(QStringLiteral("Save your configuration"))) << questions[2].toStdString();
    EXPECT_TRUE(errors.empty());
}

TEST_F(PublishTest, longFileName_theProgressDialogKeepsTheWindowsWidth) {
    SilentListener silent;
    // A 204-character name, 200 'a' plus ".htm".
    find<QLineEdit>("edtFilename")->setText(QString(200, QLatin1Char('a')) + QStringLiteral(".htm"));
    publishToSilentServer(silent);
    EXPECT_LE(progressDialog()->width(), window->width());
    const QString shown = progressDialog()->findChild<QLabel*>(QStringLiteral("lblPublishTarget"))->text();
    // The target label is shortened with an ellipsis (U+2026) but keeps the ".htm" ending, and the
    // dialog is no wider than the window.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(".htm"))) << shown.toStdString();
    // Cancels and waits for the helper to stop, so TearDown does not close a window that is still
    // publishing.
    QTest::mouseClick(progressDialog()->findChild<QPushButton*>(QStringLiteral("btnPublishCancel")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return progressDialog() == nullptr; }, 20000));
}

TEST_F(PublishTest, keyWithAPassphrase_isAskedForInTheWindow_andPublishes) {
    trustServer();
    const fs::path key = dir.path() / "locked_key";
    fs::copy_file(s_ssh->clientKey(), key);
    // Re-encrypts the copied key with the passphrase "open sesame" (old passphrase empty), so the
    // helper has to ask for it.
    ASSERT_EQ(RunProgram({"/usr/bin/ssh-keygen", "-q", "-p", "-N", "open sesame", "-P", "", "-f", key.string()}).status,
              0);
    PublishSettings settings = sshSettings(s_ssh->site().string());
    settings.keyFile = key.string();
    settings.publicAddress.clear();
    SavePublishSettings(dir.path() / "publish.ini", settings);
    std::vector<QString> asked;
    // The passphrase box is answered through its own hook, not the answer hook, and exactly one
    // prompt is expected.
    MessageBox::setPasswordHook([&](const QString& text) -> std::optional<QString> {
        asked.push_back(text);
        return QStringLiteral("open sesame");
    });
    const size_t before = messages.size();
    click("btnPublish");
    // Waits for at least two new messages, not one. The last must report that the page was
    // published.
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() > before + 1; }, 60000));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("Passphrase"))) << asked[0].toStdString();
    EXPECT_TRUE(messages.back().text.contains(QStringLiteral("published"))) << messages.back().text.toStdString();
    EXPECT_TRUE(fs::exists(s_ssh->site() / "index.htm"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(PublishTest, firstPress_opensTheSettings_savedAndReadBack_withoutThePassword) {
    click("btnPublish");
    auto* dialog = window->findChild<QDialog*>(QStringLiteral("frmPublishSettings"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible(); }));
    const auto field = [dialog](const char* name) { return dialog->findChild<QLineEdit*>(QString::fromLatin1(name)); };
    // Protocol index 1 switches to FTPS: the port becomes 21 and key-file login is disabled.
    dialog->findChild<QComboBox*>(QStringLiteral("cbxPublishProtocol"))->setCurrentIndex(1);
    EXPECT_EQ(dialog->findChild<QSpinBox*>(QStringLiteral("spnPublishPort"))->value(), 21);
    EXPECT_FALSE(dialog->findChild<QRadioButton*>(QStringLiteral("rbtPublishKeyFile"))->isEnabled());
    field("edtPublishHost")->setText(QStringLiteral("ftp.example.com"));
    field("edtPublishUser")->setText(QStringLiteral("shop@example.com"));
    field("edtPublishFolder")->setText(QStringLiteral("htdocs/offer"));
    field("edtPublishAddress")->setText(QStringLiteral("https://example.com/offer/"));
    field("edtPublishPassword")->setText(QStringLiteral("never-in-a-file"));
    // Pressing OK publishes at once; the host does not exist, so that fails in plain words.
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnPublishOk")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, 60000));
    EXPECT_TRUE(messages.back().text.contains(QStringLiteral("ftp.example.com"))) << messages.back().text.toStdString();

    const std::string saved = dir.read("publish.ini");
    // The saved file holds the protocol and the user but never the password.
    EXPECT_NE(saved.find("Protocol=ftps"), std::string::npos) << saved;
    EXPECT_NE(saved.find("User=shop@example.com"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("never-in-a-file"), std::string::npos) << saved;
    // The line names where the page will be: its public address.
    const QString address = QStringLiteral("https://example.com/offer/index.htm");
    EXPECT_EQ(find<QLabel>("lblPublishDestination")->text(), address);

    // A fresh window reads publish.ini back, and the line again starts with the public address.
    openWindow();
    EXPECT_TRUE(find<QLabel>("lblPublishDestination")->text().startsWith(QStringLiteral("https://example.com/offer/")));
    const PublishSettings readBack = LoadPublishSettings(dir.path() / "publish.ini");
    EXPECT_EQ(readBack.folder, "htdocs/offer");
    EXPECT_EQ(readBack.publicAddress, "https://example.com/offer/");
}

TEST_F(PublishTest, publish_sendsThePageFinishWouldWrite_andOffersItsPublicAddress) {
    trustServer();
    SavePublishSettings(dir.path() / "publish.ini", sshSettings(s_ssh->site().string()));
    // The 0 answers the confirmation that offers the page's public address; launcher records that
    // the address was opened.
    answers = {0};
    click("btnPublish");
    auto* progress = window->findChild<QDialog*>(QStringLiteral("dlgPublish"));
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_TRUE(progress->findChild<QLabel*>(QStringLiteral("lblPublishTarget"))
                    ->text()
                    .endsWith(QStringLiteral("/index.htm")));
    // The confirmation comes only after the progress dialog has closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !questions.empty(); }, 60000));
    EXPECT_EQ(window->findChild<QDialog*>(QStringLiteral("dlgPublish")), nullptr);

    EXPECT_TRUE(questions.back().contains(QStringLiteral("https://example.com/offer/index.htm")));
    ASSERT_FALSE(launcher.opened.empty());
    EXPECT_EQ(launcher.opened.back().second, "https://example.com/offer/index.htm");
    // The uploaded page is byte for byte what Finish would produce from the same settings. No
    // Output folder and no leftover temporary file are created.
    EXPECT_EQ(ReadText(s_ssh->site() / "index.htm"), PageFileFromFolder(dir.appDir(), window->readSettings()));
    EXPECT_NE(ReadText(s_ssh->site() / "index.htm").find("<title>Live</title>"), std::string::npos);
    // Neither Output nor any temporary file.
    EXPECT_FALSE(fs::exists(dir.path() / "Output"));
    EXPECT_EQ(FolderEntries(s_ssh->site()), std::vector<std::string>{"index.htm"});
    EXPECT_TRUE(errors.empty());
}

TEST_F(PublishTest, unknownServer_isPublishedToOnlyOnceItsFingerprintIsTrusted) {
    SavePublishSettings(dir.path() / "publish.ini", sshSettings(s_ssh->site().string()));
    // 1 declines the fingerprint, so nothing is uploaded.
    answers = {1};
    publishAndWait();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].contains(QString::fromStdString(s_ssh->fingerprint()))) << questions[0].toStdString();
    EXPECT_FALSE(fs::exists(s_ssh->site() / "index.htm"));

    // 0 trusts the fingerprint and 1 answers the confirmation, which makes three questions in
    // total.
    answers = {0, 1};
    publishAndWait();
    ASSERT_TRUE(QTest::qWaitFor([&] { return questions.size() == 3; }, 60000));
    EXPECT_TRUE(fs::exists(s_ssh->site() / "index.htm"));
    // Kept where optiloom-cli keeps trusted hosts.
    EXPECT_NE(ReadText(ownKnownHosts()).find("[127.0.0.1]:"), std::string::npos);
}

TEST_F(PublishTest, testConnection_asksToTrustAnUnknownServer_thenListsTheFolder) {
    // A file already on the server shows that the test lists the remote folder.
    WriteText(s_ssh->site() / "old.htm", "x");
    click("btnPublish");
    auto* dialog = window->findChild<QDialog*>(QStringLiteral("frmPublishSettings"));
    ASSERT_NE(dialog, nullptr);
    const auto field = [dialog](const char* name) { return dialog->findChild<QLineEdit*>(QString::fromLatin1(name)); };
    field("edtPublishHost")->setText(QStringLiteral("127.0.0.1"));
    dialog->findChild<QSpinBox*>(QStringLiteral("spnPublishPort"))->setValue(s_ssh->port());
    field("edtPublishUser")->setText(QString::fromStdString(s_ssh->user()));
    field("edtPublishFolder")->setText(QString::fromStdString(s_ssh->site().string()));
    dialog->findChild<QRadioButton*>(QStringLiteral("rbtPublishKeyFile"))->setChecked(true);
    field("edtPublishKeyFile")->setText(QString::fromStdString(s_ssh->clientKey().string()));
    // 0 trusts the unknown fingerprint asked about during the test.
    answers = {0};
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnPublishTest")), Qt::LeftButton);
    auto* result = dialog->findChild<QLabel*>(QStringLiteral("lblPublishTestResult"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->text().startsWith(QStringLiteral("Connected to")); }, 60000))
        << result->text().toStdString();
    EXPECT_TRUE(result->text().contains(QStringLiteral("old.htm")));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].contains(QString::fromStdString(s_ssh->fingerprint())));
    EXPECT_NE(ReadText(ownKnownHosts()).find("[127.0.0.1]:"), std::string::npos);
    // Testing saves nothing; the dialog is still open.
    EXPECT_FALSE(fs::exists(dir.path() / "publish.ini"));
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(PublishTest, missingFolder_isReportedInPlainWords) {
    trustServer();
    // Points at a subfolder that does not exist on the server.
    SavePublishSettings(dir.path() / "publish.ini", sshSettings((s_ssh->site() / "nope").string()));
    publishAndWait();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().kind, MessageBox::Kind::Error);
    EXPECT_TRUE(messages.back().text.contains(QStringLiteral("does not exist"))) << messages.back().text.toStdString();
    // The failure leaves the site folder untouched.
    EXPECT_TRUE(FolderEntries(s_ssh->site()).empty());
}

} // namespace
} // namespace optiloom::test

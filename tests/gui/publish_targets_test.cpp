// The web host settings for object storage and git repositories in the real window: each target shows its own
// fields in its own words, names what is wrong next to the field, tests the connection and publishes through the
// publishing helper, to OpenStack Swift with s3api and to a git repository on this computer, both on 127.0.0.1.
#include "compose/page_output.h"
#include "publish/git_servers.h"
#include "publish/publish_settings.h"
#include "publish/s3_server.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstdlib>

namespace optiloom::test {
namespace {

namespace fs = std::filesystem;

// The one template the wizard composes from; page() later builds the expected bytes from it, so
// the stored copies are compared with the same text.
constexpr const char* kTemplate = "<html>\n<title>%%TITLE%%</title>\n<h1>%%HEADLINE%%</h1>\n</html>";
// Positions in cbxPublishProtocol's list; the tests select targets by index, so a change in the
// combo box's order picks another target.
constexpr int kS3Target = 2;
constexpr int kGitTarget = 3;

// Drives the real window through WindowTest. SetUp walks the wizard to a named page, a hook
// records every question the window asks, and the process environment is changed for the test and
// put back afterwards.
class PublishTargets : public WindowTest {
protected:
    void prepareAppDir() override { dir.write("Templates/Page.tem", kTemplate); }

    void SetUp() override {
        // The helper's caches and known hosts in the test's own folders, and no AWS credentials of the machine's.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY",
                                 "AWS_PROFILE", "AWS_SHARED_CREDENTIALS_FILE"}) {
            // An unset variable is kept as nullopt rather than an empty string, so TearDown can
            // tell "was absent" from "was empty".
            const char* value = std::getenv(name);
            m_saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (dir.path() / "cache").c_str(), 1);
        ::setenv("AWS_SHARED_CREDENTIALS_FILE", (dir.path() / "no-credentials").c_str(), 1);
        // The window is made only after the environment is set, so the helper it starts inherits
        // the test's folders and the empty credentials file.
        WindowTest::SetUp();
        window->setPublishProgram(OPTILOOM_CLI_PATH);
        // Every question is noted and answered with its last button; with three buttons the hook
        // returns 2.
        MessageBox::setAnswerHook([this](const QString& text, const QStringList& buttons) {
            questions.push_back(text);
            return static_cast<int>(buttons.size()) - 1;
        });
        // Starts the wizard and types the title.
        click("btnStart");
        QTest::keyClicks(find<QLineEdit>("edtTitle"), QStringLiteral("Launch"));
        // Four presses of Next, for pages 1 to 4, reach the page that holds the file name field.
        for (int page = 1; page < 5; ++page) {
            click("btnNext");
        }
        find<QLineEdit>("edtFilename")->setText(QStringLiteral("index.htm"));
    }

    // The hook is cleared before the window goes, and the environment is restored last, in the
    // reverse of SetUp's order.
    void TearDown() override {
        MessageBox::setAnswerHook({});
        WindowTest::TearDown();
        // A variable that was absent is unset again rather than left set to an empty value.
        for (const auto& [name, value] : m_saved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

    // Publish opens the settings dialog, found by its object name among the window's children.
    QDialog* openSettings() {
        click("btnPublish");
        auto* dialog = window->findChild<QDialog*>(QStringLiteral("frmPublishSettings"));
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
    // EXPECT rather than ASSERT, so a missing widget is reported by name and the test goes on.
    template <class W> static W* in(QDialog* dialog, const char* name) {
        W* widget = dialog->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static void type(QDialog* dialog, const char* name, const std::string& text) {
        in<QLineEdit>(dialog, name)->setText(QString::fromStdString(text));
    }
    // The label whose buddy is the field. Its text keeps the '&' mnemonic, hence "Access &key
    // ID:". Returns an empty QString when no label points at the field.
    static QString labelOf(QDialog* dialog, const char* name) {
        auto* field = in<QWidget>(dialog, name);
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->buddy() == field) {
                return label->text();
            }
        }
        return {};
    }
    // A real mouse click, so the button's clicked signal fires as it would for a user.
    static void press(QDialog* dialog, const char* name) {
        QTest::mouseClick(in<QPushButton>(dialog, name), Qt::LeftButton);
    }
    // Waits until the window asks or says something after a publish.
    void waitForTheEnd(size_t questionsBefore, size_t messagesBefore) {
        // Returns on the first new question or message. A finished publish asks its confirmation
        // as a question, while a failure appears among the messages.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return questions.size() > questionsBefore || messages.size() > messagesBefore; }, 60000));
    }
    // The bytes the window writes for this page, the reference for what each server stored.
    std::string page() const { return PageFileFromFolder(dir.appDir(), window->readSettings()); }

    std::vector<QString> questions;

private:
    // Each changed variable's name with its value before SetUp.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// S3Server is a local Swift server with s3api, so the whole object storage path runs on this
// computer.
TEST_F(PublishTargets, objectStorage_ownFieldsTestedThenPublished_withItsPublicAddress) {
    S3Server server;
    server.createBucket("site");
    QDialog* dialog = openSettings();
    in<QComboBox>(dialog, "cbxPublishProtocol")->setCurrentIndex(kS3Target);
    // Choosing object storage hides the host, remote and key file fields and shows the storage
    // fields instead.
    EXPECT_FALSE(in<QLineEdit>(dialog, "edtPublishHost")->isVisible());
    EXPECT_FALSE(in<QLineEdit>(dialog, "edtPublishRemote")->isVisible());
    EXPECT_FALSE(in<QRadioButton>(dialog, "rbtPublishKeyFile")->isVisible());
    for (const char* name : {"edtPublishBucket", "edtPublishEndpoint", "edtPublishRegion", "edtPublishProfile"}) {
        EXPECT_TRUE(in<QLineEdit>(dialog, name)->isVisible()) << name;
    }
    EXPECT_EQ(labelOf(dialog, "edtPublishUser"), QStringLiteral("Access &key ID:"));
    EXPECT_EQ(labelOf(dialog, "edtPublishFolder"), QStringLiteral("&Prefix:"));
    EXPECT_TRUE(in<QRadioButton>(dialog, "rbtPublishPassword")->text().startsWith(QStringLiteral("Secret access key")));

    // What is wrong is said next to its field, in the window's words.
    type(dialog, "edtPublishEndpoint", "http://192.0.2.1:9000");
    // Three faults at once: an empty bucket, an unencrypted endpoint and a region with a space. OK
    // keeps the dialog open, names each fault next to its field, and puts the focus on the first
    // one, the bucket.
    type(dialog, "edtPublishRegion", "eu west");
    press(dialog, "btnPublishOk");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(in<QLabel>(dialog, "lblPublishBucketProblem")->text().contains(QStringLiteral("bucket's name")));
    EXPECT_TRUE(in<QLabel>(dialog, "lblPublishEndpointProblem")->text().contains(QStringLiteral("unencrypted")));
    EXPECT_TRUE(in<QLabel>(dialog, "lblPublishRegionProblem")->isVisible());
    EXPECT_EQ(dialog->focusWidget(), in<QWidget>(dialog, "edtPublishBucket"));

    type(dialog, "edtPublishBucket", "site");
    type(dialog, "edtPublishFolder", "offer");
    type(dialog, "edtPublishEndpoint", server.endpoint());
    // An empty region clears that problem.
    type(dialog, "edtPublishRegion", "");
    in<QCheckBox>(dialog, "chkPublishPathStyle")->setChecked(true);
    type(dialog, "edtPublishUser", S3Server::kKeyId);
    type(dialog, "edtPublishAddress", "https://cdn.example.test/offer/");
    type(dialog, "edtPublishPassword", S3Server::kSecret);
    press(dialog, "btnPublishTest");
    auto* result = in<QLabel>(dialog, "lblPublishTestResult");
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->text().startsWith(QStringLiteral("Connected to")); }, 60000))
        << result->text().toStdString();
    EXPECT_TRUE(result->text().contains(QStringLiteral("a test file was stored there and removed")));
    // The connection test stores a file and removes it again, so the bucket stays empty
    // afterwards.
    EXPECT_TRUE(server.keys("site").empty());

    // The counts are taken before OK, so only what this publish asks or says ends the wait.
    const size_t asked = questions.size();
    const size_t said = messages.size();
    press(dialog, "btnPublishOk");
    waitForTheEnd(asked, said);
    ASSERT_FALSE(questions.empty()) << (messages.empty() ? "" : messages.back().text.toStdString());
    EXPECT_TRUE(questions.back().contains(QStringLiteral("https://cdn.example.test/offer/index.htm")))
        << questions.back().toStdString();
    // The object's key is the prefix "offer", a slash, and the file name.
    const S3Server::Object stored = server.object("site", "offer/index.htm");
    EXPECT_EQ(stored.body, page());
    EXPECT_EQ(stored.contentType, "text/html");
    const std::string saved = dir.read("publish.ini");
    for (const char* part : {"Protocol=s3", "Host=site", "PathStyle=1", "User=test:tester"}) {
        EXPECT_NE(saved.find(part), std::string::npos) << saved;
    }
    // The secret access key is used for the run but never written to publish.ini.
    EXPECT_EQ(saved.find(S3Server::kSecret), std::string::npos) << saved;
    EXPECT_EQ(find<QLabel>("lblPublishDestination")->text(),
              QStringLiteral("https://cdn.example.test/offer/index.htm"));
}

// The bare repository already has a gh-pages branch that holds a CNAME file. The publish must add
// the page beside it, not replace the branch.
TEST_F(PublishTargets, gitRepository_publishedIntoTheBranchsFolder_keepingItsCname) {
    GitRepositories repositories;
    const fs::path repository =
        repositories.makeWithBranch("site.git", "gh-pages", {{"CNAME", "offer.example.test\n"}});
    QDialog* dialog = openSettings();
    in<QComboBox>(dialog, "cbxPublishProtocol")->setCurrentIndex(kGitTarget);
    EXPECT_FALSE(in<QLineEdit>(dialog, "edtPublishUser")->isVisible());
    EXPECT_FALSE(in<QLineEdit>(dialog, "edtPublishBucket")->isVisible());
    EXPECT_EQ(labelOf(dialog, "edtPublishFolder"), QStringLiteral("&Folder in the branch:"));
    // An address of the git program's own kind is not one Optiloom publishes to: it says which to type.
    type(dialog, "edtPublishRemote", "https://github.com/me/site.git");
    // A git+https remote asks for an access token, and only a git+ssh remote offers a key file.
    EXPECT_TRUE(in<QRadioButton>(dialog, "rbtPublishPassword")->text().startsWith(QStringLiteral("Access token")));
    EXPECT_FALSE(in<QRadioButton>(dialog, "rbtPublishKeyFile")->isVisible());
    press(dialog, "btnPublishOk");
    EXPECT_TRUE(in<QLabel>(dialog, "lblPublishRemoteProblem")->isVisible());
    EXPECT_TRUE(in<QLabel>(dialog, "lblPublishRemoteProblem")->text().contains(QStringLiteral("git+")))
        << in<QLabel>(dialog, "lblPublishRemoteProblem")->text().toStdString();
    type(dialog, "edtPublishRemote", "git+ssh://git@codeberg.org/me/pages.git");
    EXPECT_TRUE(in<QRadioButton>(dialog, "rbtPublishKeyFile")->isVisible());

    // A repository on this computer needs no login.
    type(dialog, "edtPublishRemote", "git+file://" + repository.string());
    // With a git+file remote neither a password nor a key is offered.
    EXPECT_FALSE(in<QRadioButton>(dialog, "rbtPublishPassword")->isVisible());
    type(dialog, "edtPublishFolder", "launch");
    type(dialog, "edtPublishAddress", "https://offer.example.test/launch/");
    press(dialog, "btnPublishTest");
    auto* result = in<QLabel>(dialog, "lblPublishTestResult");
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->text().startsWith(QStringLiteral("Connected to")); }, 60000))
        << result->text().toStdString();
    EXPECT_TRUE(result->text().contains(QStringLiteral("the branch gh-pages is there")))
        << result->text().toStdString();

    const size_t asked = questions.size();
    const size_t said = messages.size();
    press(dialog, "btnPublishOk");
    waitForTheEnd(asked, said);
    ASSERT_FALSE(questions.empty()) << (messages.empty() ? "" : messages.back().text.toStdString());
    EXPECT_TRUE(questions.back().contains(QStringLiteral("https://offer.example.test/launch/index.htm")));
    // CNAME is still in the branch, next to the page in the chosen folder.
    EXPECT_EQ(GitOut({"--git-dir", repository.string(), "ls-tree", "-r", "--name-only", "gh-pages"}),
              "CNAME\nlaunch/index.htm\n");
    EXPECT_EQ(GitOut({"--git-dir", repository.string(), "show", "gh-pages:launch/index.htm"}), page());
    const PublishSettings saved = LoadPublishSettings(dir.path() / "publish.ini");
    // The protocol is read from the git+file remote, not chosen separately.
    EXPECT_EQ(saved.protocol, PublishProtocol::GitFile);
    EXPECT_EQ(saved.folder, "launch");
    EXPECT_TRUE(errors.empty());
}

} // namespace
} // namespace optiloom::test

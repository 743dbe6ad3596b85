// Publish through the real window: the button and the destination line, the settings dialog, and publishing to a
// real sshd on 127.0.0.1 through the publishing helper, with the progress dialog, the trust question, the
// confirmation and a failure.
#include "compose/page_output.h"
#include "publish/publish_settings.h"
#include "publish/test_servers.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace optiloom::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTemplate = "<html>\n<title>%%TITLE%%</title>\n<h1>%%HEADLINE%%</h1>\n</html>";

class PublishTest : public WindowTest {
protected:
    static void SetUpTestSuite() { s_ssh = new SshServer(); }
    static void TearDownTestSuite() {
        delete s_ssh;
        s_ssh = nullptr;
    }

    void prepareAppDir() override { dir.write("Templates/Page.tem", kTemplate); }

    void SetUp() override {
        WindowTest::SetUp();
        ClearFolder(s_ssh->site());
        window->setPublishProgram(OPTILOOM_CLI_PATH);
        MessageBox::setAnswerHook([this](const QString& text, const QStringList& buttons) {
            questions.push_back(text);
            return answers.empty() ? static_cast<int>(buttons.size()) - 1 : takeAnswer();
        });
        click("btnStart");
        QTest::keyClicks(find<QLineEdit>("edtTitle"), QStringLiteral("Live"));
        for (int page = 1; page < 5; ++page) {
            click("btnNext");
        }
        find<QLineEdit>("edtFilename")->setText(QStringLiteral("index.htm"));
    }

    void TearDown() override {
        MessageBox::setAnswerHook({});
        WindowTest::TearDown();
    }

    int takeAnswer() {
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }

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

    void trustServer() const { WriteText(dir.path() / "known_hosts", s_ssh->knownHostsLine()); }

    // Publishes and waits until the window says how it went.
    void publishAndWait() {
        const size_t before = messages.size();
        click("btnPublish");
        ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() > before; }, 60000));
    }

    std::vector<int> answers;
    std::vector<QString> questions;
    static SshServer* s_ssh;
};

SshServer* PublishTest::s_ssh = nullptr;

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
    EXPECT_EQ(line->pos(), QPoint(39, 160));
    EXPECT_EQ(line->text(), QStringLiteral("No web host set up yet"));
}

TEST_F(PublishTest, firstPress_opensTheSettings_savedAndReadBack_withoutThePassword) {
    click("btnPublish");
    auto* dialog = window->findChild<QDialog*>(QStringLiteral("frmPublishSettings"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible(); }));
    const auto field = [dialog](const char* name) { return dialog->findChild<QLineEdit*>(QString::fromLatin1(name)); };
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
    EXPECT_NE(saved.find("Protocol=ftps"), std::string::npos) << saved;
    EXPECT_NE(saved.find("User=shop@example.com"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("never-in-a-file"), std::string::npos) << saved;
    const QString address = QStringLiteral("ftps://shop%40example.com@ftp.example.com/htdocs/offer/");
    EXPECT_EQ(find<QLabel>("lblPublishDestination")->text(), address);

    openWindow();
    EXPECT_EQ(find<QLabel>("lblPublishDestination")->text(), address);
    const PublishSettings readBack = LoadPublishSettings(dir.path() / "publish.ini");
    EXPECT_EQ(readBack.folder, "htdocs/offer");
    EXPECT_EQ(readBack.publicAddress, "https://example.com/offer/");
}

TEST_F(PublishTest, publish_sendsThePageFinishWouldWrite_andOffersItsPublicAddress) {
    trustServer();
    SavePublishSettings(dir.path() / "publish.ini", sshSettings(s_ssh->site().string()));
    answers = {0};
    click("btnPublish");
    auto* progress = window->findChild<QDialog*>(QStringLiteral("dlgPublish"));
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_TRUE(progress->findChild<QLabel*>(QStringLiteral("lblPublishTarget"))
                    ->text()
                    .endsWith(QStringLiteral("/index.htm")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !questions.empty(); }, 60000));
    EXPECT_EQ(window->findChild<QDialog*>(QStringLiteral("dlgPublish")), nullptr);

    EXPECT_TRUE(questions.back().contains(QStringLiteral("https://example.com/offer/index.htm")));
    ASSERT_FALSE(launcher.opened.empty());
    EXPECT_EQ(launcher.opened.back().second, "https://example.com/offer/index.htm");
    EXPECT_EQ(ReadText(s_ssh->site() / "index.htm"), PageFileFromFolder(dir.appDir(), window->readSettings()));
    EXPECT_NE(ReadText(s_ssh->site() / "index.htm").find("<title>Live</title>"), std::string::npos);
    // Neither Output nor any temporary file.
    EXPECT_FALSE(fs::exists(dir.path() / "Output"));
    EXPECT_EQ(FolderEntries(s_ssh->site()), std::vector<std::string>{"index.htm"});
    EXPECT_TRUE(errors.empty());
}

TEST_F(PublishTest, unknownServer_isPublishedToOnlyOnceItsFingerprintIsTrusted) {
    SavePublishSettings(dir.path() / "publish.ini", sshSettings(s_ssh->site().string()));
    answers = {1};
    publishAndWait();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].contains(QString::fromStdString(s_ssh->fingerprint()))) << questions[0].toStdString();
    EXPECT_FALSE(fs::exists(s_ssh->site() / "index.htm"));

    answers = {0, 1};
    publishAndWait();
    ASSERT_TRUE(QTest::qWaitFor([&] { return questions.size() == 3; }, 60000));
    EXPECT_TRUE(fs::exists(s_ssh->site() / "index.htm"));
    EXPECT_NE(ReadText(dir.path() / "known_hosts").find("[127.0.0.1]:"), std::string::npos);
}

TEST_F(PublishTest, testConnection_asksToTrustAnUnknownServer_thenListsTheFolder) {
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
    answers = {0};
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnPublishTest")), Qt::LeftButton);
    auto* result = dialog->findChild<QLabel*>(QStringLiteral("lblPublishTestResult"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->text().startsWith(QStringLiteral("Connected to")); }, 60000))
        << result->text().toStdString();
    EXPECT_TRUE(result->text().contains(QStringLiteral("old.htm")));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].contains(QString::fromStdString(s_ssh->fingerprint())));
    EXPECT_NE(ReadText(dir.path() / "known_hosts").find("[127.0.0.1]:"), std::string::npos);
    // Testing saves nothing; the dialog is still open.
    EXPECT_FALSE(fs::exists(dir.path() / "publish.ini"));
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(PublishTest, missingFolder_isReportedInPlainWords) {
    trustServer();
    SavePublishSettings(dir.path() / "publish.ini", sshSettings((s_ssh->site() / "nope").string()));
    publishAndWait();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().kind, MessageBox::Kind::Error);
    EXPECT_TRUE(messages.back().text.contains(QStringLiteral("does not exist"))) << messages.back().text.toStdString();
    EXPECT_TRUE(FolderEntries(s_ssh->site()).empty());
}

} // namespace
} // namespace optiloom::test

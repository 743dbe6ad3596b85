// Preview through the real window: the page Finish would write reaches a fake browser as a 127.0.0.1 address.
#include "compose/page_output.h"
#include "support/http_client.h"
#include "window_fixture.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <poll.h>

#include <filesystem>
#include <string>
#include <vector>

namespace optiloom::test {
namespace {

namespace fs = std::filesystem;

// The template separates lines with \n, but the page that is written separates them with \r\n, as
// the Finish comparison below expects.
constexpr const char* kTemplate = "<html>\n<title>%%TITLE%%</title>\n<h1>%%HEADLINE%%</h1>\n%%AUTORESPONDER%%\n</html>";

// Fixture that fills in a title, a headline and a form, then walks to the last page. Each test
// there uses Preview and Finish.
class PreviewTest : public WindowTest {
protected:
    void prepareAppDir() override { dir.write("Templates/Page.tem", kTemplate); }

    void SetUp() override {
        WindowTest::SetUp();
        click("btnStart");
        // The title box exists only after Start has built the steps, so it is filled after that
        // click.
        QTest::keyClicks(find<QLineEdit>("edtTitle"), QStringLiteral("Offer"));
        TPageSettings s = window->readSettings();
        s.memHeadline = "Get it\r\ntoday";
        s.memAutoresponder = "<form action=\"https://example.com/s\" method=\"post\"></form>";
        window->applySettings(s);
        for (int page = 1; page < TfrmMain::kLastPage; ++page) {
            click("btnNext");
        }
        ASSERT_EQ(window->pageIndex(), TfrmMain::kLastPage);
        // The clipboard is given known text so a test can tell whether Preview wrote to it.
        QGuiApplication::clipboard()->setText(QStringLiteral("held before"));
    }

    // The one address the last preview opened, fetched as the browser would.
    std::string previewedPage() {
        // The helper returns a value, so it cannot use ASSERT; it reports the failure and returns
        // an empty page instead.
        EXPECT_FALSE(launcher.browserRequests.empty());
        if (launcher.browserRequests.empty()) {
            return {};
        }
        const std::string& address = launcher.browserRequests.back();
        // The preview is served on the loopback address with a port; no fixed port is assumed.
        EXPECT_TRUE(address.starts_with("http://127.0.0.1:")) << address;
        const HttpReply reply = HttpGet(address);
        EXPECT_EQ(reply.status, 200);
        return reply.body;
    }
};

TEST_F(PreviewTest, previewButton_standsBesideFinishInItsLook) {
    auto* preview = find<QPushButton>("btnPreview");
    auto* finish = find<QPushButton>("btnFinish");
    EXPECT_EQ(preview->text(), QStringLiteral("Preview"));
    // The button's position and size on the last page are checked exactly.
    EXPECT_EQ(preview->geometry(), QRect(144, 127, 97, 25));
    EXPECT_EQ(preview->parentWidget(), finish->parentWidget());
    EXPECT_EQ(preview->cursor().shape(), finish->cursor().shape());
    EXPECT_EQ(preview->font(), finish->font());
    EXPECT_EQ(preview->palette(), finish->palette());
    EXPECT_TRUE(preview->isVisible());
}

TEST_F(PreviewTest, preview_showsThePageFinishWouldWrite_inEitherOutputMode) {
    // Preview is run in clipboard mode, yet it must show the same page that Finish later writes to
    // a file in save mode.
    find<QRadioButton>("rbtClipboard")->setChecked(true);
    click("btnPreview");
    const std::string previewed = previewedPage();
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(errors.empty());
    // Neither Output nor the clipboard is touched.
    EXPECT_FALSE(fs::exists(dir.path() / "Output"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("held before"));
    ASSERT_EQ(launcher.browserRequests.size(), 1u);

    find<QRadioButton>("rbtSaveWeb")->setChecked(true);
    find<QLineEdit>("edtFilename")->setText(QStringLiteral("page.htm"));
    click("btnFinish");
    // The page sent to the browser must match the written file byte for byte.
    EXPECT_EQ(previewed, dir.read("Output/page.htm"));
    EXPECT_NE(previewed.find("<title>Offer</title>\r\n<h1>Get it\r\ntoday</h1>"), std::string::npos) << previewed;
}

// A second template, with a picture slot.
class PicturePreviewTest : public PreviewTest {
protected:
    void prepareAppDir() override {
        PreviewTest::prepareAppDir();
        // A second template is added beside Page, so choosing it is a real change.
        dir.write("Templates/Pictured.tem", "<html><title>%%TITLE%%</title>%%PICTURE width=\"320\" height=\"420\"%%"
                                            "%%AUTORESPONDER%%</html>");
    }
};

TEST_F(PicturePreviewTest, preview_showsThePageWithItsPicture) {
    TPageSettings s = window->readSettings();
    s.cbxTemplates = "Pictured";
    s.edtPicture = std::string(OPTILOOM_TEST_DATA_DIR) + "/jpeg_valid_red_8x8.jpg";
    s.edtPictureAlt = "Red";
    window->applySettings(s);
    ASSERT_EQ(window->readSettings().cbxTemplates, "Pictured");
    click("btnPreview");
    const std::string previewed = previewedPage();
    // The picture's file name starts with cover- and has a suffix that is not fixed, so it is read
    // from the src attribute.
    const std::size_t src = previewed.find("<img src=\"squeeze-files/cover-");
    ASSERT_NE(src, std::string::npos) << previewed;
    // The search for a quote starts at src and finds the one that opens the attribute; the name
    // runs up to the next quote.
    const std::size_t start = previewed.find('"', src) + 1;
    const std::string picture = previewed.substr(start, previewed.find('"', start) - start);
    const std::string& address = launcher.browserRequests.back();
    // The picture's relative path is joined to the page's folder address, where the preview also
    // serves the files beside the page.
    const HttpReply reply = HttpGet(address.substr(0, address.rfind('/') + 1) + picture);
    EXPECT_EQ(reply.status, 200) << picture;
    // A WebP file begins with the RIFF signature.
    EXPECT_TRUE(reply.body.starts_with("RIFF")) << "a WebP file";
    EXPECT_NE(reply.headers.find("Content-Type: image/webp"), std::string::npos) << reply.headers;
    EXPECT_TRUE(errors.empty());
}

TEST_F(PreviewTest, preview_servesTheThankYouPageAndItsDownloadBesideThePage) {
    dir.write("guide.pdf", "%PDF-1.4\n% the guide\n%%EOF\n");
    TPageSettings s = window->readSettings();
    s.memThanksHeadline = "Your guide is here";
    s.edtDownload = (dir.path() / "guide.pdf").string();
    window->applySettings(s);
    click("btnPreview");
    ASSERT_FALSE(previewedPage().empty());
    const std::string& address = launcher.browserRequests.back();
    // Everything up to and including the last slash, so sibling files can be requested under the
    // same folder.
    const std::string folder = address.substr(0, address.rfind('/') + 1);
    const HttpReply thanks = HttpGet(folder + "squeeze-thanks.htm");
    ASSERT_EQ(thanks.status, 200);
    EXPECT_NE(thanks.body.find("Your guide is here"), std::string::npos) << thanks.body;
    const std::size_t href = thanks.body.find("href=\"squeeze-files/");
    ASSERT_NE(href, std::string::npos) << thanks.body;
    const std::size_t start = thanks.body.find('"', href) + 1;
    const HttpReply download = HttpGet(folder + thanks.body.substr(start, thanks.body.find('"', start) - start));
    EXPECT_EQ(download.status, 200);
    // The download is served unchanged, identical to the file on disk.
    EXPECT_EQ(download.body, dir.read("guide.pdf"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(PreviewTest, phoneView_opensTheViewAtThreeWidthsServedWithThePage) {
    auto* phone = find<QPushButton>("btnPhoneView");
    EXPECT_EQ(phone->text(), QStringLiteral("Phone view"));
    EXPECT_TRUE(phone->isVisible());
    click("btnPhoneView");
    ASSERT_EQ(launcher.browserRequests.size(), 1u);
    const std::string view = launcher.browserRequests.back();
    // Phone view opens a devices page; that page mentions width 390 and the address preview.html,
    // which is served from the same folder.
    EXPECT_TRUE(view.ends_with("/devices.html")) << view;
    const std::string shown = previewedPage();
    EXPECT_NE(shown.find("390"), std::string::npos) << shown;
    EXPECT_NE(shown.find("preview.html"), std::string::npos) << shown;
    const HttpReply page = HttpGet(view.substr(0, view.rfind('/') + 1) + "preview.html");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("<title>Offer</title>"), std::string::npos) << page.body;
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(PreviewTest, saveModeWithABlankFileName_stillPreviews) {
    // The file name matters only to Finish: Preview neither checks it nor creates Output.
    find<QRadioButton>("rbtSaveWeb")->setChecked(true);
    find<QLineEdit>("edtFilename")->clear();
    click("btnPreview");
    EXPECT_NE(previewedPage().find("<title>Offer</title>"), std::string::npos);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(fs::exists(dir.path() / "Output"));
}

TEST_F(PreviewTest, previewAgainAfterAChange_showsTheNewPage) {
    click("btnPreview");
    const std::string first = previewedPage();
    const std::string firstAddress = launcher.browserRequests.back();
    // A change in an input between the two previews; the title is then changed through the
    // settings.
    QTest::keyClicks(find<QLineEdit>("edtFilename"), QStringLiteral("x"));
    TPageSettings s = window->readSettings();
    s.edtTitle = "Second offer";
    window->applySettings(s);
    click("btnPreview");
    const std::string second = previewedPage();
    ASSERT_EQ(launcher.browserRequests.size(), 2u);
    EXPECT_NE(launcher.browserRequests[1], firstAddress);
    EXPECT_NE(second.find("<title>Second offer</title>"), std::string::npos) << second;
    EXPECT_NE(first, second);
    // Each preview gets a new address, and the previous address then answers 404.
    EXPECT_EQ(HttpGet(firstAddress).status, 404) << "the old preview is no longer served";
}

TEST_F(PreviewTest, noBrowser_saysSoInAnInformationMessage) {
    // Starting the browser fails, but its address is still recorded in browserRequests.
    launcher.hasBrowser = false;
    click("btnPreview");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, MessageBox::Kind::Information);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("No web browser could be started")))
        << messages[0].text.toStdString();
    // The address is in the message, and serves the page for a browser opened by hand.
    ASSERT_EQ(launcher.browserRequests.size(), 1u);
    EXPECT_TRUE(messages[0].text.endsWith(QString::fromStdString(launcher.browserRequests[0])));
    EXPECT_EQ(HttpGet(launcher.browserRequests[0]).status, 200);
    EXPECT_TRUE(errors.empty());
}

// The real box: the address in a field, Copy puts it on the clipboard, Enter closes.
TEST_F(PreviewTest, noBrowser_theAddressBoxCopiesTheAddress) {
    launcher.hasBrowser = false;
    // The test hook is replaced with an empty one, so the real message box is shown.
    MessageBox::setTestHook({});
    QString shown;
    QString copied;
    // click blocks inside the box's modal loop; a zero timer runs inside that loop, once the box
    // is open.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A failing ASSERT here returns only from the lambda.
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->objectName(), QStringLiteral("dlgAddress"));
        shown = box->findChild<QLineEdit*>(QStringLiteral("edtAddress"))->text();
        box->findChild<QPushButton*>(QStringLiteral("btnAddressCopy"))->click();
        copied = QGuiApplication::clipboard()->text();
        EXPECT_TRUE(box->isVisible()) << "Copy closed the box";
        EXPECT_TRUE(box->findChild<QPushButton*>(QStringLiteral("btnAddressClose"))->isDefault());
        // Return in the address box triggers the default Close button, which ends the modal loop
        // and lets click return.
        QTest::keyClick(box->findChild<QLineEdit*>(QStringLiteral("edtAddress")), Qt::Key_Return);
    });
    click("btnPreview");
    ASSERT_EQ(launcher.browserRequests.size(), 1u);
    EXPECT_EQ(shown, QString::fromStdString(launcher.browserRequests[0]));
    EXPECT_EQ(copied, shown);
    // No modal box may stay open after Return.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(errors.empty());
}

// A browser that starts but never fetches the page (one that died at once): the address is offered after a while;
// a fetched preview is left alone.
TEST_F(PreviewTest, aBrowserThatNeverFetchesThePage_getsTheAddressOffered) {
    click("btnPreview");
    ASSERT_EQ(launcher.browserRequests.size(), 1u);
    auto* watch = window->findChild<QTimer*>(QStringLiteral("tmrPreviewFetch"));
    ASSERT_NE(watch, nullptr);
    // After a preview, a timer waits for the browser to fetch the page.
    ASSERT_TRUE(watch->isActive());
    EXPECT_TRUE(messages.empty());
    // start(0) restarts the timer with no delay, so its timeout comes without a real wait.
    watch->start(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }));
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Your browser has not shown the preview")));
    EXPECT_TRUE(messages[0].text.endsWith(QString::fromStdString(launcher.browserRequests[0])));

    messages.clear();
    click("btnPreview");
    ASSERT_EQ(launcher.browserRequests.size(), 2u);
    // Fetching the second preview counts as the browser having shown it, so the timer's timeout
    // must stay silent.
    EXPECT_EQ(HttpGet(launcher.browserRequests[1]).status, 200);
    watch->start(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watch->isActive(); }));
    // Delivers any message that the timeout might have queued before checking that none came.
    QApplication::processEvents();
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(PreviewTest, missingTemplate_opensNothingAndSaysWhy) {
    // The template is removed after the window has listed it, so Preview finds the chosen template
    // missing.
    fs::remove(dir.path() / "Templates" / "Page.tem");
    click("btnPreview");
    EXPECT_TRUE(launcher.browserRequests.empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, MessageBox::Kind::Information);
    // The message says why nothing opened, naming the template.
    EXPECT_EQ(messages[0].text, QString::fromStdString(EmptyPreviewMessage("Page")));
}

TEST_F(PreviewTest, closingTheWindow_closesAConnectionThatNeverEndsItsRequest) {
    click("btnPreview");
    ASSERT_EQ(launcher.browserRequests.size(), 1u);
    const LocalAddress local = ParseLocalAddress(launcher.browserRequests[0]);
    const int client = ConnectTo("127.0.0.1", local.port);
    ASSERT_GE(client, 0);
    ::send(client, "GET ", 4, MSG_NOSIGNAL);
    // Destroying the window must stop the server even while that connection is held open.
    window.reset();
    // The server stops off the window's thread; the client then sees its connection end.
    pollfd watched{client, POLLIN, 0};
    // Waits up to ten seconds for the socket to become readable, which here means the server
    // closed the connection.
    EXPECT_EQ(::poll(&watched, 1, 10000), 1) << "the connection stayed open";
    char byte = 0;
    // recv returns 0 for an orderly close or -1 for a reset; both mean the connection ended.
    EXPECT_LE(::recv(client, &byte, 1, MSG_DONTWAIT), 0);
    ::close(client);
}

} // namespace
} // namespace optiloom::test

// Files brought from Windows through the real window: a Windows-1252 settings.dat, a template whose file name is
// not UTF-8 and a Windows-1252 branding caption, next to the bundled UTF-8 templates.
#include "branding_fixture.h"
#include "link_label.h"
#include "memo.h"
#include "settings/settings_fields.h"
#include "support/settings_text.h"
#include "utils/file_io.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <filesystem>
#include <map>
#include <string>

namespace optiloom::test {
namespace {

namespace fs = std::filesystem;

// kCafe1252 is the title and branding caption as Windows-1252 bytes, and kCafe is the text the
// window must show for them: edtTitle and the window title are both compared against kCafe.
const std::string kCafe1252 = "Caf\xE9 \x96 50% off";
const QString kCafe = QString::fromUtf8("Caf\xC3\xA9 \xE2\x80\x93 50% off");
// The template name and file names in Windows-1252, as a byte-for-byte copy from Windows keeps them.
const std::string kTemplateName1252 = "Caf\xE9";

// These are the entries of the Windows-1252 settings.dat the tests start from, keyed by field
// name. The saving tests compare the file with SettingsFileText of this map or of an edited copy,
// so changing an entry here changes both what is loaded and what a save must write back. Bullet1
// keeps a CRLF break, which the memo shows as a plain newline.
std::map<std::string_view, std::string> windowsValues() {
    return {{"Title", kCafe1252},
            {"Headline", "Gr\xFC\xDF"
                         "e"},
            {"Bullet1", "\x93Quoted\x94\r\nand \x80 5"},
            {"Autoresponder", "<form>\xA9</form>"},
            {"Filename", "caf\xE9.htm"},
            {"Template", kTemplateName1252}};
}

// Reads the bundled template and test picture as raw bytes, so they land in the app folder
// unchanged.
std::string readFile(const fs::path& path) {
    return ReadFileBytes(path);
}

// Every test relies on these files being in the app folder when the window reads it. The combo
// test finds the template and the caption test finds the caption without any Load.
class EncodingTest : public BrandedWindowTest {
protected:
    void prepareAppDir() override {
        // A copy of the bundled UTF-8 Minimal template sits beside the Windows-1252 one. The tests
        // expect the Windows-1252 template at combo index 0 and Minimal at index 1.
        dir.write("Templates/Minimal.tem", readFile(fs::path(OPTILOOM_TEMPLATES_DIR) / "Minimal.tem"));
        // An undeclared Windows-1252 template with a text of its own, and its preview, both named in Windows-1252.
        dir.write("Templates/" + kTemplateName1252 + ".tem", "<title>%%TITLE%%</title>\n<p>\xA9 %%BULLET1%%</p>\n");
        // The preview shares the template's Windows-1252 base name. Its 8x8 size is what the
        // preview label must show once that template is picked.
        dir.write("Templates/" + kTemplateName1252 + ".jpg",
                  readFile(fs::path(OPTILOOM_TEST_DATA_DIR) / "jpeg_valid_red_8x8.jpg"));
        dir.write("settings.dat", SettingsFileText(windowsValues()));
        // The caption and link name are Windows-1252 bytes as well, so the window title and link
        // label check how branding text is decoded.
        writeBranding({"[Settings]", "AppName=Caf\xE9 \x96 50% off", "Link1URL=http://example.com/",
                       "Link1Name=\x93"
                       "Caf\xE9\x94"});
    }

    void load() {
        // Inputs set since the last load are replaced: the question about them is answered Load.
        MessageBox::setAnswerHook([](const QString&, const QStringList&) { return 0; });
        click("btnLoad");
        // The hook is reset right after the click, so it cannot answer questions raised by later
        // steps.
        MessageBox::setAnswerHook({});
        // errors[0] is read only when the assertion fails, that is, when the list is not empty.
        ASSERT_TRUE(errors.empty()) << errors[0].text().toStdString();
        // Clearing messages lets a test count only its own messages. The bundled-template test
        // expects exactly one after Finish.
        messages.clear();
    }

    void save() {
        click("btnSave");
        ASSERT_TRUE(errors.empty()) << errors[0].text().toStdString();
        messages.clear();
    }

    // Picks the template by combo index, then clicks Next until page 5 and Finish. The loop needs
    // Next to reach page 5 from whatever page is current.
    void finishWith(int templateIndex) {
        pickTemplate(templateIndex);
        while (window->pageIndex() != 5) {
            click("btnNext");
        }
        click("btnFinish");
        ASSERT_TRUE(errors.empty()) << errors[0].text().toStdString();
    }
};

// Loading decodes each entry for display. Saving with no edits must write exactly the bytes that
// were loaded, still Windows-1252 and with the CRLF in Bullet1.
TEST_F(EncodingTest, aWindows1252SettingsFileShowsItsTextsAndSavesBackTheSameBytes) {
    load();
    EXPECT_EQ(find<QLineEdit>("edtTitle")->text(), kCafe);
    EXPECT_EQ(find<Memo>("memHeadline")->toPlainText(), QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                                                                          "e"));
    EXPECT_EQ(find<Memo>("memBullet1")->toPlainText(),
              QString::fromUtf8("\xE2\x80\x9CQuoted\xE2\x80\x9D\nand \xE2\x82\xAC 5"));
    EXPECT_EQ(find<QLineEdit>("edtFilename")->text(), QString::fromUtf8("caf\xC3\xA9.htm"));
    save();
    EXPECT_EQ(dir.read("settings.dat"), SettingsFileText(windowsValues()));
}

// The new headline fits Windows-1252, so the file stays Windows-1252. Headline becomes the typed
// text in those bytes, and every other entry keeps its loaded bytes.
TEST_F(EncodingTest, editingTheHeadlineOnlyKeepsEveryOtherEntrysBytes) {
    load();
    click("btnStart");
    click("btnNext");
    auto* headline = find<Memo>("memHeadline");
    headline->selectAll();
    QTest::keyClicks(headline, QStringLiteral("Neu "));
    // The character is passed as the key event's text, which is what the memo inserts.
    QTest::sendKeyEvent(QTest::Click, headline, Qt::Key_Eacute, QString::fromUtf8("\xC3\xA9"), Qt::NoModifier);
    ASSERT_EQ(headline->toPlainText(), QString::fromUtf8("Neu \xC3\xA9"));
    save();
    std::map<std::string_view, std::string> expected = windowsValues();
    expected["Headline"] = "Neu \xE9";
    EXPECT_EQ(dir.read("settings.dat"), SettingsFileText(expected));
}

// An emoji has no Windows-1252 form, so the whole file is saved as UTF-8. Every entry is
// re-encoded, not only Title: the template name, the filename and Bullet1 with its CRLF all
// change.
TEST_F(EncodingTest, aTextWindows1252CannotHoldMakesTheSaveUtf8) {
    load();
    find<QLineEdit>("edtTitle")->setText(QString::fromUtf8("Smile \xF0\x9F\x98\x80"));
    save();
    const std::string saved = dir.read("settings.dat");
    EXPECT_EQ(saved, SettingsFileText({{"Title", "Smile \xF0\x9F\x98\x80"},
                                       {"Headline", "Gr\xC3\xBC\xC3\x9F"
                                                    "e"},
                                       {"Bullet1", "\xE2\x80\x9CQuoted\xE2\x80\x9D\r\nand \xE2\x82\xAC 5"},
                                       {"Autoresponder", "<form>\xC2\xA9</form>"},
                                       {"Filename", "caf\xC3\xA9.htm"},
                                       {"Template", "Caf\xC3\xA9"}}));
    // Loaded again, the file shows the same texts.
    window->applySettings(TPageSettings{});
    // After the reset, only the file can supply these texts, so they show that the UTF-8 file is
    // read back as UTF-8.
    load();
    EXPECT_EQ(find<QLineEdit>("edtTitle")->text(), QString::fromUtf8("Smile \xF0\x9F\x98\x80"));
    EXPECT_EQ(find<QLineEdit>("edtFilename")->text(), QString::fromUtf8("caf\xC3\xA9.htm"));
}

// Minimal is UTF-8, so the texts go into the page as UTF-8. The page is written under Output with
// the Filename entry as a UTF-8 name.
TEST_F(EncodingTest, finishWithABundledTemplatePutsTheTextsInAsUtf8UnderAUtf8FileName) {
    load();
    ASSERT_EQ(find<QComboBox>("cbxTemplates")->itemText(1), QStringLiteral("Minimal"));
    finishWith(1);
    const std::string page = dir.read(fs::path("Output") / "caf\xC3\xA9.htm");
    EXPECT_NE(page.find("<title>Caf\xC3\xA9 \xE2\x80\x93 50% off</title>"), std::string::npos);
    EXPECT_NE(page.find("\xE2\x80\x9CQuoted\xE2\x80\x9D\r\nand \xE2\x82\xAC 5"), std::string::npos);
    EXPECT_NE(page.find("<form>\xC2\xA9</form>"), std::string::npos);
    // The one message is the one Finish shows, and its text ends with the output path.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.endsWith(QString::fromUtf8("/Output/caf\xC3\xA9.htm")))
        << messages[0].text.toStdString();
}

// No Load comes before the first checks, because the combo lists the template as soon as the
// window starts. The combo shows the name decoded, while readSettings still returns the raw
// Windows-1252 name bytes.
TEST_F(EncodingTest, aTemplateWhoseFileNameIsNotUtf8IsShownDecodedAndStillPreviewsAndFinishes) {
    auto* templates = find<QComboBox>("cbxTemplates");
    ASSERT_EQ(templates->itemText(0), QString::fromUtf8("Caf\xC3\xA9"));
    pickTemplate(0);
    EXPECT_EQ(templates->currentText(), QString::fromUtf8("Caf\xC3\xA9"));
    auto* preview = find<QLabel>("Image1");
    EXPECT_TRUE(preview->isVisible());
    // An 8x8 preview proves the picture was found under its Windows-1252 file name.
    EXPECT_EQ(preview->pixmap().size(), QSize(8, 8));
    EXPECT_EQ(window->readSettings().cbxTemplates, kTemplateName1252);

    load();
    finishWith(0);
    // The template is Windows-1252, so the texts go in as Windows-1252 and the page is one encoding throughout.
    EXPECT_EQ(dir.read(fs::path("Output") / "caf\xC3\xA9.htm"),
              "<title>" + kCafe1252 + "</title>\r\n<p>\xA9 \x93Quoted\x94\r\nand \x80 5</p>\r\n");
}

// This uses the same Windows-1252 template, but Finish puts the page on the clipboard as text. The
// page is read in the template's encoding, so it arrives as the same characters the UTF-8
// expectations spell out.
TEST_F(EncodingTest, clipboardModeGivesThePageReadInItsTemplatesEncoding) {
    load();
    pickTemplate(0);
    while (window->pageIndex() != 5) {
        click("btnNext");
    }
    find<QRadioButton>("rbtClipboard")->click();
    click("btnFinish");
    ASSERT_TRUE(errors.empty()) << errors[0].text().toStdString();
    EXPECT_EQ(
        QGuiApplication::clipboard()->text(),
        QStringLiteral("<title>") + kCafe +
            QString::fromUtf8("</title>\r\n<p>\xC2\xA9 \xE2\x80\x9CQuoted\xE2\x80\x9D\r\nand \xE2\x82\xAC 5</p>\r\n"));
}

// The window title and link label decode the Windows-1252 branding file and need no Load.
TEST_F(EncodingTest, aWindows1252BrandingCaptionAndLinkNameShowRight) {
    EXPECT_EQ(window->windowTitle(), kCafe);
    EXPECT_EQ(find<LinkLabel>("lblLink1URL")->text(), QString::fromUtf8("\xE2\x80\x9C"
                                                                        "Caf\xC3\xA9\xE2\x80\x9D"));
}

} // namespace
} // namespace optiloom::test

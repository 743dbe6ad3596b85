// Step 6 in the real window: the thank-you page's inputs typed, chosen and removed, what Finish writes beside the
// page from them (or not, with the tick off), Save and Load, and a page check finding leading back to the step.
#include "memo.h"
#include "pages/thanks_step.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <filesystem>

namespace optiloom::test {
namespace {

namespace fs = std::filesystem;

// Index of the thank-you step among the wizard's pages.
constexpr int kThanksPage = 6;

class ThanksStepTest : public WindowTest {
protected:
    void prepareAppDir() override {
        // The template prints title, headline and autoresponder; guide.pdf is a small file to pick
        // as the download.
        dir.write(fs::path("Templates") / "Plain.tem",
                  "<html><head><title>%%TITLE%%</title></head><body><h1>%%HEADLINE%%</h1>%%AUTORESPONDER%%"
                  "</body></html>");
        dir.write("guide.pdf", "%PDF-1.4\n% the guide\n%%EOF\n");
    }

    void SetUp() override {
        // Each test starts on step 6 in an active window, and ASSERT stops it if the page was not
        // selected.
        WindowTest::SetUp();
        activate();
        window->selectPage(kThanksPage);
        ASSERT_EQ(window->pageIndex(), kThanksPage);
    }

    // ThanksStep is looked up inside the PageThanks page.
    ThanksStep* step() const { return find<QWidget>("PageThanks")->findChild<ThanksStep*>(); }

    void typeInto(const char* name, const QString& text) {
        auto* box = find<QWidget>(name);
        // Focus first, so the key clicks reach the box as if the user had moved into it.
        box->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(box, text);
    }

    void finish() {
        window->selectPage(TfrmMain::kLastPage);
        click("btnFinish");
        // Finish runs from the last page; on any error the test stops and prints the first
        // message.
        ASSERT_TRUE(errors.empty()) << errors.front().message.toStdString();
    }

    // Absolute path of the fixture's guide.pdf, in the form the chooser is given it.
    QString guide() const { return QString::fromStdString((dir.path() / "guide.pdf").string()); }
};

TEST_F(ThanksStepTest, theStepStandsBeforeTheLastPageAndNextKeepsTheDefaults) {
    const TPageSettings before = window->readSettings();
    click("btnStart");
    // From btnStart, five Next clicks (pages 1 to 5) walk the wizard in order up to page 6.
    for (int page = 1; page < kThanksPage; ++page) {
        click("btnNext");
    }
    EXPECT_EQ(window->pageIndex(), kThanksPage);
    // Arriving on the step puts focus on its tick box.
    EXPECT_EQ(focusName(), QStringLiteral("chkThanks"));
    EXPECT_TRUE(find<QCheckBox>("chkThanks")->isChecked());
    // The empty boxes show the opt-in's defaults they stand for.
    EXPECT_EQ(find<Memo>("memThanksHeadline")->placeholderText(),
              QStringLiteral("Check your inbox and confirm your address"));
    // The placeholder follows the opt-in choice, and index 1 has its own default headline.
    find<QComboBox>("cbxThanksOptIn")->setCurrentIndex(1);
    EXPECT_EQ(find<Memo>("memThanksHeadline")->placeholderText(), QStringLiteral("You are in!"));
    find<QComboBox>("cbxThanksOptIn")->setCurrentIndex(0);
    // Remove is disabled while no download is chosen.
    EXPECT_FALSE(find<QPushButton>("btnDownloadRemove")->isEnabled());
    click("btnNext");
    EXPECT_EQ(window->pageIndex(), TfrmMain::kLastPage);
    // Walking past the step with Next changes no setting.
    EXPECT_EQ(window->readSettings(), before);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ThanksStepTest, typedInputsAndTheChosenDownloadMakeTheThankYouPage) {
    typeInto("memThanksHeadline", QStringLiteral("Your guide is here"));
    typeInto("memThanksText", QStringLiteral("Read it tonight."));
    find<QComboBox>("cbxThanksOptIn")->setCurrentIndex(1);
    click("btnDownloadBrowse");
    // openChooser returns the dialog that Browse opened, so the test picks the file itself; the
    // cast reaches QDialog's public accept, which still dispatches to the file dialog's own.
    QFileDialog* chooser = step()->openChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->objectName(), QStringLiteral("dlgDownload"));
    chooser->selectFile(guide());
    static_cast<QDialog*>(chooser)->accept();
    EXPECT_EQ(find<QLineEdit>("edtDownload")->text(), guide());
    EXPECT_TRUE(find<QPushButton>("btnDownloadRemove")->isEnabled());
    typeInto("edtDownloadText", QStringLiteral("Get the guide"));
    typeInto("edtThanksLink", QStringLiteral("https://example.com/"));
    typeInto("edtThanksLinkText", QStringLiteral("Back to the blog"));

    const TPageSettings s = window->readSettings();
    // Opt-in index 1 reads back as "Single".
    EXPECT_EQ(s.cbxThanksOptIn, "Single");
    EXPECT_EQ(s.edtDownload, guide().toStdString());
    finish();
    const std::string thanks = dir.read(fs::path("Output") / "squeeze-thanks.htm");
    EXPECT_NE(thanks.find("Your guide is here"), std::string::npos) << thanks;
    EXPECT_NE(thanks.find("Read it tonight."), std::string::npos) << thanks;
    EXPECT_NE(thanks.find("Get the guide"), std::string::npos) << thanks;
    EXPECT_NE(thanks.find("href=\"https://example.com/\""), std::string::npos) << thanks;
    EXPECT_NE(thanks.find("Back to the blog"), std::string::npos) << thanks;
    // The page refers to a squeeze-files folder, and a .pdf copy of the download is written there
    // beside the page.
    EXPECT_NE(thanks.find("squeeze-files/"), std::string::npos) << thanks;
    bool copied = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path() / "Output" / "squeeze-files")) {
        copied = copied || entry.path().extension() == ".pdf";
    }
    EXPECT_TRUE(copied);

    click("btnStart");
    window->selectPage(kThanksPage);
    // Remove clears the setting but leaves the chosen file on disk.
    click("btnDownloadRemove");
    EXPECT_TRUE(window->readSettings().edtDownload.empty());
    EXPECT_TRUE(fs::exists(guide().toStdString())) << "the user's file stays";
}

TEST_F(ThanksStepTest, withTheTickOffFinishWritesNoThankYouPage) {
    // Clicking the tick turns it off and disables the step's boxes; Finish then writes squeeze.htm
    // alone.
    click("chkThanks");
    EXPECT_FALSE(window->readSettings().chkThanks);
    EXPECT_FALSE(find<QWidget>("memThanksHeadline")->isEnabled());
    finish();
    EXPECT_TRUE(fs::exists(dir.path() / "Output" / "squeeze.htm"));
    EXPECT_FALSE(fs::exists(dir.path() / "Output" / "squeeze-thanks.htm"));
}

TEST_F(ThanksStepTest, saveAndLoadKeepEveryInputOfTheStep) {
    TPageSettings s = window->readSettings();
    s.chkThanks = true;
    s.cbxThanksOptIn = "Single";
    s.memThanksHeadline = "Welcome";
    s.memThanksText = "Glad you came.";
    s.edtDownload = guide().toStdString();
    s.edtDownloadText = "The guide";
    s.edtThanksLink = "https://example.com/";
    s.edtThanksLinkText = "Home";
    window->applySettings(s);
    click("btnSave");
    // The snapshot is taken after Save; a new window loads it on the step and must read it back
    // equal, with the opt-in on index 1.
    const TPageSettings saved = window->readSettings();
    EXPECT_EQ(saved.memThanksHeadline, "Welcome");

    openWindow();
    window->selectPage(kThanksPage);
    click("btnLoad");
    EXPECT_EQ(window->readSettings(), saved);
    EXPECT_EQ(find<QComboBox>("cbxThanksOptIn")->currentIndex(), 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ThanksStepTest, aPageCheckFindingOnTheBackToAddressLeadsToItsBox) {
    TPageSettings s = window->readSettings();
    // A mailto address as the back-to link is checked on the page; activating that finding returns
    // to step 6 and focuses edtThanksLink.
    s.edtThanksLink = "mailto:me@example.com";
    window->applySettings(s);
    activateFinding(QStringLiteral("The \"back to\" address"));
    EXPECT_EQ(window->pageIndex(), kThanksPage);
    EXPECT_EQ(focusName(), QStringLiteral("edtThanksLink"));
    EXPECT_TRUE(errors.empty());
}

} // namespace
} // namespace optiloom::test

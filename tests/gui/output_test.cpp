// Finish through the real window: the page file in Output, the clipboard, and the messages of both modes.
#include "compose/page_output.h"
#include "support/non_regular_files.h"
#include "support/resource_limit.h"
#include "support/settings_text.h"
#include "window_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>

#include <filesystem>
#include <set>
#include <string>

namespace optiloom::test {
namespace {

namespace fs = std::filesystem;

// Lines end in LF, CR and CR LF; the page joins them with CR LF and ends with one.
constexpr const char* kTemplate = "<html>\n<title>%%TITLE%%</title>\r<h1 style=\"font-size: %%HSIZE%%px\">%%HEADLINE%%"
                                  "</h1>\r\n</html>";
// The page Finish must produce from kTemplate and SetUp's inputs. The LF after <html> and the lone
// CR after </title> both become CR LF, and one CR LF is added after </html>. The headline "Get
// it\r\ntoday\r\n" keeps its inner break, but its trailing CR LF does not appear before </h1>. The
// title ends in the same two UTF-8 bytes that SetUp types as Qt::Key_Eacute.
constexpr const char* kPage = "<html>\r\n<title>Offer \xC3\xA9</title>\r\n<h1 style=\"font-size: 34px\">Get it\r\n"
                              "today</h1>\r\n</html>\r\n";

// Fills the window through its controls and leaves it on the last page with known clipboard text.
// Each test then only chooses the output mode or file name, presses Finish, and checks the Output
// folder, the clipboard and the recorded message boxes and error reports.
class OutputTest : public WindowTest {
protected:
    // The only template in the application folder; its name "Page" shows up in the
    // missing-template message, and two tests delete this file.
    void prepareAppDir() override { dir.write("Templates/Page.tem", kTemplate); }

    // The base SetUp must run first so that the window exists before any control is found or
    // clicked.
    void SetUp() override {
        WindowTest::SetUp();
        // The inputs go in through the controls, as the user types them.
        click("btnStart");
        auto* title = find<QLineEdit>("edtTitle");
        QTest::keyClicks(title, QStringLiteral("Offer "));
        // The accented letter goes in as one key event that carries its text, so the title holds a
        // non-ASCII character.
        QTest::sendKeyEvent(QTest::Click, title, Qt::Key_Eacute, QString::fromUtf8("\xC3\xA9"), Qt::NoModifier);
        TPageSettings s = window->readSettings();
        // The multi-line headline goes in through applySettings, which also keeps the typed title
        // because the settings were read back first.
        s.memHeadline = "Get it\r\ntoday\r\n";
        window->applySettings(s);
        // Starting on page 1, this takes kLastPage - 1 clicks of Next to reach the last page,
        // which the assertion below confirms.
        for (int page = 1; page < TfrmMain::kLastPage; ++page) {
            click("btnNext");
        }
        ASSERT_EQ(window->pageIndex(), TfrmMain::kLastPage);
        // A known clipboard text lets the save-mode and failure tests prove that Finish left the
        // clipboard alone.
        QGuiApplication::clipboard()->setText(QStringLiteral("held before"));
    }

    // Sets the text directly rather than typing it, then checks that the settings read back the
    // same bytes, so leading spaces and tabs reach Finish unchanged.
    void setFileName(const std::string& name) {
        find<QLineEdit>("edtFilename")->setText(QString::fromUtf8(name.c_str()));
        ASSERT_EQ(window->readSettings().edtFilename, name);
    }

    static QString clipboardText() { return QGuiApplication::clipboard()->text(); }

    // Lists only the direct entries of Output, not those in subfolders.
    // std::filesystem::directory_iterator throws when Output is missing, so every caller relies on
    // Finish or the test having made the folder.
    std::set<std::string> outputEntries() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path() / "Output")) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // Asserts the count first, so messages[0] is read only when exactly one box was shown; a
    // recorded error report fails the check as well.
    void expectOneMessage(MessageBox::Kind kind, const QString& caption, const QString& text) {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].kind, kind);
        EXPECT_EQ(messages[0].caption, caption);
        EXPECT_EQ(messages[0].text, text);
        EXPECT_TRUE(errors.empty());
    }
};

// For each name the page file holds kPage byte for byte, and the message joins the app folder,
// "/Output/" and the name as typed.
TEST_F(OutputTest, saveModeWritesThePageFileAndConfirmsWithItsFullPath) {
    // The name is used exactly as typed: no trimming, no extension added.
    for (const std::string name : {"squeeze.htm", " page", "page"}) {
        SCOPED_TRACE(name);
        messages.clear();
        setFileName(name);
        click("btnFinish");
        EXPECT_EQ(dir.read(fs::path("Output") / name), kPage);
        // For " page" the path keeps the leading space, so the message ends in "/Output/ page".
        const std::string path = dir.path().string() + "/Output/" + name;
        expectOneMessage(MessageBox::Kind::Information, QStringLiteral("Information"),
                         QStringLiteral("You have successful saved your file as:\n\r") + QString::fromUtf8(path));
    }
    // Each beside its thank-you page, which Finish writes by default.
    EXPECT_EQ(outputEntries(), (std::set<std::string>{"squeeze.htm", "squeeze-thanks.htm", " page", " page-thanks",
                                                      "page", "page-thanks"}));
    // The thank-you name puts "-thanks" before the extension, or at the end when there is none:
    // "squeeze.htm" gives "squeeze-thanks.htm" and " page" gives " page-thanks".
    EXPECT_NE(dir.read("Output/squeeze-thanks.htm").find("<title>Check your inbox and confirm your address</title>"),
              std::string::npos);
    EXPECT_EQ(clipboardText(), QStringLiteral("held before"));
    EXPECT_EQ(window->pageIndex(), TfrmMain::kLastPage); // Finish can be pressed again
}

// The older file is longer than kPage, so an exact match shows it was replaced as a whole rather
// than overwritten in place. The single message is the confirmation, with no question before it.
TEST_F(OutputTest, savingAgainReplacesTheFileWithoutAsking) {
    dir.write("Output/squeeze.htm", "an older page that was longer than the new one ......................");
    click("btnFinish");
    EXPECT_EQ(dir.read("Output/squeeze.htm"), kPage);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(outputEntries(), (std::set<std::string>{"squeeze.htm", "squeeze-thanks.htm"}));
}

// Empty, spaces only, and spaces with a tab are all blank. Output must not exist afterwards, so
// the name is checked before the folder is made.
TEST_F(OutputTest, aBlankFileNameIsRefusedBeforeAnythingIsMade) {
    for (const std::string name : {"", "   ", " \t "}) {
        SCOPED_TRACE(name);
        messages.clear();
        setFileName(name);
        click("btnFinish");
        expectOneMessage(MessageBox::Kind::Information, QStringLiteral("Information"),
                         QStringLiteral("Please provide a valid output filename."));
        EXPECT_FALSE(fs::exists(dir.path() / "Output"));
    }
}

// A plain file named Output fails in both modes with the same error. The clipboard still holds
// "held before", so in clipboard mode the folder is made before anything is copied.
TEST_F(OutputTest, aFileStandingWhereTheOutputFolderBelongsStopsBothModes) {
    dir.write("Output", "not a folder");
    for (const char* mode : {"rbtSaveWeb", "rbtClipboard"}) {
        SCOPED_TRACE(mode);
        messages.clear();
        // Clicking the radio button selects the output mode for this round.
        click(mode);
        click("btnFinish");
        expectOneMessage(MessageBox::Kind::Error, QStringLiteral("Error"),
                         QStringLiteral("Can't create the output folder! Check the output path you provided."));
        EXPECT_EQ(dir.read("Output"), "not a folder");
        EXPECT_EQ(clipboardText(), QStringLiteral("held before"));
    }
}

// The clipboard gets kPage itself, so clipboard mode uses the same generated page as save mode.
TEST_F(OutputTest, clipboardModePutsThePageOnTheClipboardAndConfirms) {
    click("rbtClipboard");
    click("btnFinish");
    // The clipboard holds the page exactly as generated, CR LF line breaks included.
    EXPECT_EQ(clipboardText(), QString::fromUtf8(kPage));
    expectOneMessage(MessageBox::Kind::Information, QStringLiteral("Information"),
                     QStringLiteral("You have successful copy your code to clipboard!"));
    // The output folder is made in clipboard mode too, and nothing is written into it.
    EXPECT_TRUE(fs::is_directory(dir.path() / "Output"));
    // No thank-you page is written in clipboard mode either.
    EXPECT_TRUE(outputEntries().empty());
}

// Save mode with no template reports the template's name and leaves Output empty, so no thank-you
// page is written without the page.
TEST_F(OutputTest, aMissingTemplateSavesNothingAndSaysSo) {
    fs::remove(dir.path() / "Templates" / "Page.tem");
    click("btnFinish");
    expectOneMessage(MessageBox::Kind::Information, QStringLiteral("Information"),
                     QStringLiteral("Nothing was saved: the template \"Page\" was not found or is empty."));
    EXPECT_TRUE(outputEntries().empty());
}

// In clipboard mode the missing template leaves an empty clipboard, and the usual confirmation
// still follows.
TEST_F(OutputTest, aMissingTemplateInClipboardModeEmptiesTheClipboardAndConfirms) {
    fs::remove(dir.path() / "Templates" / "Page.tem");
    click("rbtClipboard");
    click("btnFinish");
    EXPECT_EQ(clipboardText(), QString());
    expectOneMessage(MessageBox::Kind::Information, QStringLiteral("Information"),
                     QStringLiteral("You have successful copy your code to clipboard!"));
}

// Each row starts from a fresh, empty Output, with "the old page" placed at the standing path when
// one is given. Finish must then record exactly one File error from btnFinishClick naming the full
// path, show no message box, and leave the folder's entries as they were.
TEST_F(OutputTest, aFailedWriteIsReportedKeepsWhatWasThereAndConfirmsNothing) {
    const struct {
        const char* name;
        const char* standing; // what the Output folder holds before, "" for nothing
    } rows[] = {
        {"sub/x.htm", ""},                        // a subfolder that does not exist is not created
        {"squeeze.htm/index.htm", "squeeze.htm"}, // the old page stands where a folder is needed
        {"squeeze.htm", "squeeze.htm/keep.txt"},  // a folder stands where the page file belongs
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(dir.path() / "Output");
        fs::create_directory(dir.path() / "Output");
        // An empty standing path means Output stays empty for this row.
        if (*row.standing != '\0') {
            dir.write(fs::path("Output") / row.standing, "the old page");
        }
        // This snapshot is compared after Finish, so any temporary file or new thank-you page left
        // behind would show up as an extra entry.
        const std::set<std::string> before = outputEntries();
        messages.clear();
        // Both lists are cleared because the previous row recorded one error and possibly
        // messages.
        errors.clear();
        setFileName(row.name);
        click("btnFinish");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].action, QStringLiteral("btnFinishClick"));
        EXPECT_EQ(errors[0].kind, QStringLiteral("File error"));
        const QString path = QString::fromUtf8(dir.path().string() + "/Output/" + row.name);
        EXPECT_TRUE(errors[0].message.contains(path)) << errors[0].message.toStdString();
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(outputEntries(), before); // no temporary file left behind
        if (*row.standing != '\0') {
            EXPECT_EQ(dir.read(fs::path("Output") / row.standing), "the old page");
        }
    }
}

TEST_F(OutputTest, whatIsNoRegularFileIsRefusedAndStaysAsItWas) {
    // Each special kind is made where squeeze.htm belongs. A kind that MakeSpecialFile cannot
    // create on this system is skipped rather than failed.
    for (const SpecialFile kind : kSpecialFiles) {
        SCOPED_TRACE(SpecialFileName(kind));
        fs::remove_all(dir.path() / "Output");
        fs::create_directory(dir.path() / "Output");
        const fs::path standing = dir.path() / "Output" / "squeeze.htm";
        if (!MakeSpecialFile(standing, kind)) {
            continue;
        }
        messages.clear();
        errors.clear();
        click("btnFinish");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].kind, QStringLiteral("File error"));
        EXPECT_TRUE(errors[0].message.contains(QString::fromUtf8(standing.string())))
            << errors[0].message.toStdString();
        // The error must carry both the path and this kind's refusal reason from RefusalReason.
        EXPECT_TRUE(errors[0].message.contains(QString::fromUtf8(RefusalReason(kind))))
            << errors[0].message.toStdString();
        EXPECT_TRUE(messages.empty());
        // The special file must still be of its kind, so Finish neither replaced nor removed it.
        EXPECT_TRUE(IsSpecialFile(standing, kind));
        EXPECT_EQ(outputEntries(), std::set<std::string>{"squeeze.htm"}) << "no temporary file left";
    }
}

TEST_F(OutputTest, aFileNameLeavingOutputIsRefused_typedOrLoaded_anAbsoluteOneStaysInside) {
    // Each name climbs out of Output after "..", including "sub/..", which only reaches Output
    // itself. Each is refused with the message LeavingFileNameMessage builds for it.
    for (const std::string name : {"../esc.htm", "../../esc.htm", "sub/../../esc.htm", "..", "sub/.."}) {
        SCOPED_TRACE(name);
        messages.clear();
        setFileName(name);
        click("btnFinish");
        expectOneMessage(MessageBox::Kind::Error, QStringLiteral("Error"),
                         QString::fromUtf8(LeavingFileNameMessage(name)));
    }
    // A settings file from someone else names a file outside Output.
    dir.write("settings.dat", SettingsFileText({{"Filename", "../esc.htm"}}));
    // Loaded over the names typed above.
    MessageBox::setAnswerHook([](const QString&, const QStringList&) { return 0; });
    click("btnLoad");
    MessageBox::setAnswerHook({});
    ASSERT_EQ(window->readSettings().edtFilename, "../esc.htm");
    messages.clear();
    click("btnFinish");
    expectOneMessage(MessageBox::Kind::Error, QStringLiteral("Error"),
                     QString::fromUtf8(LeavingFileNameMessage("../esc.htm")));
    // Neither the app folder nor its parent gains the file, so the loaded name was refused before
    // any write.
    EXPECT_FALSE(fs::exists(dir.path() / "esc.htm"));
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "esc.htm"));

    // Names that only look like leaving stay inside; an absolute one is joined to Output as text.
    for (const std::string name : {"/abs.htm", "..page.htm", "page..htm"}) {
        SCOPED_TRACE(name);
        messages.clear();
        setFileName(name);
        click("btnFinish");
        EXPECT_TRUE(fs::is_regular_file(dir.path() / "Output" / fs::path(name).relative_path()));
    }
    // "page..htm" gives "page.-thanks.htm": "-thanks" goes before the last ".htm", after the first
    // of the two dots.
    EXPECT_EQ(outputEntries(), (std::set<std::string>{"abs.htm", "abs-thanks.htm", "..page.htm", "..page-thanks.htm",
                                                      "page..htm", "page.-thanks.htm"}));
}

TEST_F(OutputTest, aFileSizeLimitFailsTheSaveWithAMessageAndLeavesNoTemporaryFile) {
    dir.write("Output/squeeze.htm", "the old page");
    TPageSettings s = window->readSettings();
    // 100000 headline characters make the page far larger than the 4096-byte limit set below.
    s.memHeadline = std::string(100000, 'x');
    window->applySettings(s);
    {
        // SIGXFSZ keeps its default here, which ends the process unless the program ignores it.
        const ResourceLimit limit(RLIMIT_FSIZE, 4096);
        click("btnFinish");
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].kind, QStringLiteral("File error"));
    // The error carries the system's "File too large" text, and the old page is left as it was.
    EXPECT_TRUE(errors[0].message.contains(QStringLiteral("File too large"))) << errors[0].message.toStdString();
    EXPECT_EQ(dir.read("Output/squeeze.htm"), "the old page");
    // The thank-you page, written before the page, holds none of its long headline and fits the limit.
    EXPECT_EQ(outputEntries(), (std::set<std::string>{"squeeze.htm", "squeeze-thanks.htm"}));
}

} // namespace
} // namespace optiloom::test

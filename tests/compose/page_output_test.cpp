/*
 * Tests the step after generation, in which FinishPage and ProducePage report what happened
 * through a PageOutputResult's outcome, message, message kind, saved path and page text. AppFolder
 * gives each test a temporary application folder with one template and settings that, left at
 * their defaults otherwise, save to "squeeze.htm". The tests then look at the Output folder,
 * reading files and counting its entries with entriesIn to show that no extra file was left
 * behind. They cover the exact messages, blank-name detection, path joining, save and clipboard
 * modes, the making or blocking of the folder, and failures that must leave existing pages
 * untouched.
 */
#include "compose/page_output.h"
#include "support/temp_dir.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace optiloom {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The LF line end and the multi-line headline make the change to CR LF show up in the saved file.
constexpr std::string_view kTemplate = "<title>%%TITLE%%</title>\n<h1>%%HEADLINE%%</h1>";

// An application folder with one template, "Offer".
struct AppFolder {
    // Owns the temporary folder; it stays alive as long as the AppFolder.
    TempDir dir;
    TPageSettings settings;

    AppFolder() {
        dir.write("Templates/offer.tem", kTemplate);
        settings.cbxTemplates = "Offer";
        settings.edtTitle = "T";
        settings.memHeadline = "line one\nline two";
    }
    // The capitalised name the code creates; a test below shows an existing folder in another
    // letter case is used instead.
    fs::path output() const { return dir.path() / "Output"; }
};

// Counts only direct entries, so a leftover temporary file in Output raises the count while files
// in subfolders do not.
size_t entriesIn(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// The texts are compared byte for byte, odd wording included; the save confirmation puts LF then
// CR between the sentence and the path.
TEST(PageOutputMessages, areWordForWord) {
    EXPECT_EQ(kMsgBlankFileName, "Please provide a valid output filename.");
    EXPECT_EQ(kMsgOutputFolderError, "Can't create the output folder! Check the output path you provided.");
    EXPECT_EQ(kMsgClipboardDone, "You have successful copy your code to clipboard!");
    EXPECT_EQ(SaveConfirmation("/app/Output/ page"), "You have successful saved your file as:\n\r/app/Output/ page");
    EXPECT_EQ(EmptyPageMessage("Offer"), "Nothing was saved: the template \"Offer\" was not found or is empty.");
}

// Bytes 0x00 to 0x1F and spaces count as blank at either end, while 0x7F and the non-breaking 0xA0
// are real characters; a single NUL is blank.
TEST(IsBlankFileName, trimsControlCharactersAndSpacesAtBothEnds) {
    const std::pair<std::string, bool> rows[] = {
        {"", true},      {"   ", true},   {"\t\r\n \x01\x1F", true},    {" x ", false}, {"squeeze.htm", false},
        {"\x7F", false}, {"\xA0", false}, {std::string(1, '\0'), true},
    };
    for (const auto& [name, blank] : rows) {
        EXPECT_EQ(IsBlankFileName(name), blank) << name;
    }
}

// A lower-case "output" folder is found. The name is appended as text: a leading space is kept,
// and "/abs" gives a double slash instead of replacing the folder, which std::filesystem's
// operator/ would do with an absolute path.
TEST(OutputFilePath, joinsTheNameAsTyped) {
    TempDir dir;
    fs::create_directories(dir.path() / "output");
    EXPECT_EQ(OutputFolderPath(dir.appDir()), dir.path() / "output");
    EXPECT_EQ(OutputFilePath(dir.appDir(), " page").string(), (dir.path() / "output").string() + "/ page");
    EXPECT_EQ(OutputFilePath(dir.appDir(), "/abs").string(), (dir.path() / "output").string() + "//abs");
}

TEST(FinishPage, saveMode_writesThePageFileAndConfirmsWithItsPath) {
    AppFolder app;
    const PageOutputResult result = FinishPage(app.dir.appDir(), app.settings);
    EXPECT_EQ(result.outcome, OutputOutcome::Saved);
    EXPECT_EQ(result.savedPath, app.output() / "squeeze.htm");
    EXPECT_EQ(result.kind, MessageKind::Information);
    EXPECT_EQ(result.message,
              "You have successful saved your file as:\n\r" + app.dir.path().string() + "/Output/squeeze.htm");
    // The lone LF typed into the headline becomes CR LF in the file, and every line ends with CR LF.
    EXPECT_EQ(app.dir.read("Output/squeeze.htm"), "<title>T</title>\r\n<h1>line one\r\nline two</h1>\r\n");
    // A single entry means the write left no temporary or second file beside the page.
    EXPECT_EQ(entriesIn(app.output()), 1u);
}

TEST(FinishPage, saveMode_aNulInAnInputKeepsTheWholePage) {
    // A NUL pasted into a text ends the reading of a file, but must not cut the page it is written into.
    AppFolder app;
    // The explicit length 13 keeps the NUL inside the string; the expected 43-byte page holds it
    // too.
    app.settings.memHeadline = std::string("one\0two\nthree", 13);
    ASSERT_EQ(FinishPage(app.dir.appDir(), app.settings).outcome, OutputOutcome::Saved);
    EXPECT_EQ(app.dir.read("Output/squeeze.htm"),
              std::string("<title>T</title>\r\n<h1>one\0two\r\nthree</h1>\r\n", 43));
}

TEST(FinishPage, saveMode_nameKeptAsTypedWithoutExtension) {
    AppFolder app;
    // Two names give two files; no extension is added to "page", and the leading space of " page"
    // stays in the file name.
    for (const char* name : {" page", "page"}) {
        app.settings.edtFilename = name;
        const PageOutputResult result = FinishPage(app.dir.appDir(), app.settings);
        EXPECT_EQ(result.outcome, OutputOutcome::Saved);
        EXPECT_TRUE(fs::is_regular_file(app.output() / name)) << name;
        EXPECT_EQ(result.message, "You have successful saved your file as:\n\r" + (app.output() / name).string());
    }
    EXPECT_EQ(entriesIn(app.output()), 2u);
}

TEST(FinishPage, saveMode_replacesAnExistingFile) {
    AppFolder app;
    // The old file is longer than the new page, so any bytes left over would show in the
    // comparison below.
    app.dir.write("Output/squeeze.htm", "an older, longer page that must disappear completely");
    ASSERT_EQ(FinishPage(app.dir.appDir(), app.settings).outcome, OutputOutcome::Saved);
    app.settings.edtTitle = "Second";
    ASSERT_EQ(FinishPage(app.dir.appDir(), app.settings).outcome, OutputOutcome::Saved);
    EXPECT_EQ(app.dir.read("Output/squeeze.htm"), "<title>Second</title>\r\n<h1>line one\r\nline two</h1>\r\n");
    EXPECT_EQ(entriesIn(app.output()), 1u);
}

TEST(FinishPage, saveMode_blankName_doesNothing) {
    AppFolder app;
    app.settings.edtFilename = " \t ";
    const PageOutputResult result = FinishPage(app.dir.appDir(), app.settings);
    EXPECT_EQ(result.outcome, OutputOutcome::BlankFileName);
    EXPECT_EQ(result.message, kMsgBlankFileName);
    EXPECT_EQ(result.kind, MessageKind::Information);
    // A blank name is refused before anything is touched, so not even the Output folder is
    // created.
    EXPECT_FALSE(fs::exists(app.output()));
}

TEST(FinishPage, clipboardMode_givesThePageTextAsGenerated) {
    AppFolder app;
    app.settings.rbtSaveWeb = false;
    app.settings.rbtClipboard = true;
    app.settings.edtFilename = "";
    const PageOutputResult result = FinishPage(app.dir.appDir(), app.settings);
    EXPECT_EQ(result.outcome, OutputOutcome::Produced);
    // Unlike the saved file, the clipboard text keeps the lone LF typed into the headline; only
    // the template's own line ends are CR LF.
    EXPECT_EQ(result.page, "<title>T</title>\r\n<h1>line one\nline two</h1>\r\n");
    EXPECT_EQ(result.message, kMsgClipboardDone);
    // The folder is made sure of in clipboard mode too, but nothing is written into it.
    EXPECT_TRUE(fs::is_directory(app.output()));
    EXPECT_EQ(entriesIn(app.output()), 0u);
}

TEST(FinishPage, outputFolderBlocked_stopsInBothModes) {
    for (bool save : {true, false}) {
        AppFolder app;
        // A regular file named "Output" stops the folder from being created; in both modes that
        // file must still hold its old text.
        app.dir.write("Output", "a file where the folder must be");
        app.settings.rbtSaveWeb = save;
        app.settings.rbtClipboard = !save;
        const PageOutputResult result = FinishPage(app.dir.appDir(), app.settings);
        EXPECT_EQ(result.outcome, OutputOutcome::FolderFailed);
        EXPECT_EQ(result.message, kMsgOutputFolderError);
        EXPECT_EQ(result.kind, MessageKind::Error);
        EXPECT_TRUE(result.page.empty());
        EXPECT_EQ(app.dir.read("Output"), "a file where the folder must be");
    }
}

TEST(ProducePage, createsTheOutputFolderWithItsParents) {
    TempDir dir;
    // The empty last element gives the application folder a trailing separator, and neither "a"
    // nor "b" exists yet.
    const fs::path appDir = dir.path() / "a" / "b" / "";
    const PageOutputResult result = ProducePage(appDir, TPageSettings{}, false);
    EXPECT_EQ(result.outcome, OutputOutcome::Produced);
    EXPECT_TRUE(fs::is_directory(dir.path() / "a" / "b" / "Output"));
}

TEST(ProducePage, existingOutputFolderInOtherCase_isUsed) {
    AppFolder app;
    // The pre-made "OUTPUT" is chosen over creating "Output", and the page is written there.
    fs::create_directories(app.dir.path() / "OUTPUT");
    const PageOutputResult result = ProducePage(app.dir.appDir(), app.settings, true);
    EXPECT_EQ(result.savedPath, app.dir.path() / "OUTPUT" / "squeeze.htm");
    EXPECT_TRUE(fs::is_regular_file(result.savedPath));
    EXPECT_FALSE(fs::exists(app.output()));
}

TEST(ProducePage, emptyPage_savesNothingButGoesToTheClipboard) {
    AppFolder app;
    app.dir.write("Templates/Empty.tem", "");
    // A template that is missing and one that is empty give the same result: saving writes nothing
    // yet still leaves an Output folder (entriesIn can count it), while clipboard mode returns the
    // empty page with the usual done message.
    for (const char* name : {"Missing", "Empty"}) {
        app.settings.cbxTemplates = name;
        const PageOutputResult saved = ProducePage(app.dir.appDir(), app.settings, true);
        EXPECT_EQ(saved.outcome, OutputOutcome::EmptyPage);
        EXPECT_EQ(saved.message, EmptyPageMessage(name));
        EXPECT_EQ(saved.kind, MessageKind::Information);
        EXPECT_EQ(entriesIn(app.output()), 0u);

        const PageOutputResult copied = ProducePage(app.dir.appDir(), app.settings, false);
        EXPECT_EQ(copied.outcome, OutputOutcome::Produced);
        EXPECT_EQ(copied.page, "");
        EXPECT_EQ(copied.message, kMsgClipboardDone);
    }
}

TEST(ProducePage, nameInMissingSubfolder_throwsFileErrorAndKeepsOtherPages) {
    AppFolder app;
    app.dir.write("Output/page.htm", "old page");
    // The subfolder does not exist; the expected error path is the Output folder joined with the
    // name as typed.
    app.settings.edtFilename = "missing/page.htm";
    try {
        ProducePage(app.dir.appDir(), app.settings, true);
        FAIL() << "no error";
    } catch (const FileError& error) {
        EXPECT_EQ(error.path().string(), app.output().string() + "/missing/page.htm");
        EXPECT_EQ(error.reason(), "No such file or directory");
        EXPECT_NE(std::string(error.what()).find(error.path().string()), std::string::npos);
    }
    // No subfolder is created for the name, and the other page and the entry count stay as they
    // were.
    EXPECT_FALSE(fs::exists(app.output() / "missing"));
    EXPECT_EQ(app.dir.read("Output/page.htm"), "old page");
    EXPECT_EQ(entriesIn(app.output()), 1u);
}

TEST(ProducePage, aNulInTheName_isAFileErrorAndLeavesTheOutputFolderAndItsPagesAlone) {
    // The system would read "Output/\0x" as "Output/": the files folder of the page, which a page without files
    // removes, must not become the Output folder.
    for (const std::string& name : {std::string("\0x.htm", 6), std::string("a\0b/c.htm", 9), std::string("\0", 1)}) {
        AppFolder app;
        app.dir.write("Output/page.htm", "old page");
        app.dir.write("Output/other-files/cover.webp", "picture");
        app.settings.edtFilename = name;
        EXPECT_THROW(ProducePage(app.dir.appDir(), app.settings, true), FileError);
        EXPECT_EQ(app.dir.read("Output/page.htm"), "old page");
        EXPECT_EQ(app.dir.read("Output/other-files/cover.webp"), "picture");
        EXPECT_EQ(entriesIn(app.output()), 2u);
    }
}

// Limits the size of files this process may write, so that writing the page fails part-way.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored so that going past the limit makes the write fail with EFBIG instead of
    // ending the test process. The old handler and limit are saved first so the destructor can put
    // them back.
    explicit FileSizeLimit(rlim_t bytes) {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Copying is deleted so the saved limit and handler are restored exactly once.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int);
};

TEST(ProducePage, writeFailingPartWay_keepsTheOldPageIntact) {
    AppFolder app;
    app.dir.write("Output/squeeze.htm", "old page");
    try {
        // Eight bytes is shorter than the page. The object lives inside the try block, so it is
        // destroyed during unwinding and the limit is lifted before the handler and the reads
        // below run.
        const FileSizeLimit limit(8);
        ProducePage(app.dir.appDir(), app.settings, true);
        FAIL() << "no error";
    } catch (const FileError& error) {
        EXPECT_EQ(error.path(), app.output() / "squeeze.htm");
        EXPECT_EQ(error.reason(), "File too large");
    }
    // The old page is still whole and is the only entry, so the failed write neither cut it short
    // nor left a partial file beside it.
    EXPECT_EQ(app.dir.read("Output/squeeze.htm"), "old page");
    EXPECT_EQ(entriesIn(app.output()), 1u);
}

} // namespace
} // namespace optiloom

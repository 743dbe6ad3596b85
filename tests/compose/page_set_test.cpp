// The page set: names, the files folder beside the page, and writing the set as a whole.
#include "compose/page_output.h"
#include "compose/page_set.h"
#include "support/non_regular_files.h"
#include "support/resource_limit.h"
#include "support/temp_dir.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <set>

namespace optiloom {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Every entry under folder, files with their bytes, folders with a trailing '/'.
std::set<std::string> listing(const fs::path& folder) {
    // Gathers names relative to folder into a sorted set, so a test can compare a whole tree
    // without depending on iteration order.
    std::set<std::string> out;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        // The trailing '/' tells a folder apart from a file of the same name. A named pipe or
        // socket is not a directory, so it is listed bare, as "squeeze-files" is in the
        // special-file test.
        out.insert(entry.is_directory() ? name + "/" : name);
    }
    return out;
}

// FilesFolderName keeps only the last path component and drops its last extension before adding
// "-files". "a.b.htm" keeps "a.b", "page" has nothing to drop, and ".htm" counts as a name with no
// extension.
TEST(PageSetNames, filesFolderAndSafeNames) {
    const std::pair<std::string, std::string> folders[] = {
        {"squeeze.htm", "squeeze-files"}, {"sub/offer page.html", "offer page-files"},
        {"page", "page-files"},           {"a.b.htm", "a.b-files"},
        {".htm", ".htm-files"},
    };
    for (const auto& [page, folder] : folders) {
        EXPECT_EQ(FilesFolderName(page), folder) << page;
    }
    // SafeFileName keeps only the last component and turns each run of other characters into one
    // '-'. For example, " (" in "My E-book (v2)" becomes a single dash. Leading dots go, and a
    // name with nothing usable left becomes "file". A long stem is cut so that 96 characters plus
    // ".zip" make 100.
    const std::pair<std::string, std::string> names[] = {
        {"report.pdf", "report.pdf"},
        {"My E-book (v2).pdf", "My-E-book-v2-.pdf"},
        {"/home/me/Caf\xC3\xA9 guide.epub", "Caf-guide.epub"},
        {"../../etc/passwd", "passwd"},
        {"..", "file"},
        {".hidden", "hidden"},
        {"\xC3\xA9\xC3\xA9", "file"},
        {std::string(300, 'a') + ".zip", std::string(96, 'a') + ".zip"},
    };
    for (const auto& [name, safe] : names) {
        EXPECT_EQ(SafeFileName(name), safe) << name;
    }
    // PageSetAddress percent-encodes spaces, each UTF-8 byte, '#' and '?', but keeps '/', '-' and
    // '.', so the result is a relative link.
    EXPECT_EQ(PageSetAddress("offer page-files/a.pdf"), "offer%20page-files/a.pdf");
    EXPECT_EQ(PageSetAddress("caf\xC3\xA9-files/#1?.pdf"), "caf%C3%A9-files/%231%3F.pdf");
}

// The type comes from the last extension of the last component, ignoring letter case (".PDF"). The
// dot in "squeeze.files" is not taken as an extension. An unknown or compound one (".tar.gz")
// falls back to octet-stream.
TEST(PageSetNames, contentTypesByExtension) {
    const std::pair<std::string, std::string> types[] = {
        {"squeeze.htm", "text/html"},
        {"squeeze-files/cover-3fa9c2.webp", "image/webp"},
        {"squeeze-files/Guide.PDF", "application/pdf"},
        {"squeeze-files/icon-180.png", "image/png"},
        {"squeeze-files/favicon.ico", "image/x-icon"},
        {"squeeze-files/book.epub", "application/epub+zip"},
        {"squeeze.files/README", "application/octet-stream"},
        {"squeeze-files/archive.tar.gz", "application/octet-stream"},
    };
    for (const auto& [name, type] : types) {
        EXPECT_EQ(ContentTypeOf(name), type) << name;
    }
}

TEST(PageSet, holdsThePageFirstThenItsFilesUnderRelativeNames) {
    // The page keeps only its file name; "sub/" is dropped, as it is by FilesFolderName.
    PageSet set("sub/offer page.htm", "page");
    EXPECT_EQ(set.pageName(), "offer page.htm");
    EXPECT_FALSE(set.hasFolderFiles());
    // addPage and addFile return the encoded relative address. addFile also cleans the name with
    // SafeFileName and places it under the files folder.
    EXPECT_EQ(set.addPage("offer page-thanks.htm", "thanks"), "offer%20page-thanks.htm");
    EXPECT_EQ(set.addFile("Report 1.pdf", "pdf"), "offer%20page-files/Report-1.pdf");
    // addFileFrom records a source path instead of bytes; the page itself at [0] has an empty
    // source.
    EXPECT_EQ(set.addFileFrom("/x/cover.webp", "/x/cover.webp"), "offer%20page-files/cover.webp");
    ASSERT_EQ(set.files().size(), 4u);
    // files() keeps insertion order: the page first, then pages and folder files as they were
    // added.
    EXPECT_EQ(set.files()[0], (PageSetFile{"offer page.htm", "page", {}}));
    EXPECT_EQ(set.files()[2].name, "offer page-files/Report-1.pdf");
    // hasFolderFiles turns true only once a file goes into the folder; a second page beside the
    // main one does not count.
    EXPECT_TRUE(set.hasFolderFiles());
    EXPECT_FALSE(set.inFilesFolder(set.files()[1]));
    EXPECT_TRUE(set.inFilesFolder(set.files()[3]));

    // A name taken twice, or one that is no plain file name, is refused.
    EXPECT_THROW(set.addFile("Report 1.pdf", "again"), Error);
    // A name is refused if it repeats, including the page's own name, if it has a parent step, or
    // if it equals the files folder's name. The size check after shows that a refused add leaves
    // the set unchanged.
    EXPECT_THROW(set.addPage("offer page.htm", "again"), Error);
    EXPECT_THROW(set.addPage("../x.htm", ""), Error);
    EXPECT_THROW(set.addPage("offer page-files", ""), Error);
    EXPECT_EQ(set.files().size(), 4u);
}

TEST(WritePageSet, writesThePagePagesBesideAndTheFilesFolder) {
    TempDir dir;
    // The 200000-byte source is copied at write time, not read when it is added.
    const fs::path source = dir.write("big.zip", std::string(200000, 'z'));
    fs::create_directory(dir.path() / "out");
    PageSet set("squeeze.htm", "page");
    set.addPage("squeeze-thanks.htm", "thanks");
    set.addFile("cover.webp", "webp");
    set.addFileFrom("big.zip", source);
    WritePageSet(dir.path() / "out" / "squeeze.htm", set);
    // Extra pages sit beside the main page, and only folder files go inside "squeeze-files".
    EXPECT_EQ(listing(dir.path() / "out"),
              (std::set<std::string>{"squeeze.htm", "squeeze-thanks.htm", "squeeze-files/", "squeeze-files/cover.webp",
                                     "squeeze-files/big.zip"}));
    EXPECT_EQ(dir.read("out/squeeze-files/big.zip"), std::string(200000, 'z'));
    EXPECT_EQ(dir.read("out/squeeze-files/cover.webp"), "webp");

    // A second Finish replaces the folder as a whole: nothing of the first stays.
    PageSet next("squeeze.htm", "page 2");
    next.addFile("other.png", "png");
    // Only the files folder is replaced whole; "squeeze-thanks.htm", which the new set lacks,
    // still stays beside the page.
    WritePageSet(dir.path() / "out" / "squeeze.htm", next);
    EXPECT_EQ(listing(dir.path() / "out"), (std::set<std::string>{"squeeze.htm", "squeeze-thanks.htm", "squeeze-files/",
                                                                  "squeeze-files/other.png"}));
    EXPECT_EQ(dir.read("out/squeeze.htm"), "page 2");

    // A page without files removes the folder an earlier Finish left.
    WritePageSet(dir.path() / "out" / "squeeze.htm", PageSet("squeeze.htm", "page 3"));
    EXPECT_EQ(listing(dir.path() / "out"), (std::set<std::string>{"squeeze.htm", "squeeze-thanks.htm"}));
}

TEST(WritePageSet, whatStandsWhereTheFolderMustBeIsRefusedAndLeftAlone) {
    // Each special file at the folder's place makes the write throw before anything is written.
    // The old page keeps its text, and nothing else appears in the directory.
    for (const test::SpecialFile kind : {test::SpecialFile::NamedPipe, test::SpecialFile::Socket}) {
        TempDir dir;
        ASSERT_TRUE(test::MakeSpecialFile(dir.path() / "squeeze-files", kind));
        dir.write("squeeze.htm", "old page");
        PageSet set("squeeze.htm", "new page");
        set.addFile("a.pdf", "pdf");
        EXPECT_THROW(WritePageSet(dir.path() / "squeeze.htm", set), FileError);
        EXPECT_TRUE(test::IsSpecialFile(dir.path() / "squeeze-files", kind));
        EXPECT_EQ(dir.read("squeeze.htm"), "old page");
        EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"squeeze.htm", "squeeze-files"}));
    }
    TempDir dir;
    // A regular file at the folder's place is reported with the folder's path and a fixed reason,
    // not the system's error text.
    dir.write("squeeze-files", "the user's file");
    dir.write("squeeze.htm", "old page");
    // The link points at a path that does not exist, and the write is still refused; the link
    // itself stays a link.
    fs::create_symlink(dir.path() / "elsewhere", dir.path() / "link-files");
    PageSet set("squeeze.htm", "new page");
    set.addFile("a.pdf", "pdf");
    try {
        WritePageSet(dir.path() / "squeeze.htm", set);
        FAIL() << "written";
    } catch (const FileError& error) {
        EXPECT_EQ(error.path(), dir.path() / "squeeze-files");
        EXPECT_EQ(error.reason(), "Not a folder but a file");
    }
    EXPECT_EQ(dir.read("squeeze-files"), "the user's file");
    EXPECT_EQ(dir.read("squeeze.htm"), "old page");
    PageSet linked("link.htm", "page");
    linked.addFile("a.pdf", "pdf");
    EXPECT_THROW(WritePageSet(dir.path() / "link.htm", linked), FileError);
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link-files"));

    // Without files, a file of that name is no stale folder: it stays.
    WritePageSet(dir.path() / "squeeze.htm", PageSet("squeeze.htm", "no files"));
    EXPECT_EQ(dir.read("squeeze-files"), "the user's file");
    EXPECT_EQ(dir.read("squeeze.htm"), "no files");
}

TEST(WritePageSet, aFileThatFailsLeavesTheOldFolderAndPageAndNoNewFolder) {
    TempDir dir;
    dir.write("squeeze.htm", "old page");
    dir.write("squeeze-files/old.pdf", "old");
    struct Row {
        const char* name;
        fs::path source;
    };
    // Each source fails differently: it does not exist, it is a directory, or it cannot be read
    // whole. "new.webp" is added before each, so files already copied must vanish too.
    const Row rows[] = {
        {"a missing source", dir.path() / "missing.pdf"},
        {"a folder as source", dir.path()},
        {"a source that cannot be read whole", "/proc/self/mem"},
    };
    for (const Row& row : rows) {
        PageSet set("squeeze.htm", "new page");
        set.addFile("new.webp", "webp");
        set.addFileFrom("download.pdf", row.source);
        EXPECT_THROW(WritePageSet(dir.path() / "squeeze.htm", set), FileError) << row.name;
        // The exact listing proves that no new folder and no staging leftover remain, and that the
        // old folder's content is untouched.
        EXPECT_EQ(listing(dir.path()),
                  (std::set<std::string>{"squeeze.htm", "squeeze-files/", "squeeze-files/old.pdf"}))
            << row.name;
        EXPECT_EQ(dir.read("squeeze.htm"), "old page");
    }
    // A write that fails part-way: the file size limit stops the copy of the download.
    const fs::path big = dir.write("big.zip", std::string(300000, 'z'));
    PageSet set("squeeze.htm", "new page");
    set.addFileFrom("big.zip", big);
    {
        // The 100000-byte limit lasts only for this block, so the 300000-byte copy fails part-way
        // with the system's reason text.
        const test::ResourceLimit limit(RLIMIT_FSIZE, 100000);
        try {
            WritePageSet(dir.path() / "squeeze.htm", set);
            ADD_FAILURE() << "written";
        } catch (const FileError& error) {
            EXPECT_EQ(error.reason(), "File too large");
        }
    }
    // The source is removed so that the listing below holds only what the failed write may have
    // left.
    fs::remove(big);
    EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"squeeze.htm", "squeeze-files/", "squeeze-files/old.pdf"}));
}

TEST(WritePageSet, aLeftoverOfAKilledWriterIsRemovedByTheNextWrite) {
    TempDir dir;
    // A staging folder named after the files folder, with a dot before it and ".tmp-" after it, is
    // left from an earlier run; the next write removes it.
    dir.write(".squeeze-files.tmp-AbC123/half.webp", "half");
    PageSet set("squeeze.htm", "page");
    set.addFile("cover.webp", "webp");
    WritePageSet(dir.path() / "squeeze.htm", set);
    EXPECT_EQ(listing(dir.path()),
              (std::set<std::string>{"squeeze.htm", "squeeze-files/", "squeeze-files/cover.webp"}));
}

TEST(FinishPage, writesThePageSetAndRemovesAStaleFilesFolder) {
    TempDir dir;
    dir.write("Templates/offer.tem", "<title>%%TITLE%%</title>");
    // The stale folder must go because this page has no folder files.
    dir.write("Output/squeeze-files/cover-old.webp", "stale");
    TPageSettings settings;
    settings.cbxTemplates = "Offer";
    settings.edtTitle = "T";
    // The page alone (the thank-you page beside it has tests of its own).
    settings.chkThanks = false;
    // "Offer" finds "offer.tem" whatever its letter case; the generated page gets "\r\n" at its
    // end.
    const PageOutputResult result = FinishPage(dir.appDir(), settings);
    ASSERT_EQ(result.outcome, OutputOutcome::Saved) << result.message;
    EXPECT_EQ(listing(dir.path() / "Output"), std::set<std::string>{"squeeze.htm"});
    EXPECT_EQ(dir.read("Output/squeeze.htm"), "<title>T</title>\r\n");
    // PageSetFromFolder builds the same set without writing, so its single entry matches the file
    // written.
    const PageSet set = PageSetFromFolder(TemplateFolders(dir.appDir()), settings);
    EXPECT_EQ(set.files(), (std::vector<PageSetFile>{{"squeeze.htm", "<title>T</title>\r\n", {}}}));
}

} // namespace
} // namespace optiloom

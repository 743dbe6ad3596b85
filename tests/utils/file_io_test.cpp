/*
 * Tests the file helpers by what they leave behind. The line-break functions run on in-memory
 * strings. Atomic writes, reads, folder removal and case-insensitive path lookup run against a
 * fresh TempDir, and each test checks both the returned value and the directory contents
 * afterwards. Counting or listing directory entries shows that no temporary file survives a write,
 * whether the write succeeded or failed. Errors are expected as FileError carrying the path and an
 * errno-style reason, or as LimitError when a size cap is hit. Some tests change process-wide
 * state around the call under test: the umask, the SIGXFSZ disposition and a file size limit.
 */
#include "support/non_regular_files.h"
#include "support/resource_limit.h"
#include "support/temp_dir.h"
#include "utils/errors.h"
#include "utils/file_io.h"

#include "utils/text_lines.h"
#include <functional>

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace optiloom {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// CR, LF and CR LF each end a line, and every line, including an unterminated last one, comes out
// ending in CR LF. LF followed by CR counts as two breaks, so "a\n\rb" gains an empty line. A NUL
// ends the input: "ab\0cd" yields only "ab\r\n", and a leading NUL yields an empty string.
TEST(NormalizeLineBreaks, endsEveryLineWithCrLfAndStopsAtNul) {
    const std::pair<std::string, std::string> rows[] = {
        {"", ""},
        {"A", "A\r\n"},
        {"a\nb", "a\r\nb\r\n"},
        {"a\rb\r", "a\r\nb\r\n"},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\n\rb", "a\r\n\r\nb\r\n"},
        {"\r\n", "\r\n"},
        {"a\r\n\r\n", "a\r\n\r\n"},
        {std::string("ab\0cd", 5), "ab\r\n"},
        {std::string("\0abc", 4), ""},
    };
    for (const auto& [input, expected] : rows) {
        EXPECT_EQ(NormalizeLineBreaks(input), expected);
    }
}

// A break that ends the text starts no empty line, so "a\r\n" gives one line. "\r\r\n\n" is CR,
// then CR LF, then LF, which gives three empty lines. Unlike NormalizeLineBreaks, a NUL stays
// inside its line.
TEST(SplitLines, cutsAtEveryLineBreakAndStartsNoLineAfterTheLast) {
    const std::pair<std::string, std::vector<std::string_view>> rows[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"\r\r\n\n", {"", "", ""}},
        {"a\r\n\r\nsheet", {"a", "", "sheet"}},
        {std::string("a\0b\nc", 5), {std::string_view("a\0b", 3), "c"}},
    };
    for (const auto& [input, expected] : rows) {
        // Streaming the input names the failing row, because the table itself has no labels.
        EXPECT_EQ(SplitLines(input), expected) << input;
    }
}

// Unlike NormalizeLineBreaks, NUL is an ordinary byte here. "\0\n\0" keeps both NULs, and its
// unterminated last line also receives a CR LF.
TEST(EndLinesWithCrLf, endsEveryLineWithCrLfAndKeepsNul) {
    const std::pair<std::string, std::string> rows[] = {
        {"", ""},
        {"a\nb\rc\r\n", "a\r\nb\r\nc\r\n"},
        {std::string("ab\0cd", 5), std::string("ab\0cd\r\n", 7)},
        {std::string("\0\n\0", 3), std::string("\0\r\n\0\r\n", 6)},
    };
    for (const auto& [input, expected] : rows) {
        EXPECT_EQ(EndLinesWithCrLf(input), expected);
    }
}

// An existing CR LF is left alone, but a lone CR or LF directly before one is a break of its own.
// "\r\r\n" therefore becomes two CR LFs, not one.
TEST(EndLinesWithCrLf, aTextAlreadyInCrLfComesOutAsItIsAndALoneBreakAnywhereIsMended) {
    const std::pair<std::string, std::string> rows[] = {
        {"a\r\n", "a\r\n"},
        {"\r\r\n", "\r\n\r\n"},
        {"\n\r\n", "\r\n\r\n"},
        {"a\r\nb\n\r\n", "a\r\nb\r\n\r\n"},
        {"a\r\nb\r\r\n", "a\r\nb\r\n\r\n"},
        {"a\r\nb", "a\r\nb\r\n"},
    };
    for (const auto& [input, expected] : rows) {
        EXPECT_EQ(EndLinesWithCrLf(input), expected);
    }
    // Long texts are checked in blocks: a lone CR or LF at, before or after a block's edge is still mended.
    std::string lines;
    // Each repetition is 16 text bytes plus CR LF, 18 bytes in all, so the text reaches 20016
    // bytes and spans several 4096-byte stretches.
    while (lines.size() < 20000) {
        lines += "<p>%%TITLE%%</p>\r\n";
    }
    // Text that is already all CR LF must come back byte for byte.
    EXPECT_EQ(EndLinesWithCrLf(lines), lines);
    // Positions just before, at and after 4096, one deep inside the text and one 4 bytes from the
    // end. At 20012 that last one falls on byte 14 of a line.
    for (size_t at : {size_t{4095}, size_t{4096}, size_t{4097}, size_t{12345}, lines.size() - 4}) {
        // Between two characters of a line, so the lone break cannot join a CR LF.
        while (lines[at - 1] == '\r' || lines[at - 1] == '\n' || lines[at] == '\r' || lines[at] == '\n') {
            // Only bytes 0, 16 and 17 of an 18-byte line touch a break, so the loop moves `at` by
            // at most two.
            ++at;
        }
        // Both kinds of lone break must be mended to a full CR LF at the same place; nothing else
        // in the text may change.
        for (const char lone : {'\r', '\n'}) {
            std::string input = lines;
            input.insert(at, 1, lone);
            std::string expected = lines;
            expected.insert(at, "\r\n");
            EXPECT_EQ(EndLinesWithCrLf(input), expected) << at;
        }
    }
}

// The second write replaces a longer content with a shorter one, so a leftover tail would show. A
// single directory entry afterwards proves the temporary file was renamed into place and not left
// beside it.
TEST(WriteFileAtomic, createsAndReplacesWholeFiles) {
    TempDir dir;
    const fs::path target = dir.path() / "page.htm";
    WriteFileAtomic(target, "first version");
    EXPECT_EQ(ReadFileBytes(target), "first version");
    WriteFileAtomic(target, "2");
    EXPECT_EQ(ReadFileBytes(target), "2");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Each row fails in a different way: a missing parent folder, a directory where the file should
// go, and a regular file used as a parent. Each must report the path as given and the system's
// reason text.
TEST(WriteFileAtomic, failureKeepsTheOldFileAndNamesPathAndReason) {
    TempDir dir;
    const fs::path target = dir.write("page.htm", "old page");
    // A folder standing where the file must go cannot be replaced by a file.
    fs::create_directory(dir.path() / "blocked");
    const struct {
        fs::path target;
        std::string reason;
    } rows[] = {
        {dir.path() / "missing" / "page.htm", "No such file or directory"},
        {dir.path() / "blocked", "Is a directory"},
        {dir.path() / "page.htm" / "inner", "Not a directory"},
    };
    for (const auto& row : rows) {
        try {
            WriteFileAtomic(row.target, "new page");
            ADD_FAILURE() << "no error for " << row.target;
        } catch (const FileError& error) {
            EXPECT_EQ(error.path(), row.target);
            EXPECT_NE(std::string(error.what()).find(row.target.string()), std::string::npos) << error.what();
            EXPECT_EQ(error.reason(), row.reason);
        }
    }
    EXPECT_EQ(ReadFileBytes(target), "old page");
    // The two entries are page.htm and blocked, so none of the failed attempts left a temporary
    // file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// Snapshot of the metadata that a replacement must carry over. The defaulted == lets EXPECT_EQ
// compare all three fields at once.
struct Attributes {
    mode_t mode;
    uid_t owner;
    gid_t group;
    bool operator==(const Attributes&) const = default;
};

Attributes attributesOf(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
    // 07777 keeps the permission bits plus the setuid, setgid and sticky bits and drops the
    // file-type bits of st_mode.
    return {static_cast<mode_t>(info.st_mode & 07777), info.st_uid, info.st_gid};
}

// A set of entry names, so before-and-after comparisons ignore the order in which the directory is
// iterated.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Each mode gets a freshly written file, which is chowned and chmodded before being replaced.
// 02750 also carries the setgid bit, and 0444 is read-only for its owner.
TEST(WriteFileAtomic, keepsThePermissionBitsOwnerAndGroupOfTheReplacedFile) {
    TempDir dir;
    // Only the superuser may give a file away; others keep their own owner and group.
    const bool superuser = ::geteuid() == 0;
    // A non-root user may chown a file to its own ids, so the owner and group checks still run,
    // only without a change of owner.
    const uid_t owner = superuser ? 4321 : ::geteuid();
    const gid_t group = superuser ? 8765 : ::getegid();
    for (const mode_t mode : {0600, 0640, 0755, 0444, 02750}) {
        SCOPED_TRACE(mode);
        const fs::path target = dir.write("settings.dat", "old");
        ASSERT_EQ(::chown(target.c_str(), owner, group), 0);
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        WriteFileAtomic(target, "new");
        EXPECT_EQ(ReadFileBytes(target), "new");
        EXPECT_EQ(attributesOf(target), (Attributes{mode, owner, group}));
        fs::remove(target);
    }
    // A brand-new file has no old attributes to copy, so the umask applies: 0666 with 027 masked
    // off is 0640.
    const mode_t mask = ::umask(027);
    WriteFileAtomic(dir.path() / "new.htm", "page");
    ::umask(mask);
    EXPECT_EQ(attributesOf(dir.path() / "new.htm").mode, 0640u) << "a new file: 0666 less the umask";
}

TEST(WriteFileAtomic, writesThroughASymbolicLinkToItsTargetAndKeepsTheLink) {
    TempDir dir;
    const fs::path pages = dir.path() / "pages";
    const fs::path real = dir.path() / "real";
    const struct {
        const char* name;
        // Links are created in the listed order, so a chain's first hop points at the second link.
        std::vector<std::pair<fs::path, fs::path>> links; // link, what it points to, first link first
        fs::path target;
        bool targetExists;
    } rows[] = {
        {"a relative link", {{pages / "page.htm", "../real/page.htm"}}, real / "page.htm", true},
        {"an absolute link", {{pages / "page.htm", real / "page.htm"}}, real / "page.htm", true},
        {"a chain of links",
         {{pages / "page.htm", "chain.htm"}, {pages / "chain.htm", real / "page.htm"}},
         real / "page.htm",
         true},
        {"a link to nowhere yet", {{pages / "page.htm", "../real/made.htm"}}, real / "made.htm", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Both folders are rebuilt for every row, so links and files from an earlier row cannot
        // satisfy a later one.
        fs::remove_all(pages);
        fs::remove_all(real);
        fs::create_directories(pages);
        fs::create_directories(real);
        if (row.targetExists) {
            dir.write(fs::relative(row.target, dir.path()), "old");
            // 0600 is set on purpose so that the check below can tell a kept mode from a mode
            // given to a fresh file.
            fs::permissions(row.target, fs::perms::owner_read | fs::perms::owner_write);
        }
        for (const auto& [link, to] : row.links) {
            fs::create_symlink(to, link);
        }
        const std::set<std::string> pagesBefore = namesIn(pages);

        // Every row writes through the same link path. The link stays a link, and the content
        // lands at the file at the end of the chain, which for the last row is created there.
        WriteFileAtomic(pages / "page.htm", "new");
        for (const auto& [link, to] : row.links) {
            EXPECT_TRUE(fs::is_symlink(link)) << link;
            EXPECT_EQ(fs::read_symlink(link), to) << link;
        }
        EXPECT_EQ(ReadFileBytes(row.target), "new");
        if (row.targetExists) {
            EXPECT_EQ(attributesOf(row.target).mode, 0600u);
        }
        // The link folder holds the same names as before, and the target folder holds only the
        // target, so no temporary file was left next to either.
        EXPECT_EQ(namesIn(pages), pagesBefore);
        EXPECT_EQ(namesIn(real), std::set<std::string>{row.target.filename().string()});
    }
}

// One path is a plain file and the other a link to a file. A failed write must leave content,
// mode, link and directory listings exactly as they were.
TEST(WriteFileAtomic, aWriteFailingPartWayKeepsTheFileItsModeAndTheLink) {
    TempDir dir;
    const fs::path file = dir.write("settings.dat", "old settings");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path target = dir.write("real/page.htm", "old page");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path link = dir.path() / "page.htm";
    fs::create_symlink("real/page.htm", link);
    const std::set<std::string> before = namesIn(dir.path());

    for (const fs::path& path : {file, link}) {
        SCOPED_TRACE(path);
        try {
            // A 4096-byte file size limit against a 100000-byte write makes the write fail
            // partway, after the temporary file has already been started.
            const test::ResourceLimit limit(RLIMIT_FSIZE, 4096);
            WriteFileAtomic(path, std::string(100000, 'x'));
            ADD_FAILURE() << "no error for a write beyond the file size limit";
        } catch (const FileError& error) {
            EXPECT_EQ(error.path(), path);
            EXPECT_EQ(error.reason(), "File too large");
        }
    }
    EXPECT_EQ(ReadFileBytes(file), "old settings");
    EXPECT_EQ(ReadFileBytes(target), "old page");
    // Both modes are still 0600, so a failed write neither replaces the file nor changes its
    // permissions.
    EXPECT_EQ(attributesOf(file).mode, 0600u);
    EXPECT_EQ(attributesOf(target).mode, 0600u);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(namesIn(dir.path()), before);
    EXPECT_EQ(namesIn(dir.path() / "real"), std::set<std::string>{"page.htm"});
}

TEST(WriteFileAtomic, whatIsNoRegularFileIsRefusedAndStaysAsItWas) {
    TempDir dir;
    // Special files the platform or user cannot create are skipped, because MakeSpecialFile
    // returned false for them.
    for (const test::SpecialFile kind : test::kSpecialFiles) {
        SCOPED_TRACE(test::SpecialFileName(kind));
        const fs::path standing = dir.path() / "standing";
        const fs::path link = dir.path() / "link.htm";
        fs::remove_all(standing);
        fs::remove_all(link);
        if (!test::MakeSpecialFile(standing, kind)) {
            continue;
        }
        fs::create_symlink("standing", link);
        // The file is addressed both directly and through a link. Either way the refusal must name
        // the path as given, not the path the link resolves to.
        for (const fs::path& target : {standing, link}) {
            try {
                WriteFileAtomic(target, "page");
                ADD_FAILURE() << "no error for " << target;
            } catch (const FileError& error) {
                EXPECT_EQ(error.path(), target);
                EXPECT_EQ(error.reason(), test::RefusalReason(kind));
                EXPECT_NE(std::string(error.what()).find(target.string()), std::string::npos) << error.what();
            }
        }
        EXPECT_TRUE(test::IsSpecialFile(standing, kind));
        EXPECT_TRUE(fs::is_symlink(link));
        // Only the special file and its link remain, so a refused write created nothing.
        EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"standing", "link.htm"}));
    }
}

TEST(WriteFileAtomic, aFileSizeLimitIsAWriteErrorEvenWithTheSignalsDefault) {
    TempDir dir;
    const fs::path target = dir.write("page.htm", "old page");
    // The default of SIGXFSZ ends the process: the write must fail instead, and clean up.
    std::signal(SIGXFSZ, SIG_DFL);
    try {
        const test::ResourceLimit limit(RLIMIT_FSIZE, 4096);
        WriteFileAtomic(target, std::string(100000, 'x'));
        ADD_FAILURE() << "no error for a write beyond the file size limit";
    } catch (const FileError& error) {
        EXPECT_EQ(error.reason(), "File too large");
    }
    EXPECT_EQ(ReadFileBytes(target), "old page");
    // The old page survives, and the only name in the folder is page.htm, so the partial temporary
    // file was removed.
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"page.htm"});
}

TEST(FileFunctions, aNameHoldingANulIsRefusedAndNothingIsTouched) {
    TempDir dir;
    dir.write("kept/page.htm", "page");
    // The 13-byte name has a NUL right after "kept/". A C string call would see only the existing
    // folder kept, so each helper must refuse the name rather than act on that folder.
    const fs::path cut = dir.path() / std::string("kept/\0-files", 13);
    const std::function<void()> calls[] = {
        [&] { RemoveFolder(cut); },
        [&] { WriteFileAtomic(cut, "x"); },
        [&] { ReplaceFolderAtomic(cut, [](const fs::path&) {}); },
        [&] { CopyFileFlushed(dir.path() / "kept/page.htm", cut); },
        [&] { ReadFileBytes(cut); },
    };
    for (const auto& call : calls) {
        try {
            call();
            ADD_FAILURE() << "a name with a NUL was taken";
        } catch (const FileError& error) {
            EXPECT_NE(error.reason().find("NUL"), std::string::npos) << error.what();
        }
        // After each refused call the folder still holds exactly its one untouched file.
        EXPECT_EQ(dir.read("kept/page.htm"), "page");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "kept"), fs::directory_iterator()), 1);
    }
}

TEST(ReadFileBytes, missingFileNamesPathAndReason) {
    TempDir dir;
    try {
        ReadFileBytes(dir.path() / "nothing.tem");
        FAIL();
    } catch (const FileError& error) {
        // The whole message is fixed: a prefix, the path in double quotes, a colon and the
        // system's reason.
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open file \"" + (dir.path() / "nothing.tem").string() + "\": No such file or directory");
    }
}

// The limit is inclusive: a 2048-byte file reads under a 2048 limit, while a 2047 limit raises
// LimitError instead of FileError.
TEST(ReadFileBytes, refusesFilesBeyondTheLimit) {
    TempDir dir;
    dir.write("big.dat", std::string(2048, 'x'));
    EXPECT_EQ(ReadFileBytes(dir.path() / "big.dat", 2048).size(), 2048u);
    EXPECT_THROW(ReadFileBytes(dir.path() / "big.dat", 2047), LimitError);
}

// Returns at most the requested number of bytes, and a shorter file whole. A missing file still
// raises FileError.
TEST(ReadFileStart, givesTheFirstBytesOrTheWholeShorterFile) {
    const TempDir dir;
    dir.write("a", "0123456789");
    EXPECT_EQ(ReadFileStart(dir.path() / "a", 4), "0123");
    EXPECT_EQ(ReadFileStart(dir.path() / "a", 100), "0123456789");
    EXPECT_THROW(ReadFileStart(dir.path() / "none", 4), FileError);
}

// A page named with a NUL makes a files folder "Output/\0..._files": removing it must not remove Output.
TEST(RemoveFolder, aNameHoldingANulIsRefusedAndTheFolderAboveStays) {
    const TempDir dir;
    dir.write("Output/page.htm", "kept");
    // The 8-byte last component starts with a NUL, so cut at that NUL the path would name Output
    // itself.
    EXPECT_THROW(RemoveFolder(dir.path() / "Output" / std::string("\0x_files", 8)), FileError);
    EXPECT_EQ(dir.read("Output/page.htm"), "kept");
    dir.write("Output/old_files/a", "gone");
    // An ordinary name is removed together with its contents.
    RemoveFolder(dir.path() / "Output" / "old_files");
    EXPECT_FALSE(fs::exists(dir.path() / "Output" / "old_files"));
}

// Each path component is matched against the entries of the folder found so far.
TEST(ResolveNoCase, findsEachComponentIgnoringLetterCase) {
    TempDir dir;
    dir.write("Templates/Offer.tem", "x");
    dir.write("Settings.DAT", "y");
    EXPECT_EQ(ResolveNoCase(dir.path(), "templates/offer.TEM"), dir.path() / "Templates" / "Offer.tem");
    EXPECT_EQ(ResolveNoCase(dir.path(), "settings.dat"), dir.path() / "Settings.DAT");
    // An exact name wins even when another spelling exists.
    dir.write("settings.dat", "z");
    EXPECT_EQ(ResolveNoCase(dir.path(), "settings.dat"), dir.path() / "settings.dat");
    // Missing components are kept as given.
    EXPECT_EQ(ResolveNoCase(dir.path(), "Output/page.htm"), dir.path() / "Output" / "page.htm");
    // The existing folder still takes its on-disk spelling, and only the missing file name is kept
    // as given.
    EXPECT_EQ(ResolveNoCase(dir.path(), "TEMPLATES/none.tem"), dir.path() / "Templates" / "none.tem");
}

} // namespace
} // namespace optiloom

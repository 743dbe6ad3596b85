#include "support/temp_dir.h"
#include "utils/errors.h"
#include "utils/file_io.h"
#include "utils/text_lines.h"

#include <gtest/gtest.h>

namespace optiloom {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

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

TEST(WriteFileAtomic, createsAndReplacesWholeFiles) {
    TempDir dir;
    const fs::path target = dir.path() / "page.htm";
    WriteFileAtomic(target, "first version");
    EXPECT_EQ(ReadFileBytes(target), "first version");
    WriteFileAtomic(target, "2");
    EXPECT_EQ(ReadFileBytes(target), "2");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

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
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(ReadFileBytes, missingFileNamesPathAndReason) {
    TempDir dir;
    try {
        ReadFileBytes(dir.path() / "nothing.tem");
        FAIL();
    } catch (const FileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open file \"" + (dir.path() / "nothing.tem").string() + "\": No such file or directory");
    }
}

TEST(ReadFileBytes, refusesFilesBeyondTheLimit) {
    TempDir dir;
    dir.write("big.dat", std::string(2048, 'x'));
    EXPECT_EQ(ReadFileBytes(dir.path() / "big.dat", 2048).size(), 2048u);
    EXPECT_THROW(ReadFileBytes(dir.path() / "big.dat", 2047), LimitError);
}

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
    EXPECT_EQ(ResolveNoCase(dir.path(), "TEMPLATES/none.tem"), dir.path() / "Templates" / "none.tem");
}

} // namespace
} // namespace optiloom

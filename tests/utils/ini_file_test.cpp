/*
 * Checks IniFile against a table of file texts: each text is parsed from a string and one key read
 * back with readString. The table shows how names, blanks, quotes, comments, duplicate keys and
 * sections, line breaks, long values and a leading byte order mark are handled. Further tests
 * cover hasSection on an empty section and IniFile::read with files that are missing, a directory
 * or over the size cap.
 */
#include "support/temp_dir.h"
#include "utils/errors.h"
#include "utils/ini_file.h"

#include <gtest/gtest.h>

namespace optiloom {
namespace {

// Rows show that section and key names ignore case and surrounding blanks. The first key and the
// first section of a name win, and a later section with the same name is not merged into it. Only
// a value wrapped in one matching pair of quotes loses them. A ';' starts a comment only at the
// start of a line. A value longer than 2047 bytes is cut to 2047, and its quotes are removed
// before the cut, so 3000 quoted x's give 2047 x's. A missing key, missing section or empty file
// gives an empty string.
TEST(IniFile, readsValuesByThePrivateProfileRules) {
    const std::string longValue(3000, 'x');
    const struct {
        const char* name;
        std::string file;
        const char* section;
        const char* key;
        std::string expected;
    } rows[] = {
        {"plain", "[Settings]\r\nAppName=My App\r\n", "Settings", "AppName", "My App"},
        {"names ignore case", "[sETTINGS]\nAPPNAME=x\n", "Settings", "AppName", "x"},
        {"blanks around names and values", "  [ Settings ]  \n \t AppName \t=  a  b \t\n", "Settings", "AppName",
         "a  b"},
        {"first key of a name", "[Settings]\nA=1\na=2\n", "Settings", "A", "1"},
        {"first section of a name", "[Settings]\nA=1\n[SETTINGS]\nA=2\nB=3\n", "Settings", "A", "1"},
        {"later section of the same name unread", "[Settings]\nA=1\n[SETTINGS]\nB=3\n", "Settings", "B", ""},
        {"other section", "[Other]\nA=1\n[Settings]\nA=2\n", "Other", "A", "1"},
        {"double quotes", "[S]\nA=\"  quoted \"\n", "S", "A", "  quoted "},
        {"single quotes", "[S]\nA='it'\n", "S", "A", "it"},
        {"unmatched quotes stay", "[S]\nA=\"it'\n", "S", "A", "\"it'"},
        {"a lone quote stays", "[S]\nA=\"\n", "S", "A", "\""},
        {"inner quotes stay", "[S]\nA=say \"hi\"\n", "S", "A", "say \"hi\""},
        {"comment line", "[S]\n;A=1\n  ; A=2\nA=3\n", "S", "A", "3"},
        {"semicolon inside a value", "[S]\nA=1 ; 2\n", "S", "A", "1 ; 2"},
        {"equals sign inside a value", "[S]\nA=b=c\n", "S", "A", "b=c"},
        {"line without equals sign", "[S]\nA\nA=1\n", "S", "A", "1"},
        {"key before any section", "A=1\n[S]\n", "S", "A", ""},
        {"lone CR line breaks", "[S]\rA=1\rB=2\r", "S", "B", "2"},
        {"bytes unchanged", "[S]\nA=caf\xE9 \xC3\xA9\x01\n", "S", "A", "caf\xE9 \xC3\xA9\x01"},
        {"empty value", "[S]\nA=\nA=1\n", "S", "A", ""},
        {"missing key", "[S]\nB=1\n", "S", "A", ""},
        {"missing section", "[T]\nA=1\n", "S", "A", ""},
        {"empty file", "", "S", "A", ""},
        {"value cut", "[S]\nA=" + longValue + "\n", "S", "A", longValue.substr(0, 2047)},
        {"quotes lost before the cut", "[S]\nA=\"" + longValue + "\"\n", "S", "A", longValue.substr(0, 2047)},
        {"a UTF-8 byte order mark before the first section", "\xEF\xBB\xBF[Settings]\r\nA=1\r\n", "Settings", "A", "1"},
        {"a byte order mark later is a value's bytes", "[S]\nA=\xEF\xBB\xBFx\n", "S", "A", "\xEF\xBB\xBFx"},
        {"only one mark skipped", "\xEF\xBB\xBF\xEF\xBB\xBF[S]\nA=1\n", "S", "A", ""},
        {"value of exactly 2047", "[S]\nA=" + longValue.substr(0, 2047), "S", "A", longValue.substr(0, 2047)},
    };
    for (const auto& row : rows) {
        // The row name labels a failure, since one parse serves only one lookup.
        EXPECT_EQ(IniFile::parse(row.file).readString(row.section, row.key), row.expected) << row.name;
    }
}

// A section header with no keys still counts, and the lookup ignores case.
TEST(IniFile, hasSectionEvenWhenEmpty) {
    const IniFile ini = IniFile::parse("[Settings]\n");
    EXPECT_TRUE(ini.hasSection("settings"));
    EXPECT_FALSE(ini.hasSection("Other"));
}

TEST(IniFile, readsFilesAndRefusesUnreadableOnes) {
    test::TempDir dir;
    const auto file = dir.write("dbconfig.dat", "[Settings]\nAppName=Branded\n");
    EXPECT_EQ(IniFile::read(file).readString("Settings", "AppName"), "Branded");
    // A missing file and a directory both raise FileError, while a file one byte over
    // kMaxIniFileBytes raises LimitError.
    EXPECT_THROW(IniFile::read(dir.path() / "missing.dat"), FileError);
    EXPECT_THROW(IniFile::read(dir.path()), FileError);
    dir.write("huge.dat", std::string(kMaxIniFileBytes + 1, ' '));
    EXPECT_THROW(IniFile::read(dir.path() / "huge.dat"), LimitError);
}

} // namespace
} // namespace optiloom

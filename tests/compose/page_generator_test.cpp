/*
 * Tests GeneratePage through a table in which each row holds a template's bytes, a lambda that
 * changes a default TPageSettings, and the exact bytes expected, and a single parameterised test
 * runs every row. The rows cover reading the template (a NUL ends it, every line end becomes CR
 * LF), how each setting is written into the page, the removal of list items whose bullet is empty,
 * and what the fixed replacement order means for placeholders typed into values. Separate tests
 * pin ReplaceAll's single left-to-right scan and how GeneratePageFromFolder finds, misses or fails
 * to read the template file.
 */
#include "compose/page_generator.h"
#include "support/temp_dir.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <functional>

namespace optiloom {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The name becomes the gtest test name, so it has to be unique and made only of letters, digits
// and underscores.
struct GeneratorRow {
    const char* name;
    std::string templateBytes;
    // Gets a default-constructed settings object and changes only what the row is about, so every
    // other placeholder shows its default form.
    std::function<void(TPageSettings&)> inputs;
    std::string expected;
};

// For rows that test the template alone, with every setting at its default.
const auto defaults = [](TPageSettings&) {};

const GeneratorRow kGeneratorRows[] = {
    // Reading the template.
    {"emptyTemplate_givesEmptyPage", "", defaults, ""},
    {"templateStartingWithNul_givesEmptyPage", std::string("\0%%TITLE%%", 10), defaults, ""},
    {"titleBetweenLetters_endsWithCrLf", "A%%TITLE%%B", [](TPageSettings& s) { s.edtTitle = "T"; }, "ATB\r\n"},
    {"lfAndCrLineEnds_becomeCrLf", "a\nb\rc\r\nd", defaults, "a\r\nb\r\nc\r\nd\r\n"},
    {"emptyLinesKept", "a\r\n\r\n\nb\n", defaults, "a\r\n\r\n\r\nb\r\n"},
    {"nulEndsTheTemplate", std::string("a\nb\0%%TITLE%%\nc", 15), [](TPageSettings& s) { s.edtTitle = "T"; },
     "a\r\nb\r\n"},
    {"noPlaceholders_onlyLineEndsChange", "<p>100% plain</p>\n<b>%%</b>", defaults,
     "<p>100% plain</p>\r\n<b>%%</b>\r\n"},

    // Value forms.
    {"uncheckedStyles_areNormal",
     "%%HUNDERLINE%% %%HITALIC%% %%HBOLD%% %%IUNDERLINE%% %%IITALIC%% %%IBOLD%% %%BUNDERLINE%% %%BITALIC%% "
     "%%BBOLD%%",
     defaults, "normal normal normal normal normal normal normal normal normal\r\n"},
    {"checkedStyles_areTheirWords",
     "%%HUNDERLINE%% %%HITALIC%% %%HBOLD%% %%IUNDERLINE%% %%IITALIC%% %%IBOLD%% %%BUNDERLINE%% %%BITALIC%% "
     "%%BBOLD%%",
     [](TPageSettings& s) {
         // All nine flags set: each style placeholder becomes its own word (underline, italic or
         // bold) instead of "normal".
         s.chkHUnderline = s.chkHItalic = s.chkHBold = true;
         s.chkIUnderline = s.chkIItalic = s.chkIBold = true;
         s.chkBUnderline = s.chkBItalic = s.chkBBold = true;
     },
     "underline italic bold underline italic bold underline italic bold\r\n"},
    {"eachStyleFlagGoesToItsOwnPlaceholder", "%%HUNDERLINE%% %%IITALIC%% %%BBOLD%% %%HBOLD%%",
     [](TPageSettings& s) {
         s.chkHUnderline = true;
         s.chkIItalic = true;
         s.chkBBold = true;
     },
     "underline italic bold normal\r\n"},
    {"colours_asHtmlText", "%%HCOLOR%% %%ICOLOR%% %%BCOLOR%%",
     [](TPageSettings& s) {
         // The expected text reads the colour low byte first: 0x000000FF gives #FF0000 and
         // 0x00FF0000 gives #0000FF. A top byte of 0xFF is dropped, so 0xFF00000F gives #0F0000,
         // while the next rows show that a top byte of 0x00 leaves the value as it is and a top
         // byte of 0x01 gives #000000.
         s.cbxHColor = 0x000000FFu;
         s.cbxIColor = 0x00FF0000u;
         s.cbxBColor = 0xFF00000Fu;
     },
     "#FF0000 #0000FF #0F0000\r\n"},
    {"colourNoChoiceHas_isUsedAsItIs", "%%HCOLOR%%", [](TPageSettings& s) { s.cbxHColor = 0x00123456u; },
     "#563412\r\n"},
    {"noColourAtAll_readsAsNoSelection", "%%HCOLOR%%", [](TPageSettings& s) { s.cbxHColor = 0x01123456u; },
     "#000000\r\n"},
    {"sizes_asPlainDecimal", "%%HSIZE%%|%%ISIZE%%|%%BSIZE%%",
     [](TPageSettings& s) {
         // Sizes come out as plain decimal text: -7 keeps its sign, and 3000000000, beyond a
         // 32-bit int, is expected unchanged.
         s.cbxHSize = 34;
         s.cbxISize = -7;
         s.cbxBSize = 3000000000;
     },
     "34|-7|3000000000\r\n"},
    {"fontsAndTitle_notStripped", "[%%HFONT%%][%%IFONT%%][%%BFONT%%][%%TITLE%%]",
     [](TPageSettings& s) {
         // Fonts and the title go in exactly as typed: a trailing CR LF stays and an empty font
         // leaves an empty pair of brackets.
         s.cbxHFont = "Times New Roman";
         s.cbxIFont = "Verdana\r\n";
         s.cbxBFont = "";
         s.edtTitle = "T\r\n";
     },
     "[Times New Roman][Verdana\r\n][][T\r\n]\r\n"},
    {"texts_loseOneTrailingLineBreak", "[%%METATAGS%%][%%HEADLINE%%][%%INTRO%%][%%AUTORESPONDER%%]",
     [](TPageSettings& s) {
         // Only one trailing CR LF pair is removed: "H\r\n\r\n" keeps one, a leading CR LF stays,
         // and a trailing lone LF or lone CR is kept.
         s.memMetatags = "\r\nm\r\n";
         s.memHeadline = "H\r\n\r\n";
         s.memIntroduction = "I\n";
         s.memAutoresponder = "A\r";
     },
     "[\r\nm][H\r\n][I\n][A\r]\r\n"},
    {"introPlaceholderIsTheShortForm", "%%INTRODUCTION%%|%%INTRO%%", [](TPageSettings& s) { s.memIntroduction = "i"; },
     "%%INTRODUCTION%%|i\r\n"},
    {"otherCasesAndUnknownNames_stay", "%%title%% %%Title%% %%FOO%% %%HEADLINE %%", defaults,
     "%%title%% %%Title%% %%FOO%% %%HEADLINE %%\r\n"},
    {"everyOccurrenceReplaced", "%%TITLE%%,%%TITLE%%\n%%TITLE%%", [](TPageSettings& s) { s.edtTitle = "t"; },
     "t,t\r\nt\r\n"},
    {"matchesDoNotOverlap", "%%%TITLE%%%%TITLE%%%TITLE%%", [](TPageSettings& s) { s.edtTitle = "T"; },
     "%TT%TITLE%%\r\n"},

    // Bullets.
    {"emptyBullet3_listItemVanishes", "<ul><li>%%BULLET2%%</li><li>%%BULLET3%%</li></ul>",
     [](TPageSettings& s) { s.memBullet2 = "two"; }, "<ul><li>two</li></ul>\r\n"},
    {"emptyBullet1_styledItemVanishes", "<li style=\"margin-top: 0px;\">%%BULLET1%%</li>|", defaults, "|\r\n"},
    {"bullet1Filled_keepsItsStyledItem", "<li style=\"margin-top: 0px;\">%%BULLET1%%</li>",
     [](TPageSettings& s) { s.memBullet1 = "one\r\n"; }, "<li style=\"margin-top: 0px;\">one</li>\r\n"},
    {"emptyBullet1_bareItemStaysEmpty", "<li>%%BULLET1%%</li>", defaults, "<li></li>\r\n"},
    {"emptyBullet2_styledItemStaysEmpty", "<li style=\"margin-top: 0px;\">%%BULLET2%%</li>", defaults,
     "<li style=\"margin-top: 0px;\"></li>\r\n"},
    {"emptyBullet_otherFormsBecomeEmptyItems", "<li class=\"x\">%%BULLET3%%</li><li> %%BULLET4%%</li>", defaults,
     "<li class=\"x\"></li><li> </li>\r\n"},
    {"allSixEmpty_allItemsVanish",
     "<ul><li style=\"margin-top: 0px;\">%%BULLET1%%</li><li>%%BULLET2%%</li><li>%%BULLET3%%</li>"
     "<li>%%BULLET4%%</li><li>%%BULLET5%%</li><li>%%BULLET6%%</li></ul>",
     defaults, "<ul></ul>\r\n"},
    {"allSixFilled_inTheirOrder",
     "<li style=\"margin-top: 0px;\">%%BULLET1%%</li><li>%%BULLET2%%</li><li>%%BULLET3%%</li>"
     "<li>%%BULLET4%%</li><li>%%BULLET5%%</li><li>%%BULLET6%%</li>",
     [](TPageSettings& s) {
         // Six filled bullets keep their items and their template order, the styled first item
         // included.
         s.memBullet1 = "1";
         s.memBullet2 = "2";
         s.memBullet3 = "3";
         s.memBullet4 = "4";
         s.memBullet5 = "5";
         s.memBullet6 = "6";
     },
     "<li style=\"margin-top: 0px;\">1</li><li>2</li><li>3</li><li>4</li><li>5</li><li>6</li>\r\n"},
    {"bulletOfOneLineBreak_isEmpty", "<li>%%BULLET5%%</li>", [](TPageSettings& s) { s.memBullet5 = "\r\n"; }, "\r\n"},
    {"bulletOfSpaces_isNotEmpty", "<li>%%BULLET6%%</li>", [](TPageSettings& s) { s.memBullet6 = "  "; },
     "<li>  </li>\r\n"},

    // Consequences of the fixed order.
    {"stylePlaceholderInText_staysLiteral", "%%TITLE%%|%%HEADLINE%%|%%BULLET1%%",
     [](TPageSettings& s) {
         // Style placeholders are replaced before these values are inserted, so placeholders of
         // that kind typed into the title, the headline or a bullet come through literally.
         s.edtTitle = "%%HCOLOR%%";
         s.memHeadline = "%%BFONT%%";
         s.memBullet1 = "%%HSIZE%%";
     },
     "%%HCOLOR%%|%%BFONT%%|%%HSIZE%%\r\n"},
    {"laterPlaceholderInEarlierValue_isReplaced", "%%HEADLINE%%|%%BULLET1%%",
     [](TPageSettings& s) {
         // Placeholders that are replaced later in the order do get replaced inside earlier
         // values: the headline's %%BULLET2%% becomes "two", the bullet's %%AUTORESPONDER%%
         // becomes "<form>".
         s.memHeadline = "see %%BULLET2%%";
         s.memBullet1 = "code: %%AUTORESPONDER%%";
         s.memBullet2 = "two";
         s.memAutoresponder = "<form>";
     },
     "see two|code: <form>\r\n"},
    {"valueNeverExpandsItself", "%%TITLE%%", [](TPageSettings& s) { s.edtTitle = "a %%TITLE%% b"; },
     "a %%TITLE%% b\r\n"},
    {"autoresponderIsNeverReplaced", "%%AUTORESPONDER%%",
     [](TPageSettings& s) {
         // The autoresponder text comes through unchanged, even placeholders whose values are set
         // and its own placeholder.
         s.edtTitle = "T";
         s.memBullet1 = "one";
         s.memAutoresponder = "%%TITLE%% %%BULLET1%% %%HCOLOR%% %%AUTORESPONDER%%";
     },
     "%%TITLE%% %%BULLET1%% %%HCOLOR%% %%AUTORESPONDER%%\r\n"},
    {"fragmentTypedIntoHeadline_vanishesWithEmptyBullet", "%%HEADLINE%%|<li>%%BULLET2%%</li>",
     [](TPageSettings& s) { s.memHeadline = "x<li>%%BULLET2%%</li>y"; }, "xy|\r\n"},
    {"fragmentInsideBulletText_becomesEmptyItem", "<li>%%BULLET1%%</li>",
     [](TPageSettings& s) { s.memBullet1 = "a<li>%%BULLET2%%</li>b"; }, "<li>a<li></li>b</li>\r\n"},
    {"bulletPlaceholderInTitle_emptyBulletGivesNothing", "[%%TITLE%%]",
     [](TPageSettings& s) { s.edtTitle = "%%BULLET3%%"; }, "[]\r\n"},
    {"insertedLoneLineBreaks_stayInThePageText", "%%HEADLINE%%", [](TPageSettings& s) { s.memHeadline = "a\nb\rc"; },
     "a\nb\rc\r\n"},
};

class GeneratePageTable : public ::testing::TestWithParam<GeneratorRow> {};

// Each row starts from fresh default settings, so no row's changes reach another row.
TEST_P(GeneratePageTable, givesExpectedBytes) {
    const GeneratorRow& row = GetParam();
    TPageSettings settings;
    row.inputs(settings);
    EXPECT_EQ(GeneratePage(row.templateBytes, settings), row.expected);
}

// Naming each instance after its row means a failure reports the row's name rather than an index.
INSTANTIATE_TEST_SUITE_P(Rows, GeneratePageTable, ::testing::ValuesIn(kGeneratorRows),
                         [](const ::testing::TestParamInfo<GeneratorRow>& info) { return info.param.name; });

// "aaaa" with "aa" gives two matches, at 0 and 2, and so "aa". "xyx" gives "xxyxx" without
// looping, because inserted text is never searched again.
TEST(ReplaceAll, scansLeftToRightWithoutRescanningInsertions) {
    EXPECT_EQ(ReplaceAll("aaaa", "aa", "a"), "aa");
    EXPECT_EQ(ReplaceAll("xyx", "x", "xx"), "xxyxx");
    EXPECT_EQ(ReplaceAll("abc", "d", "e"), "abc");
    // An empty search text leaves the input as it is instead of matching everywhere.
    EXPECT_EQ(ReplaceAll("abc", "", "e"), "abc");
    EXPECT_EQ(ReplaceAll("", "a", "e"), "");
    EXPECT_EQ(ReplaceAll("abab", "ab", ""), "");
}

// Only "Other.tem" exists, so the template "Offer" is missing and the page is empty rather than an
// error.
TEST(GeneratePageFromFolder, missingTemplate_givesEmptyPage) {
    TempDir dir;
    dir.write("Templates/Other.tem", "x");
    TPageSettings settings;
    settings.cbxTemplates = "Offer";
    EXPECT_EQ(GeneratePageFromFolder(dir.appDir(), settings), "");
    // A folder of that name is no template either.
    fs::create_directories(dir.path() / "Templates" / "Offer.tem");
    // A directory named like the template counts as missing too: the lookup wants a regular file.
    EXPECT_EQ(GeneratePageFromFolder(dir.appDir(), settings), "");
}

// Both the folder and the file are in lower case while the setting says "Offer" and the code asks
// for "Templates", so the lookup ignores letter case in both names.
TEST(GeneratePageFromFolder, findsTheFileWhateverItsLetterCase) {
    TempDir dir;
    dir.write("templates/offer.tem", "<h1>%%HEADLINE%%</h1>");
    TPageSettings settings;
    settings.cbxTemplates = "Offer";
    settings.memHeadline = "Hello";
    EXPECT_EQ(GeneratePageFromFolder(dir.appDir(), settings), "<h1>Hello</h1>\r\n");
}

TEST(GeneratePageFromFolder, unreadableTemplate_throwsFileErrorWithPathAndReason) {
    TempDir dir;
    fs::create_directories(dir.path() / "Templates");
    // A regular file that opens but whose reading fails: the process's own memory at address 0.
    const fs::path link = dir.path() / "Templates" / "Broken.tem";
    // Depends on Linux's /proc, where reading the process's memory at offset 0 fails with EIO.
    fs::create_symlink("/proc/self/mem", link);
    TPageSettings settings;
    settings.cbxTemplates = "Broken";
    try {
        GeneratePageFromFolder(dir.appDir(), settings);
        FAIL() << "no error";
    } catch (const FileError& error) {
        // The error carries the path as it was opened (the link, not its target), the system's
        // text for the failure, and a message that names the path.
        EXPECT_EQ(error.path(), link);
        EXPECT_EQ(error.reason(), "Input/output error");
        EXPECT_NE(std::string(error.what()).find(link.string()), std::string::npos);
    }
}

} // namespace
} // namespace optiloom

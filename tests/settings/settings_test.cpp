/*
 * Checks the settings building blocks one at a time: the 50-entry colour table and how a colour
 * value maps to a list position, the font list's sorting and name matching, the parsing of size
 * texts, the page defaults with the size rule, and the table of settings-file keys with how each
 * kind of field is written and read back. Most tests are rows of input and expected result run
 * through a single function, with the input printed on failure.
 */
#include "settings/colors.h"
#include "settings/font_list.h"
#include "settings/page_settings.h"
#include "settings/settings_fields.h"
#include "settings/size_text.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <set>

namespace optiloom {
namespace {

// The first 20 entries are plain colours and entries 20 to 49 are system colours, as the two loops
// below check.
TEST(ColorEntries, holdFiftyDistinctNamedColoursInListOrder) {
    ASSERT_EQ(kColorEntries.size(), 50u);
    std::set<std::string_view> names;
    for (const auto& entry : kColorEntries) {
        names.insert(entry.name);
    }
    EXPECT_EQ(names.size(), 50u);
    EXPECT_EQ(kColorEntries[0].name, "clBlack");
    EXPECT_EQ(kColorEntries[19].name, "clMedGray");
    EXPECT_EQ(kColorEntries[19].value, 0x00A4A0A0u);
    EXPECT_EQ(kColorEntries[49].name, "clWindowText");
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(IsSystemColor(kColorEntries[static_cast<size_t>(i)].value));
    }
    for (int i = 20; i < 50; ++i) {
        EXPECT_TRUE(IsSystemColor(kColorEntries[static_cast<size_t>(i)].value));
    }
}

// Each row gives the value set, the list position ColorIndexOf must find, and what
// ColorChoiceValue reads back for it.
TEST(ColorChoice, selectsTheFirstEntryWithTheExactValue) {
    const struct {
        TColor set;
        int index;
        // A plain value without an entry reads back as itself; a value that is neither plain nor
        // in the list reads as 0xFF000000, the same as clScrollBar at position 44.
        TColor reads;
    } rows[] = {
        {0x000000FFu, 9, 0x000000FFu},                                  // clRed
        {0x00123456u, -1, 0x00123456u},                                 // no entry: a custom colour, as it is
        {0x01123456u, -1, 0xFF000000u},                                 // neither plain nor an entry: none
        {0xFF000000u, 44, 0xFF000000u},                                 // clScrollBar reads like no selection
        {0xFF00000Fu, 24, 0xFF00000Fu},                                 // clBtnFace
        {0x00000000u, 0, 0x00000000u},  {0x0000000Fu, -1, 0x0000000Fu}, // a system colour's low bytes: custom
        {0xFF00003Fu, -1, 0xFF000000u},                                 // a system colour the list lacks: none
    };
    for (const auto& row : rows) {
        // The value is printed in hex so a failing row can be found.
        EXPECT_EQ(ColorIndexOf(row.set), row.index) << std::hex << row.set;
        EXPECT_EQ(ColorChoiceValue(row.set), row.reads) << std::hex << row.set;
    }
}

// The second "Arial" is dropped, and since case is ignored "arial black" sorts after "Arial" and
// before "Courier New".
TEST(FontList, keepsEachNameOnceSortedIgnoringCase) {
    const FontList fonts({"verdana", "Arial", "DejaVu Sans", "arial black", "Arial", "Courier New"});
    const std::vector<std::string> expected = {"Arial", "arial black", "Courier New", "DejaVu Sans", "verdana"};
    EXPECT_EQ(fonts.names(), expected);
}

// select returns the list's own spelling on a whole-name match ignoring case, otherwise the second
// argument; a prefix such as "Liberation" does not match.
TEST(FontList, selectsByNameIgnoringCaseAndKeepsTheShownNameOtherwise) {
    const FontList fonts({"Liberation Sans", "Liberation Serif", "DejaVu Sans"});
    EXPECT_EQ(fonts.select("liberation sans", "Arial"), "Liberation Sans");
    EXPECT_EQ(fonts.select("LIBERATION SERIF", "Arial"), "Liberation Serif");
    // "Arial" is absent here, so the fallback is returned even though it is itself a list entry.
    EXPECT_EQ(fonts.select("Arial", "DejaVu Sans"), "DejaVu Sans");
    EXPECT_EQ(fonts.select("", "Arial"), "Arial");
    EXPECT_EQ(fonts.select("Liberation", "Arial"), "Arial");
}

// Depends on the fonts installed where the test runs.
TEST(FontList, installedListHoldsTrueTypeFamiliesOnce) {
    const FontList fonts = FontList::installed();
    // fonts-liberation is one of the packages the build installs.
    EXPECT_TRUE(fonts.find("Liberation Sans").has_value());
    // A strict less-than between neighbours proves both the order and that no name repeats,
    // ignoring case.
    for (size_t i = 1; i < fonts.names().size(); ++i) {
        EXPECT_TRUE(LessIgnoreAsciiCase(fonts.names()[i - 1], fonts.names()[i]));
    }
}

// The second argument is the text so far: a minus is accepted while the text holds none, wherever
// it goes, and "1-" is then refused by SizeTextValue.
TEST(SizeText, acceptsDigitsAndOneMinus) {
    EXPECT_TRUE(IsSizeCharAccepted('7', ""));
    EXPECT_TRUE(IsSizeCharAccepted('-', "12"));
    EXPECT_FALSE(IsSizeCharAccepted('-', "-12"));
    for (char c : {'a', '+', '.', ' ', '\r', 'e'}) {
        EXPECT_FALSE(IsSizeCharAccepted(c, "12")) << c;
    }
}

// An empty text, a lone minus or a misplaced minus gives no value, leading zeros are read away,
// and 2147483647 is the largest accepted.
TEST(SizeText, becomesAValueOnlyAsAWholeNumber) {
    const std::pair<std::string, std::optional<SizeValue>> rows[] = {
        {"0", 0},           {"34", 34},          {"-3", -3},           {"007", 7},
        {"", std::nullopt}, {"-", std::nullopt}, {"1-", std::nullopt}, {"2147483647", 2147483647},
    };
    for (const auto& [text, value] : rows) {
        EXPECT_EQ(SizeTextValue(text), value) << text;
    }
    // One past 2147483647 throws rather than giving no value, as does a large negative.
    EXPECT_THROW(SizeTextValue("2147483648"), ConversionError);
    EXPECT_THROW(SizeTextValue("-99999999999"), ConversionError);
}

TEST(PageSettings, defaultsAreTheWizardsDefaults) {
    const TPageSettings s;
    EXPECT_EQ(s.cbxTemplates, "Template 1");
    EXPECT_EQ(s.cbxHFont, "Arial");
    EXPECT_EQ(s.cbxHSize, 34);
    EXPECT_EQ(s.cbxISize, 13);
    EXPECT_EQ(s.cbxBSize, 13);
    EXPECT_EQ(s.cbxHColor, 0u);
    EXPECT_EQ(s.edtFilename, "squeeze.htm");
    EXPECT_TRUE(s.rbtSaveWeb);
    EXPECT_FALSE(s.rbtClipboard);
    // ApplySizeRule lifts anything below 1 to 1 and leaves 5,000,000,000 as it is, so it has no
    // upper bound.
    EXPECT_EQ(ApplySizeRule(0), 1);
    EXPECT_EQ(ApplySizeRule(-7), 1);
    EXPECT_EQ(ApplySizeRule(1), 1);
    EXPECT_EQ(ApplySizeRule(5000000000), 5000000000);
}

// Lookup ignores case ("hsize" finds position 6), and a name outside the table gives nullptr.
TEST(SettingsFields, holdThirtyKeysInFileOrder) {
    ASSERT_EQ(kSettingsFields.size(), 30u);
    EXPECT_EQ(kSettingsFields.front().key, "Title");
    EXPECT_EQ(kSettingsFields[19].key, "Autoresponder");
    EXPECT_EQ(kSettingsFields[20].key, "Filename");
    EXPECT_EQ(kSettingsFields.back().key, "BBold");
    EXPECT_EQ(FindSettingsField("hsize"), &kSettingsFields[6]);
    EXPECT_EQ(FindSettingsField("Output"), nullptr);
}

// AllSettingsFields lists the thirty table entries first, in order, then the added ones, starting
// at position 30.
TEST(SettingsFields, addedKeysFollowTheThirtyAndAreFoundByName) {
    const std::vector<const SettingsField*>& all = AllSettingsFields();
    ASSERT_EQ(all.size(), kSettingsFields.size() + AddedSettingsFields().size());
    EXPECT_EQ(all[29], &kSettingsFields.back());
    EXPECT_EQ(all[30], &AddedSettingsFields().front());
    EXPECT_EQ(AddedSettingsFields().front().key, "Template");
    EXPECT_EQ(FindSettingsField("template")->text, &TPageSettings::cbxTemplates);
    // A key names one field: the settings file finds entries by it.
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(FindSettingsField(all[i]->key), all[i]) << all[i]->key;
    }
}

// Encoding traced: a trailing line break is dropped, true writes "-1" and false "0", and a
// negative size is written unchanged.
TEST(SettingsFields, encodeEachKind) {
    TPageSettings s;
    s.memHeadline = "Line\r\n";
    s.cbxHColor = 0xFF00000Fu;
    s.cbxIColor = 0x00123456u; // no entry has it: a custom colour, written as it is
    s.cbxHSize = -4;
    s.chkBBold = true;
    const auto encode = [&](std::string_view key) { return EncodeFieldValue(s, *FindSettingsField(key)); };
    EXPECT_EQ(encode("Headline"), "Line");
    // Colours are written with the low byte first: 0x00123456 gives #563412, and for 0xFF00000F
    // the high byte is not written.
    EXPECT_EQ(encode("HColor"), "#0F0000");
    EXPECT_EQ(encode("IColor"), "#563412");
    EXPECT_EQ(encode("HSize"), "-4");
    EXPECT_EQ(encode("BBold"), "-1");
    EXPECT_EQ(encode("BItalic"), "0");
    EXPECT_EQ(encode("Filename"), "squeeze.htm");
}

// Reading reverses the colour order, so #FF0000 becomes 0x000000FF; a font takes the list's
// spelling, and an unknown one leaves the field as it was.
TEST(SettingsFields, applyByKindWithTheLoadRules) {
    const FontList fonts({"Liberation Sans"});
    TPageSettings s;
    const auto apply = [&](std::string_view key, std::string_view value) {
        ApplyFieldValue(s, *FindSettingsField(key), value, fonts);
    };
    apply("HColor", "#FF0000");
    EXPECT_EQ(s.cbxHColor, 0x000000FFu);
    apply("HFont", "LIBERATION sans");
    EXPECT_EQ(s.cbxHFont, "Liberation Sans");
    apply("HFont", "Nope");
    EXPECT_EQ(s.cbxHFont, "Liberation Sans");
    // The size rule applies on load, so 0 becomes 1; a leading space is accepted but a trailing
    // one throws below.
    apply("HSize", "0");
    EXPECT_EQ(s.cbxHSize, 1);
    apply("ISize", " 12");
    EXPECT_EQ(s.cbxISize, 12);
    apply("HBold", "True");
    EXPECT_TRUE(s.chkHBold);
    // Only the first part of a line is the key, so an '=' inside the value is kept.
    apply("Title", "a=b");
    EXPECT_EQ(s.edtTitle, "a=b");
    // Each refused value throws before changing anything, so the settings still equal this copy
    // afterwards.
    const TPageSettings before = s;
    EXPECT_THROW(apply("HSize", "12 "), ConversionError);
    EXPECT_THROW(apply("HBold", "yes"), ConversionError);
    EXPECT_THROW(apply("HColor", "#GG0000"), ConversionError);
    EXPECT_EQ(s, before);
}

} // namespace
} // namespace optiloom

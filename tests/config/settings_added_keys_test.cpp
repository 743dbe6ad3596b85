// The keys added after the 30: written after them, found by name in any order, and invisible to a reader that
// knows only the 30.
#include "config/settings_file.h"
#include "config/tagged_text.h"
#include "settings/colors.h"
#include "settings/settings_fields.h"
#include "support/settings_text.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

namespace optiloom {
namespace {

// Two names; otherValue uses Verdana as the font that differs from the default.
const FontList& testFonts() {
    static const FontList fonts({"Arial", "Verdana"});
    return fonts;
}

// Builds one tagged entry ending in CRLF, in the same form a save writes, so tests can compare
// saved bytes against it; for example, entry("Template", "Blue Sky") gives <%%Template%%>Blue
// Sky<%%/Template%%> followed by CRLF.
std::string entry(std::string_view key, std::string_view value) {
    return "<%%" + std::string(key) + "%%>" + std::string(value) + "<%%/" + std::string(key) + "%%>\r\n";
}

// The 30 entries as the program wrote them before any key was added: Windows-1252 texts, odd spacing kept.
std::string oldFile() {
    std::string out;
    // Walks the table in its order with default values, so only the two replaced values hold bytes
    // outside ASCII.
    for (const SettingsField& field : kSettingsFields) {
        std::string value = EncodeFieldValue(TPageSettings{}, field);
        if (field.key == "Title") {
            value = " Caf\xE9 \x96 50% off ";
        } else if (field.key == "Bullet1") {
            value = "\x93one\x94\r\ntwo";
        }
        out += entry(field.key, value);
    }
    return out;
}

// A value of the field's kind that differs from the default.
std::string otherValue(const SettingsField& field) {
    // For each kind, returns text that loads into a value other than the default, so each added
    // field on its own makes the settings differ.
    switch (field.kind) {
    case FieldKind::Line:
    case FieldKind::Text:
        return "value of " + std::string(field.key);
    case FieldKind::Font:
        return "Verdana";
    case FieldKind::Colour:
        return "#FF0000";
    case FieldKind::Size:
        return "77";
    case FieldKind::Flag:
        // Flips the flag: a default written as "0" gets "-1", and any other default gets "0".
        return EncodeFieldValue(TPageSettings{}, field) == "0" ? "-1" : "0";
    }
    // Reached only if kind holds a value the switch does not list.
    return {};
}

TEST(SettingsAddedKeys, eachAddedKeyTravelsUnderItsOwnName) {
    // Tests one added field at a time, so two keys swapped in the table cannot pass by carrying
    // equal values.
    for (const SettingsField& field : AddedSettingsFields()) {
        TPageSettings saved;
        ApplyFieldValue(saved, field, otherValue(field), testFonts());
        ASSERT_NE(saved, TPageSettings{}) << field.key;
        // Both the plain decoder and ReadSettingsFile, which also reports the origin, must give
        // the same settings back.
        EXPECT_EQ(DecodeSettingsFile(EncodeSettingsFile(saved), TPageSettings{}, testFonts()), saved) << field.key;
        const LoadedSettingsFile read = ReadSettingsFile(EncodeSettingsFile(saved), TPageSettings{}, testFonts());
        EXPECT_EQ(read.settings, saved) << field.key;
    }
}

TEST(SettingsAddedKeys, anOldFileLoadedAndSavedKeepsItsThirtyEntriesBytesAndGainsTheAddedOnes) {
    TPageSettings current;
    current.cbxTemplates = "Free Report";
    // oldFile has no Template entry, so the template keeps the value from current.
    const LoadedSettingsFile loaded = ReadSettingsFile(oldFile(), current, testFonts());
    EXPECT_EQ(loaded.origin.encoding(), TextEncoding::Windows1252);
    // A missing added entry leaves its input as it was.
    EXPECT_EQ(loaded.settings.cbxTemplates, "Free Report");

    const EncodedSettingsFile saved = EncodeSettingsFile(loaded.settings, loaded.origin);
    // The first oldFile().size() bytes must be unchanged: none of the 30 entries was edited, so
    // each keeps its Windows-1252 bytes.
    ASSERT_GT(saved.bytes.size(), oldFile().size());
    EXPECT_EQ(saved.bytes.substr(0, oldFile().size()), oldFile());
    std::string added;
    for (const SettingsField& field : AddedSettingsFields()) {
        added += entry(field.key, EncodeFieldValue(loaded.settings, field));
    }
    // The rest is exactly the added entries, in table order, with the loaded values.
    EXPECT_EQ(saved.bytes.substr(oldFile().size()), added);
    // Saved again unchanged, the file stays as it is.
    const LoadedSettingsFile again = ReadSettingsFile(saved.bytes, TPageSettings{}, testFonts());
    EXPECT_EQ(again.settings, loaded.settings);
    EXPECT_EQ(EncodeSettingsFile(again.settings, again.origin).bytes, saved.bytes);
}

TEST(SettingsAddedKeys, aReaderOfTheThirtyReadsTheSameFromAFileWithAddedEntries) {
    TPageSettings s;
    s.edtTitle = "Title";
    // Looks like a BBold entry but is the Template value; the real BBold entry comes before it.
    s.cbxTemplates = "<%%BBold%%>-1<%%/BBold%%>"; // no value of an added entry reaches the 30
    const std::string withAdded = EncodeSettingsFile(s);
    TaggedText newer(withAdded);
    // Cut at the position of the Template tag, so the older text holds only the 30 entries.
    const std::string thirtyOnly = test::SettingsFileText({}, s).substr(0, withAdded.find("<%%Template%%>"));
    TaggedText older(thirtyOnly);
    for (const SettingsField& field : kSettingsFields) {
        const std::string open = "<%%" + std::string(field.key) + "%%>";
        const std::string close = "<%%/" + std::string(field.key) + "%%>";
        // ExtractTagged is called in table order on both texts and each search continues past the
        // last entry, so the look-alike BBold inside the Template value is never reached.
        EXPECT_EQ(newer.ExtractTagged(open, close), older.ExtractTagged(open, close)) << field.key;
    }
}

TEST(SettingsAddedKeys, addedEntriesAreFoundAmongOthersAfterTheThirty) {
    // The default file cut just before the first added entry.
    const std::string thirty = test::SettingsFileText({}).substr(0, test::SettingsFileText({}).find("<%%Template%%>"));
    struct Row {
        const char* name;
        std::string file;
        std::string templateName;
    };
    // The rows cover case-insensitive tags, skipped junk and unknown entries, the first of two
    // entries winning, a tag inside an unknown entry's value still being found, a missing close
    // tag, and an entry placed before the 30 that the search has already passed.
    const Row rows[] = {
        {"plain", thirty + entry("Template", "Blue Sky"), "Blue Sky"},
        {"tags in other letter case", thirty + "<%%TEMPLATE%%>Blue Sky<%%/template%%>", "Blue Sky"},
        {"after unknown entries and text", thirty + "junk\r\n" + entry("Future", "f") + entry("Template", "Blue Sky"),
         "Blue Sky"},
        {"the first of two", thirty + entry("Template", "First") + entry("Template", "Second"), "First"},
        {"a tag inside an unknown entry's value is read",
         thirty + entry("Future", "<%%Template%%>Inner<%%/Template%%>"), "Inner"},
        {"without its close tag", thirty + "<%%Template%%>Blue Sky", "current"},
        {"before the thirty", entry("Template", "Early") + thirty, "current"},
        {"none", thirty, "current"},
    };
    for (const Row& row : rows) {
        TPageSettings current;
        // A marker value, so any row whose entry is not found shows "current".
        current.cbxTemplates = "current";
        EXPECT_EQ(DecodeSettingsFile(row.file, current, testFonts()).cbxTemplates, row.templateName) << row.name;
    }
}

TEST(SettingsAddedKeys, unknownEntriesAreIgnoredAndNotWrittenBack) {
    const std::string file = test::SettingsFileText({}) + entry("FutureKey", "from a newer copy");
    const LoadedSettingsFile loaded = ReadSettingsFile(file, TPageSettings{}, testFonts());
    // The unknown entry changes nothing, and the save writes exactly the default file without it.
    EXPECT_EQ(loaded.settings, TPageSettings{});
    EXPECT_EQ(EncodeSettingsFile(loaded.settings, loaded.origin).bytes, test::SettingsFileText({}));
}

TEST(SettingsAddedKeys, anAddedTextEntryKeepsItsBytesUntilEdited) {
    // The template's name as a Windows-1252 file holds it; the keys added after it are written with their defaults.
    std::string later;
    // subspan(1) skips the first added field, whose entry is built by hand below.
    for (const SettingsField& field : AddedSettingsFields().subspan(1)) {
        later += entry(field.key, EncodeFieldValue(TPageSettings{}, field));
    }
    const std::string file = oldFile() + entry("Template", "Caf\xE9") + later;
    const LoadedSettingsFile loaded = ReadSettingsFile(file, TPageSettings{}, testFonts());
    // The single Windows-1252 byte loads as its two-byte UTF-8 form.
    EXPECT_EQ(loaded.settings.cbxTemplates, "Caf\xC3\xA9");
    EXPECT_EQ(EncodeSettingsFile(loaded.settings, loaded.origin).bytes, file);
    TPageSettings edited = loaded.settings;
    edited.cbxTemplates = "Th\xC3\xA9";
    // The edited value is written back in the file's Windows-1252, and every other entry keeps its
    // bytes.
    EXPECT_EQ(EncodeSettingsFile(edited, loaded.origin).bytes, oldFile() + entry("Template", "Th\xE9") + later);
}

TEST(SettingsAddedKeys, aNulInAnAddedValueIsRefusedBeforeSaving) {
    TPageSettings s;
    s.cbxTemplates = std::string("a\0b", 3);
    try {
        // The folder does not exist, so the expected ConversionError can only come from a check
        // made before any file is opened.
        SaveSettingsFile("/nonexistent/settings.dat", s);
        FAIL() << "saved";
    } catch (const ConversionError& error) {
        // The message names the entry's key.
        EXPECT_NE(std::string(error.what()).find("Template"), std::string::npos) << error.what();
    }
}

TEST(TaggedTextEntries, keysInAnyOrderEachTheFirstOfItsEntries) {
    const std::string_view keys[] = {"A", "B", "C", "D"};
    // Unknown key Z, key C opened in lower case, B nested inside A, second entries for A and B,
    // and D with no close tag.
    TaggedText text("<%%Z%%>z<%%/Z%%><%%c%%>three<%%/C%%> x <%%A%%>one<%%B%%>in<%%/B%%><%%/A%%>"
                    "<%%B%%>two<%%/B%%><%%A%%>again<%%/A%%><%%D%%>open");
    // Results come back in the order of keys and not in the order of the text.
    const std::vector<std::optional<std::string_view>> values = text.ExtractEntries(keys);
    ASSERT_EQ(values.size(), 4u);
    // A's value ends at its own close tag and keeps the nested B entry as raw text; the later A
    // entry is ignored.
    EXPECT_EQ(values[0], "one<%%B%%>in<%%/B%%>");
    EXPECT_EQ(values[1], "two");
    EXPECT_EQ(values[2], "three");
    // An open tag with no close tag gives nullopt.
    EXPECT_EQ(values[3], std::nullopt);
}

TEST(TaggedTextEntries, startFromWhereTheLastKeyEnded) {
    TaggedText text("<%%A%%>early<%%/A%%><%%T%%>t<%%/T%%><%%A%%>late<%%/A%%>");
    // This search moves the position past the T entry.
    EXPECT_EQ(text.ExtractTagged("<%%T%%>", "<%%/T%%>"), "t");
    const std::string_view keys[] = {"A"};
    // ExtractEntries starts where T ended, so the earlier A entry is skipped and "late" is found.
    EXPECT_EQ(text.ExtractEntries(keys).front(), "late");
}

TEST(TaggedTextEntries, manyOpenTagsWithoutCloseTagsStayLinear) {
    // Each search for a missing close tag would read to the end: it is made once per key.
    std::string text;
    // Each repetition is 37 bytes (7 + 30), so the text is 7400000 bytes with 200000 open tags for
    // A; a close-tag search started from each open tag would scan millions of bytes each time.
    for (int i = 0; i < 200000; ++i) {
        text += "<%%A%%><%%Longer name than any key%%>";
    }
    TaggedText tagged(text + "<%%B%%>b<%%/B%%>");
    const std::string_view keys[] = {"A", "B"};
    const std::vector<std::optional<std::string_view>> values = tagged.ExtractEntries(keys);
    // A never closes and gives nullopt, yet B after all those open tags is still found.
    EXPECT_EQ(values[0], std::nullopt);
    EXPECT_EQ(values[1], "b");
}

} // namespace
} // namespace optiloom

// The settings file's bytes: what a save writes and how a load reads every entry back.
#include "config/settings_file.h"
#include "settings/colors.h"
#include "settings/settings_fields.h"
#include "support/every_field.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <map>

namespace optiloom {
namespace {

// A fixed list, so the tests do not depend on the fonts installed.
const FontList& testFonts() {
    // Liberation Sans is in the list so that a differently cased font name can be matched to it.
    static const FontList fonts({"Arial", "Courier New", "Liberation Sans", "Verdana"});
    return fonts;
}

// One entry as a save writes it: open tag, value, close tag, CRLF.
std::string entry(std::string_view key, std::string_view value) {
    return "<%%" + std::string(key) + "%%>" + std::string(value) + "<%%/" + std::string(key) + "%%>\r\n";
}

// The file a save of base writes, with some values replaced.
std::string fileWith(const std::map<std::string_view, std::string>& values, const TPageSettings& base = {}) {
    // Only the 30 table keys in table order: a map key outside the table is never written. For
    // example, fileWith({{"BSize", "12"}}) gives the 30 default entries with BSize's value
    // replaced by "12".
    std::string out;
    for (const SettingsField& field : kSettingsFields) {
        const auto it = values.find(field.key);
        out += entry(field.key, it != values.end() ? it->second : EncodeFieldValue(base, field));
    }
    return out;
}

// Settings with every saved text, colour, font and size changed and the flags mixed; the body size at the top
// of its range.
TPageSettings everyFieldChanged() {
    TPageSettings s = test::EveryFieldSet(testFonts().names());
    // 2147483647 is the largest size the loader accepts; see sizeValues.
    s.cbxBSize = 2147483647;
    return s;
}

// The output choice, which a load never touches, and a template, set apart from the defaults.
TPageSettings currentWithOtherChoices() {
    TPageSettings s;
    s.cbxTemplates = "Blue Sky";
    s.rbtSaveWeb = false;
    s.rbtClipboard = true;
    return s;
}

TEST(SettingsFile, roundTripRestoresEverySavedInputWithTheTemplateAndLeavesTheOutputChoice) {
    const TPageSettings current = currentWithOtherChoices();
    TPageSettings saved = everyFieldChanged();
    saved.cbxTemplates = "Free Report";
    // Decoding starts from current, which supplies whatever the file does not hold.
    const TPageSettings loaded = DecodeSettingsFile(EncodeSettingsFile(saved), current, testFonts());
    // The output choice is not in the file, so the loaded settings keep current's two flags.
    saved.rbtSaveWeb = current.rbtSaveWeb;
    saved.rbtClipboard = current.rbtClipboard;
    EXPECT_EQ(loaded, saved);
}

TEST(SettingsFile, eachFieldTravelsUnderItsOwnKey) {
    // One field at a time, so two fields swapped in the key table cannot hide behind equal values.
    for (size_t i = 0; i < kSettingsFields.size(); ++i) {
        const SettingsField& field = kSettingsFields[i];
        TPageSettings saved;
        switch (field.kind) {
        case FieldKind::Line:
        case FieldKind::Text:
            // The key in the text makes each field's value unique.
            saved.*field.text = "value of " + std::string(field.key);
            break;
        case FieldKind::Font:
            saved.*field.text = "Verdana";
            break;
        case FieldKind::Colour:
            saved.*field.colour = kColorEntries[9].value; // clRed
            break;
        case FieldKind::Size:
            // 100 + i gives 100 to 129, none equal to a default size.
            saved.*field.size = static_cast<SizeValue>(100 + i);
            break;
        case FieldKind::Flag:
            saved.*field.flag = true;
            break;
        }
        // Guards against a kind whose value equals the default, which would make the round trip
        // prove nothing.
        ASSERT_NE(saved, TPageSettings{}) << field.key;
        EXPECT_EQ(DecodeSettingsFile(EncodeSettingsFile(saved), TPageSettings{}, testFonts()), saved) << field.key;
    }
}

TEST(SettingsFile, roundTripExceptions) {
    TPageSettings saved;
    saved.cbxHColor = 0xFF00000Fu; // clBtnFace
    saved.cbxIColor = 0x00123456u; // no entry has it: a custom colour
    saved.cbxBColor = 0xFF00003Fu; // no colour at all: the choice has no selection
    saved.memHeadline = "ends in a break\r\n";
    saved.memIntroduction = "two breaks\r\n\r\n";
    saved.memBullet1 = "lone\rCR and lone\nLF";
    saved.memBullet2 = "\r\n";
    const TPageSettings loaded = DecodeSettingsFile(EncodeSettingsFile(saved), TPageSettings{}, testFonts());

    // The system colour comes back as its low three bytes, which no entry offers: a custom colour of that value,
    // which the page shows as it showed the system colour.
    EXPECT_EQ(loaded.cbxHColor, 0x0000000Fu);
    // -1 means no entry of the colour list matches, so the value counts as a custom colour.
    EXPECT_EQ(ColorIndexOf(loaded.cbxHColor), -1);
    EXPECT_EQ(ColorChoiceValue(loaded.cbxHColor), 0x0000000Fu);
    // A custom colour comes back as itself; no selection comes back as black.
    EXPECT_EQ(loaded.cbxIColor, 0x00123456u);
    EXPECT_EQ(loaded.cbxBColor, 0x00000000u);
    // Black is entry 0 of the list.
    EXPECT_EQ(ColorIndexOf(loaded.cbxBColor), 0);
    // A single trailing CRLF is lost in the round trip, and only one: "two breaks" keeps its
    // first.
    EXPECT_EQ(loaded.memHeadline, "ends in a break");
    EXPECT_EQ(loaded.memIntroduction, "two breaks\r\n");
    // Lone CR and lone LF come back as CRLF.
    EXPECT_EQ(loaded.memBullet1, "lone\r\nCR and lone\r\nLF");
    // A value of only one CRLF comes back empty.
    EXPECT_EQ(loaded.memBullet2, "");
}

TEST(SettingsFile, defaultsAreWrittenAsTheThirtyEntriesThenTheAddedOnes) {
    const std::string expected = "<%%Title%%><%%/Title%%>\r\n"
                                 "<%%Metatags%%><%%/Metatags%%>\r\n"
                                 "<%%Headline%%><%%/Headline%%>\r\n"
                                 "<%%Introduction%%><%%/Introduction%%>\r\n"
                                 "<%%HColor%%>#000000<%%/HColor%%>\r\n"
                                 "<%%HFont%%>Arial<%%/HFont%%>\r\n"
                                 "<%%HSize%%>34<%%/HSize%%>\r\n"
                                 "<%%IColor%%>#000000<%%/IColor%%>\r\n"
                                 "<%%IFont%%>Arial<%%/IFont%%>\r\n"
                                 "<%%ISize%%>13<%%/ISize%%>\r\n"
                                 "<%%BColor%%>#000000<%%/BColor%%>\r\n"
                                 "<%%BFont%%>Arial<%%/BFont%%>\r\n"
                                 "<%%BSize%%>13<%%/BSize%%>\r\n"
                                 "<%%Bullet1%%><%%/Bullet1%%>\r\n"
                                 "<%%Bullet2%%><%%/Bullet2%%>\r\n"
                                 "<%%Bullet3%%><%%/Bullet3%%>\r\n"
                                 "<%%Bullet4%%><%%/Bullet4%%>\r\n"
                                 "<%%Bullet5%%><%%/Bullet5%%>\r\n"
                                 "<%%Bullet6%%><%%/Bullet6%%>\r\n"
                                 "<%%Autoresponder%%><%%/Autoresponder%%>\r\n"
                                 "<%%Filename%%>squeeze.htm<%%/Filename%%>\r\n"
                                 "<%%HUnderline%%>0<%%/HUnderline%%>\r\n"
                                 "<%%HItalic%%>0<%%/HItalic%%>\r\n"
                                 "<%%HBold%%>0<%%/HBold%%>\r\n"
                                 "<%%IUnderline%%>0<%%/IUnderline%%>\r\n"
                                 "<%%IItalic%%>0<%%/IItalic%%>\r\n"
                                 "<%%IBold%%>0<%%/IBold%%>\r\n"
                                 "<%%BUnderline%%>0<%%/BUnderline%%>\r\n"
                                 "<%%BItalic%%>0<%%/BItalic%%>\r\n"
                                 "<%%BBold%%>0<%%/BBold%%>\r\n"
                                 "<%%Template%%>Template 1<%%/Template%%>\r\n"
                                 "<%%Picture%%><%%/Picture%%>\r\n"
                                 "<%%PictureAlt%%><%%/PictureAlt%%>\r\n"
                                 "<%%PictureDecorative%%>0<%%/PictureDecorative%%>\r\n"
                                 "<%%CardPicture%%><%%/CardPicture%%>\r\n"
                                 "<%%Icon%%><%%/Icon%%>\r\n"
                                 "<%%PageAddress%%><%%/PageAddress%%>\r\n"
                                 "<%%Thanks%%>-1<%%/Thanks%%>\r\n"
                                 "<%%ThanksOptIn%%>Double<%%/ThanksOptIn%%>\r\n"
                                 "<%%ThanksHeadline%%><%%/ThanksHeadline%%>\r\n"
                                 "<%%ThanksText%%><%%/ThanksText%%>\r\n"
                                 "<%%Download%%><%%/Download%%>\r\n"
                                 "<%%DownloadText%%><%%/DownloadText%%>\r\n"
                                 "<%%ThanksLink%%><%%/ThanksLink%%>\r\n"
                                 "<%%ThanksLinkText%%><%%/ThanksLinkText%%>\r\n";
    // Defaults include sizes 34, 13 and 13, black colours, the Arial font, squeeze.htm, flags
    // written as 0 and Thanks as -1; the 15 added entries follow the 30 in this exact order.
    EXPECT_EQ(EncodeSettingsFile(TPageSettings{}), expected);
}

TEST(SettingsFile, multiLineValuesSpanLinesAndFlagsAreMinusOneOrZero) {
    TPageSettings s;
    s.edtTitle = "Free Report";
    // The trailing CRLF here is not written; the file shows the value ending at "meta tags".
    s.memMetatags = "first line of meta tags\r\nsecond line of meta tags\r\n";
    s.memHeadline = "Get it today";
    // The stored value has red in its low byte and is written as "#FF0000", so the bytes appear
    // reversed in the text.
    s.cbxHColor = 0x000000FFu;
    // A ticked flag is written as -1.
    s.chkBBold = true;
    const std::string file = EncodeSettingsFile(s);
    const std::string beginning = "<%%Title%%>Free Report<%%/Title%%>\r\n"
                                  "<%%Metatags%%>first line of meta tags\r\n"
                                  "second line of meta tags<%%/Metatags%%>\r\n"
                                  "<%%Headline%%>Get it today<%%/Headline%%>\r\n"
                                  "<%%Introduction%%><%%/Introduction%%>\r\n"
                                  "<%%HColor%%>#FF0000<%%/HColor%%>\r\n"
                                  "<%%HFont%%>Arial<%%/HFont%%>\r\n"
                                  "<%%HSize%%>34<%%/HSize%%>\r\n";
    // The end of the 30; the added entries follow.
    const std::string end = "<%%BUnderline%%>0<%%/BUnderline%%>\r\n"
                            "<%%BItalic%%>0<%%/BItalic%%>\r\n"
                            "<%%BBold%%>-1<%%/BBold%%>\r\n"
                            "<%%Template%%>";
    EXPECT_EQ(file.substr(0, beginning.size()), beginning);
    // Only checks that the last three of the 30 are followed by the first added tag, not its exact
    // position.
    EXPECT_NE(file.find(end), std::string::npos);
}

// Replaces the letter case of every tag and leaves the values as they are.
std::string withTagCase(const TPageSettings& s, std::string (*recase)(std::string_view)) {
    std::string out;
    for (const SettingsField& field : kSettingsFields) {
        // Only the tags are recased; the values keep their bytes.
        const std::string key = recase(field.key);
        out += "<%%" + key + "%%>" + EncodeFieldValue(s, field) + "<%%/" + key + "%%>\r\n";
    }
    return out;
}

TEST(SettingsFile, tagsInOtherLetterCaseLoadTheSame) {
    const TPageSettings saved = everyFieldChanged();
    // The expectation comes from a normal decode, because loading normalises some values and would
    // not give back saved itself.
    const TPageSettings expected = DecodeSettingsFile(EncodeSettingsFile(saved), {}, testFonts());
    const auto lower = [](std::string_view key) {
        std::string out(key);
        for (char& c : out) {
            // Lower-cases ASCII letters only and leaves any other byte unchanged.
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        return out;
    };
    EXPECT_EQ(DecodeSettingsFile(withTagCase(saved, UpperAscii), {}, testFonts()), expected);
    EXPECT_EQ(DecodeSettingsFile(withTagCase(saved, lower), {}, testFonts()), expected);
}

TEST(SettingsFile, entryBeforeAnEarlierKeyIsNotFound) {
    TPageSettings current;
    current.memHeadline = "old headline";
    // Headline is placed after Metatags, against the table order Title, Metatags, Headline.
    std::string file = entry("Title", "T") + entry("Headline", "new headline") + entry("Metatags", "meta");
    for (size_t i = 3; i < kSettingsFields.size(); ++i) {
        file += entry(kSettingsFields[i].key, EncodeFieldValue(everyFieldChanged(), kSettingsFields[i]));
    }
    const TPageSettings loaded = DecodeSettingsFile(file, current, testFonts());
    // The Metatags search starts after Title and passes over the Headline entry to reach it.
    EXPECT_EQ(loaded.memMetatags, "meta");
    // The Headline search starts after Metatags and finds nothing, so the value is empty and not
    // current's "old headline".
    EXPECT_EQ(loaded.memHeadline, "");
    // Later keys are still found, because a failed search does not move the position.
    EXPECT_EQ(loaded.memIntroduction, everyFieldChanged().memIntroduction);
    EXPECT_EQ(loaded.cbxBSize, 2147483647);
    EXPECT_TRUE(loaded.chkBBold);
}

TEST(SettingsFile, missingKeysReadAsEmptyValues) {
    TPageSettings current = everyFieldChanged();
    std::string file;
    for (const SettingsField& field : kSettingsFields) {
        if (field.key != "Title" && field.key != "HColor" && field.key != "HFont" && field.key != "Bullet3") {
            file += entry(field.key, EncodeFieldValue(current, field));
        }
    }
    const TPageSettings loaded = DecodeSettingsFile(file, current, testFonts());
    TPageSettings expected = current;
    expected.edtTitle.clear();
    expected.memBullet3.clear();
    // A missing font is absent from this list of changes, so it keeps current's name.
    expected.cbxHColor = 0x00000000u; // the empty text reads as black
    // A missing font keeps the name shown.
    EXPECT_EQ(loaded, expected);
}

TEST(SettingsFile, emptyFileStopsAtTheHeadlineSize) {
    try {
        // Texts, colours and fonts all read an empty value without error; HSize is the first size
        // in table order and the first value that must parse.
        DecodeSettingsFile("", everyFieldChanged(), testFonts());
        FAIL() << "no conversion error";
    } catch (const ConversionError& error) {
        EXPECT_STREQ(error.what(), "The settings entry HSize holds '', which is not a valid whole number.");
    }
}

TEST(SettingsFile, flagValues) {
    const std::pair<std::string, bool> rows[] = {
        {"True", true}, {"true", true},   {"1", true},    {"-1", true},
        {"0", false},   {"FALSE", false}, {"0.0", false}, {"0e400", false},
    };
    // current starts with the opposite flag, so a value that was ignored would show up as a
    // failure.
    for (const auto& [value, ticked] : rows) {
        TPageSettings current;
        current.chkIItalic = !ticked;
        EXPECT_EQ(DecodeSettingsFile(fileWith({{"IItalic", value}}), current, testFonts()).chkIItalic, ticked) << value;
    }
    // An empty value or two numbers are refused, not read as false.
    for (const std::string value : {"yes", "", "1 0"}) {
        try {
            DecodeSettingsFile(fileWith({{"IItalic", value}}), {}, testFonts());
            ADD_FAILURE() << "accepted " << value;
        } catch (const ConversionError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "The settings entry IItalic holds '" + value + "', which is not a valid truth value.");
        }
    }
}

TEST(SettingsFile, sizeValues) {
    // A leading space and a plus sign are accepted; 0 and -5 are raised to 1.
    const std::pair<std::string, SizeValue> rows[] = {
        {"12", 12}, {" 12", 12}, {"0", 1}, {"-5", 1}, {"2147483647", 2147483647}, {"+7", 7},
    };
    for (const auto& [value, size] : rows) {
        EXPECT_EQ(DecodeSettingsFile(fileWith({{"BSize", value}}), {}, testFonts()).cbxBSize, size) << value;
    }
    // Trailing spaces, fractions, exponents, 2147483648 (one past the largest int32) and
    // -2147483649 are all refused.
    for (const std::string value : {"12 ", "1.5", "abc", "", "2147483648", "-2147483649", "1e3"}) {
        try {
            DecodeSettingsFile(fileWith({{"BSize", value}}), {}, testFonts());
            ADD_FAILURE() << "accepted " << value;
        } catch (const ConversionError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "The settings entry BSize holds '" + value + "', which is not a valid whole number.");
        }
    }
}

TEST(SettingsFile, badColourNamesKeyTextAndNumberText) {
    try {
        DecodeSettingsFile(fileWith({{"BColor", "#GG0000"}}), {}, testFonts());
        FAIL() << "no conversion error";
    } catch (const ConversionError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("BColor"), std::string::npos) << message;
        EXPECT_NE(message.find("'#GG0000'"), std::string::npos) << message;
        // The colour text is turned into number text as "$00" followed by the blue, green and red
        // pairs; here #GG0000 gives $000000GG, and that text fails to parse. See also #123456
        // giving 0x00563412 below.
        EXPECT_NE(message.find("'$000000GG' is not a valid whole number"), std::string::npos) << message;
    }
}

TEST(SettingsFile, longBadValueIsCutInTheMessage) {
    const std::string value(5000, '7');
    try {
        DecodeSettingsFile(fileWith({{"HSize", value}}), {}, testFonts());
        FAIL() << "no conversion error";
    } catch (const ConversionError& error) {
        // The quote keeps the first 80 bytes, adds "...", and gives the full length of 5000 bytes.
        EXPECT_EQ(std::string(error.what()), "The settings entry HSize holds '" + value.substr(0, 80) +
                                                 "...' (5000 bytes), which is not a valid whole number.");
    }
}

TEST(SettingsFile, badEntryInTheMiddleReportsItAndKeepsNothing) {
    // Every entry before and after ISize would change something; the caller gets no settings at all.
    const TPageSettings current;
    const std::string file = fileWith({{"ISize", "abc"}}, everyFieldChanged());
    TPageSettings shown = current;
    try {
        // The decoder returns by value, so when it throws the assignment never happens and no
        // partly loaded settings exist.
        shown = DecodeSettingsFile(file, current, testFonts());
        FAIL() << "no conversion error";
    } catch (const ConversionError& error) {
        EXPECT_STREQ(error.what(), "The settings entry ISize holds 'abc', which is not a valid whole number.");
    }
    // The shown settings stay exactly as they were.
    EXPECT_EQ(shown, current);
}

TEST(SettingsFile, fontSelectsTheListSpellingOrKeepsTheShownName) {
    TPageSettings current;
    current.cbxIFont = "Courier New";
    current.cbxBFont = "Verdana";
    const TPageSettings loaded = DecodeSettingsFile(
        fileWith({{"HFont", "liberation SANS"}, {"IFont", "No Such Font"}, {"BFont", ""}}), current, testFonts());
    EXPECT_EQ(loaded.cbxHFont, "Liberation Sans");
    EXPECT_EQ(loaded.cbxIFont, "Courier New");
    EXPECT_EQ(loaded.cbxBFont, "Verdana");
}

TEST(SettingsFile, colourSelectsAnEntryOrIsACustomColour) {
    const TPageSettings loaded = DecodeSettingsFile(
        fileWith({{"HColor", "#123456"}, {"IColor", "#ff0000"}, {"BColor", "#C0DCC0"}}), {}, testFonts());
    // The #RRGGBB text is stored with its bytes reversed: 0x563412 for #123456.
    EXPECT_EQ(ColorChoiceValue(loaded.cbxHColor), 0x00563412u);
    EXPECT_TRUE(IsCustomColor(loaded.cbxHColor));
    // Saved again with the same bytes.
    EXPECT_EQ(EncodeFieldValue(loaded, *FindSettingsField("HColor")), "#123456");
    // Lower-case hex matches a list entry in the same way as upper case.
    EXPECT_EQ(ColorIndexOf(loaded.cbxIColor), 9);  // clRed
    EXPECT_EQ(ColorIndexOf(loaded.cbxBColor), 16); // clMoneyGreen
}

TEST(SettingsFile, valueEndsAtItsOwnCloseTagInOtherCase) {
    // A close tag inside the value ends it at the first match, even in other letter case.
    std::string file = fileWith({{"Title", "Free<%%/TITLE%%> Report"}});
    const TPageSettings loaded = DecodeSettingsFile(file, {}, testFonts());
    EXPECT_EQ(loaded.edtTitle, "Free");
    // The rest of the broken Title entry does not disturb later keys; HSize still reads its
    // default 34.
    EXPECT_EQ(loaded.cbxHSize, 34);
}

TEST(SettingsFile, readingIgnoresTextOutsideEntriesAndStopsAtNul) {
    TPageSettings saved = everyFieldChanged();
    // Junk and an unknown entry come before the first key.
    std::string file = "junk before\r\n<%%Unknown%%>x<%%/Unknown%%>";
    for (const SettingsField& field : kSettingsFields) {
        // Text between entries is skipped.
        file += entry(field.key, EncodeFieldValue(saved, field)) + "between\n";
    }
    EXPECT_EQ(DecodeSettingsFile(file, {}, testFonts()), saved);

    // Nothing after a NUL byte is read, so the sizes and flags behind it are missing.
    const std::string cut = fileWith({{"Title", std::string("before\0after", 12)}});
    EXPECT_THROW(DecodeSettingsFile(cut, {}, testFonts()), ConversionError);
}

TEST(SettingsFile, largeValuesLoadWhole) {
    TPageSettings saved;
    saved.memAutoresponder.reserve(2 * 1024 * 1024);
    while (saved.memAutoresponder.size() < 2 * 1024 * 1024) {
        // Each line holds "<%%" and a CRLF, tag-like text that must not end the value early or
        // split it.
        saved.memAutoresponder += "<input type=\"hidden\" name=\"meta_web_form_id\" value=\"1\"><%%\r\n";
    }
    saved.memAutoresponder += "</form>";
    saved.memIntroduction = std::string(100000, 'i');
    for (std::string* bullet : {&saved.memBullet1, &saved.memBullet6}) {
        *bullet = std::string(100000, '<');
    }
    // Multi-megabyte values, tag-like text and all, come back unchanged.
    EXPECT_EQ(DecodeSettingsFile(EncodeSettingsFile(saved), {}, testFonts()), saved);
}

} // namespace
} // namespace optiloom

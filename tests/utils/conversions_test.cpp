/*
 * Checks the conversions between text and numbers, truth values and colours, along with the
 * ASCII-only case and hex helpers. Each table row pairs an input with its expected output. The
 * failure cases check the exact ConversionError text, which quotes either the input or, for
 * colours, the number text built from it.
 */
#include "utils/conversions.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

namespace optiloom {
namespace {

struct StripRow {
    std::string input;
    std::string expected;
};

// Only the exact pair \r\n at the very end, and only once. A lone \n or \r, a reversed \n\r, or a
// break that is not last stays.
TEST(StripTrailingLineBreak, removesExactlyOneTrailingCrLf) {
    const StripRow rows[] = {
        {"", ""},
        {"\r\n", ""},
        {"a", "a"},
        {"abc\n", "abc\n"},
        {"abc\r", "abc\r"},
        {"abc\n\r", "abc\n\r"},
        {"abc\r\n", "abc"},
        {"abc\r\n\r\n", "abc\r\n"},
        {"\r\nabc", "\r\nabc"},
        {"a\r\nb", "a\r\nb"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(StripTrailingLineBreak(row.input), row.expected) << "input: " << row.input;
    }
}

// TColor keeps red in the low byte, then green, then blue: 0x00123456 gives red 56, green 34, blue
// 12, so "#563412". The top byte is dropped: 0xFF00000F gives "#0F0000".
TEST(ColorToHtml, writesRedGreenBlueInUpperCase) {
    const std::pair<TColor, std::string> rows[] = {
        {0x000000FFu, "#FF0000"}, {0x0000FF00u, "#00FF00"}, {0x00FF0000u, "#0000FF"},
        {0x00123456u, "#563412"}, {0x00FFFFFFu, "#FFFFFF"}, {0x00000000u, "#000000"},
        {0xFF00000Fu, "#0F0000"}, {0xFF000000u, "#000000"}, {0x00ABCDEFu, "#EFCDAB"},
    };
    for (const auto& [value, text] : rows) {
        EXPECT_EQ(ColorToHtml(value), text) << std::hex << value;
    }
}

TEST(ColorToHtml, ignoresTheTopByte) {
    for (TColor value : {0x00000000u, 0x00123456u, 0x00FFFFFFu, 0x000A0B0Cu}) {
        EXPECT_EQ(ColorToHtml(value | 0xFF000000u), ColorToHtml(value));
        EXPECT_EQ(ColorToHtml(value | 0x7F000000u), ColorToHtml(value));
    }
}

// Every '#' is removed and only the first six characters are kept. These are split into pairs from
// the left and read in reverse order: "#12345" gives pairs 12, 34, 5 and so 0x00053412, while
// "#FF0000AB" loses AB.
TEST(HtmlToColor, readsTheWorkedExamples) {
    const std::pair<std::string, TColor> rows[] = {
        {"#FF0000", 0x000000FFu},   {"#ff0000", 0x000000FFu},      {"FF0000", 0x000000FFu}, {"#563412", 0x00123456u},
        {"#FF0000AB", 0x000000FFu}, {"#12345", 0x00053412u},       {"#", 0x00000000u},      {"", 0x00000000u},
        {"FF#0000", 0x000000FFu},   {"##FF##00##00", 0x000000FFu}, {"#F", 0x0000000Fu},
    };
    for (const auto& [text, value] : rows) {
        EXPECT_EQ(HtmlToColor(text), value) << text;
    }
}

// The message names the rebuilt text, not the input. "#FF 000" gives pairs FF, " 0", 00, reversed
// after "$00" to "$0000 0FF".
TEST(HtmlToColor, rejectsNonHexDigitsNamingTheNumberText) {
    const std::pair<std::string, std::string> rows[] = {
        {"#GG0000", "'$000000GG' is not a valid whole number"},
        {"#FF 000", "'$0000 0FF' is not a valid whole number"},
        {"red", "'$00dre' is not a valid whole number"},
        {"#-10000", "'$000000-1' is not a valid whole number"},
    };
    for (const auto& [text, message] : rows) {
        try {
            HtmlToColor(text);
            ADD_FAILURE() << "no error for " << text;
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

// The top byte does not survive the round trip, hence the mask; lower-case hex comes back upper
// case.
TEST(HtmlToColor, roundTripsWithColorToHtml) {
    for (TColor value : {0x00000000u, 0x00123456u, 0x00FFFFFFu, 0xFF00000Fu, 0x00F0CAA6u}) {
        EXPECT_EQ(HtmlToColor(ColorToHtml(value)), value & 0x00FFFFFFu);
    }
    EXPECT_EQ(ColorToHtml(HtmlToColor("#abcdef")), "#ABCDEF");
}

// A sign, leading spaces and leading zeros are accepted. The minimum is written as -2147483647 - 1
// so the expression stays an int.
TEST(StrToInt, readsWholeNumbersInTheSigned32BitRange) {
    const std::pair<std::string, std::int32_t> rows[] = {
        {"12", 12},
        {"0", 0},
        {"-5", -5},
        {"+7", 7},
        {"  34", 34},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"007", 7},
    };
    for (const auto& [text, value] : rows) {
        EXPECT_EQ(StrToInt(text), value) << text;
    }
}

// Only leading spaces are skipped: a tab, a trailing space, an empty text or a value one past
// either end of the range all fail, and the message repeats the text unchanged.
TEST(StrToInt, rejectsEverythingElseNamingTheText) {
    for (std::string text : {"", " ", "-", "12 ", "1.5", "abc", "12a", "2147483648", "-2147483649",
                             "99999999999999999999", "\t12", "1 2"}) {
        try {
            StrToInt(text);
            ADD_FAILURE() << "no error for '" << text << "'";
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.what(), "'" + text + "' is not a valid whole number");
        }
    }
}

// True and false are read in any case, and any number is true unless it is zero, so "0.5", " 2 "
// and "1e3" are true and "0.0" is false.
TEST(StrToBool, readsNumbersAndTrueFalse) {
    const std::pair<std::string, bool> rows[] = {
        {"True", true},   {"true", true},   {"TRUE", true}, {"1", true},   {"-1", true},  {"0", false},
        {"FALSE", false}, {"false", false}, {"0.0", false}, {"0.5", true}, {" 2 ", true}, {"1e3", true},
    };
    for (const auto& [text, value] : rows) {
        EXPECT_EQ(StrToBool(text), value) << text;
    }
}

// Neither a short form like "T" nor "yes" is taken; a number that stops short, such as "1e", "."
// or "-", fails too.
TEST(StrToBool, rejectsOtherTexts) {
    for (std::string text : {"yes", "", "no", "T", "truee", ".", "-", "1e"}) {
        try {
            StrToBool(text);
            ADD_FAILURE() << "no error for '" << text << "'";
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.what(), "'" + text + "' is not a valid truth value");
        }
    }
}

// Bytes above 0x7F never fold, so the two single-byte letters differ, and a prefix longer than the
// text never matches.
TEST(CaseRules, foldOnlyAsciiLetters) {
    EXPECT_TRUE(EqualsIgnoreAsciiCase("Arial", "aRIAL"));
    EXPECT_FALSE(EqualsIgnoreAsciiCase("Arial", "Arial "));
    EXPECT_FALSE(EqualsIgnoreAsciiCase("\xC4", "\xE4"));
    EXPECT_TRUE(LessIgnoreAsciiCase("Alpha", "beta"));
    EXPECT_FALSE(LessIgnoreAsciiCase("beta", "Alpha"));
    EXPECT_EQ(UpperAscii("a-z\xE4"), "A-Z\xE4");
    EXPECT_EQ(AsciiLowered("A-Z\xC4"), "a-z\xC4");
    EXPECT_TRUE(StartsWithIgnoreAsciiCase("SFTP://host", "sftp://"));
    EXPECT_TRUE(StartsWithIgnoreAsciiCase("<Meta charset", "<mETA"));
    EXPECT_FALSE(StartsWithIgnoreAsciiCase("sftp:/", "sftp://"));
    EXPECT_FALSE(StartsWithIgnoreAsciiCase("\xC4x", "\xE4"));
}

// -1 marks a non-hex character, including bytes above 0x7F. AppendHexByte writes upper case unless
// HexCase::Lower is given, and HexDigit(0x1C) keeps only 0xC.
TEST(HexDigits, readAndWriteBothLetterCases) {
    EXPECT_EQ(HexDigitValue('0'), 0);
    EXPECT_EQ(HexDigitValue('f'), 15);
    EXPECT_EQ(HexDigitValue('F'), 15);
    EXPECT_EQ(HexDigitValue('g'), -1);
    EXPECT_EQ(HexDigitValue('\xB0'), -1);
    std::string out;
    AppendHexByte(out, 0x0A);
    AppendHexByte(out, 0xFE, HexCase::Lower);
    EXPECT_EQ(out, "0Afe");
    EXPECT_EQ(HexDigit(0x1C), 'C') << "only the low four bits count";
}

} // namespace
} // namespace optiloom

/*
 * Checks the text encoding helpers. Text is detected as UTF-8 when its bytes are valid UTF-8 and
 * as Windows-1252 otherwise. Bytes are decoded to UTF-8 text, and EncodeTextExactly must give back
 * the original bytes. Each Windows-1252 byte must map to a distinct character and back. Characters
 * a target cannot hold become HTML or CSS references. Detection for HTML pages looks first at a
 * byte order mark, then at meta declarations, then falls back to the byte rule. Decoded text is
 * always UTF-8, so each table pairs raw bytes with the UTF-8 expected from them, and kUpperHalf is
 * checked against the converter one byte at a time.
 */
#include "utils/text_encoding.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace optiloom {
namespace {

// One case of the detection rule: the input bytes, the encoding the rule must pick, and the
// decoded UTF-8 text.
struct RuleRow {
    const char* what;
    std::string bytes;
    TextEncoding encoding;
    std::string unicode;
};

// One invalid sequence anywhere makes the whole text Windows-1252, and then every byte decodes
// alone. In the last row the valid two-byte pair ahead of the stray byte also becomes two
// characters, three in all.
TEST(TextEncodingRule, validUtf8StaysAndAnythingElseIsWindows1252) {
    const RuleRow rows[] = {
        {"empty", "", TextEncoding::Utf8, ""},
        {"ASCII", "Free report 50% off", TextEncoding::Utf8, "Free report 50% off"},
        {"UTF-8 two-byte", "Caf\xC3\xA9", TextEncoding::Utf8, "Caf\xC3\xA9"},
        {"UTF-8 three-byte", "\xE2\x80\x93 \xE2\x82\xAC", TextEncoding::Utf8, "\xE2\x80\x93 \xE2\x82\xAC"},
        {"UTF-8 four-byte", "\xF0\x9F\x98\x80", TextEncoding::Utf8, "\xF0\x9F\x98\x80"},
        {"largest character", "\xF4\x8F\xBF\xBF", TextEncoding::Utf8, "\xF4\x8F\xBF\xBF"},
        {"Windows-1252 letters", "Caf\xE9 \x96 50% off", TextEncoding::Windows1252, "Caf\xC3\xA9 \xE2\x80\x93 50% off"},
        {"a lone continuation byte", "\x80", TextEncoding::Windows1252, "\xE2\x82\xAC"},
        {"a cut-off sequence", "a\xC3", TextEncoding::Windows1252, "a\xC3\x83"},
        {"an overlong slash", "\xC0\xAF", TextEncoding::Windows1252, "\xC3\x80\xC2\xAF"},
        {"an overlong three-byte form", "\xE0\x80\xAF", TextEncoding::Windows1252, "\xC3\xA0\xE2\x82\xAC\xC2\xAF"},
        {"a surrogate", "\xED\xA0\x80", TextEncoding::Windows1252, "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", TextEncoding::Windows1252, "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
        {"F5 lead byte", "\xF5\x80\x80\x80", TextEncoding::Windows1252, "\xC3\xB5\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"},
        {"UTF-8 then one stray byte", "\xC3\xA9\xE9", TextEncoding::Windows1252, "\xC3\x83\xC2\xA9\xC3\xA9"},
    };
    for (const RuleRow& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(IsValidUtf8(row.bytes), row.encoding == TextEncoding::Utf8);
        EXPECT_EQ(DetectEncoding(row.bytes), row.encoding);
        EXPECT_EQ(DecodeText(row.bytes), row.unicode);
        // The bytes come back from the Unicode text in the encoding the rule chose.
        EXPECT_EQ(EncodeTextExactly(row.unicode, row.encoding), row.bytes);
    }
}

// The code page's upper half as UTF-8, written out independently of the converter's own table.
const char* const kUpperHalf[128] = {
    "\xE2\x82\xAC", "\xC2\x81",     "\xE2\x80\x9A", "\xC6\x92",     "\xE2\x80\x9E", "\xE2\x80\xA6", "\xE2\x80\xA0",
    "\xE2\x80\xA1", "\xCB\x86",     "\xE2\x80\xB0", "\xC5\xA0",     "\xE2\x80\xB9", "\xC5\x92",     "\xC2\x8D",
    "\xC5\xBD",     "\xC2\x8F",     "\xC2\x90",     "\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x9C", "\xE2\x80\x9D",
    "\xE2\x80\xA2", "\xE2\x80\x93", "\xE2\x80\x94", "\xCB\x9C",     "\xE2\x84\xA2", "\xC5\xA1",     "\xE2\x80\xBA",
    "\xC5\x93",     "\xC2\x9D",     "\xC5\xBE",     "\xC5\xB8",     "\xC2\xA0",     "\xC2\xA1",     "\xC2\xA2",
    "\xC2\xA3",     "\xC2\xA4",     "\xC2\xA5",     "\xC2\xA6",     "\xC2\xA7",     "\xC2\xA8",     "\xC2\xA9",
    "\xC2\xAA",     "\xC2\xAB",     "\xC2\xAC",     "\xC2\xAD",     "\xC2\xAE",     "\xC2\xAF",     "\xC2\xB0",
    "\xC2\xB1",     "\xC2\xB2",     "\xC2\xB3",     "\xC2\xB4",     "\xC2\xB5",     "\xC2\xB6",     "\xC2\xB7",
    "\xC2\xB8",     "\xC2\xB9",     "\xC2\xBA",     "\xC2\xBB",     "\xC2\xBC",     "\xC2\xBD",     "\xC2\xBE",
    "\xC2\xBF",     "\xC3\x80",     "\xC3\x81",     "\xC3\x82",     "\xC3\x83",     "\xC3\x84",     "\xC3\x85",
    "\xC3\x86",     "\xC3\x87",     "\xC3\x88",     "\xC3\x89",     "\xC3\x8A",     "\xC3\x8B",     "\xC3\x8C",
    "\xC3\x8D",     "\xC3\x8E",     "\xC3\x8F",     "\xC3\x90",     "\xC3\x91",     "\xC3\x92",     "\xC3\x93",
    "\xC3\x94",     "\xC3\x95",     "\xC3\x96",     "\xC3\x97",     "\xC3\x98",     "\xC3\x99",     "\xC3\x9A",
    "\xC3\x9B",     "\xC3\x9C",     "\xC3\x9D",     "\xC3\x9E",     "\xC3\x9F",     "\xC3\xA0",     "\xC3\xA1",
    "\xC3\xA2",     "\xC3\xA3",     "\xC3\xA4",     "\xC3\xA5",     "\xC3\xA6",     "\xC3\xA7",     "\xC3\xA8",
    "\xC3\xA9",     "\xC3\xAA",     "\xC3\xAB",     "\xC3\xAC",     "\xC3\xAD",     "\xC3\xAE",     "\xC3\xAF",
    "\xC3\xB0",     "\xC3\xB1",     "\xC3\xB2",     "\xC3\xB3",     "\xC3\xB4",     "\xC3\xB5",     "\xC3\xB6",
    "\xC3\xB7",     "\xC3\xB8",     "\xC3\xB9",     "\xC3\xBA",     "\xC3\xBB",     "\xC3\xBC",     "\xC3\xBD",
    "\xC3\xBE",     "\xC3\xBF",
};

// Bytes below 0x80 must decode to themselves, and the rest to the matching kUpperHalf entry. The
// set collects each code point so that its final size of 256 proves no two bytes share a
// character.
TEST(TextEncodingWindows1252, everyByteReadsAsItsCharacterAndWritesBackAsItself) {
    std::set<char32_t> characters;
    for (int value = 0; value < 256; ++value) {
        SCOPED_TRACE(value);
        const std::string byte(1, static_cast<char>(value));
        const std::string expected = value < 0x80 ? byte : std::string(kUpperHalf[value - 0x80]);
        EXPECT_EQ(DecodeText(byte, TextEncoding::Windows1252), expected);
        EXPECT_EQ(EncodeTextExactly(expected, TextEncoding::Windows1252), byte);
        const char32_t codePoint = Windows1252ToCodePoint(static_cast<unsigned char>(value));
        EXPECT_EQ(CodePointToWindows1252(codePoint), static_cast<unsigned char>(value));
        characters.insert(codePoint);
    }
    EXPECT_EQ(characters.size(), 256u) << "two bytes share a character";
}

TEST(TextEncodingWindows1252, theFiveUndefinedBytesAreTheControlsOfTheSameNumber) {
    // These five bytes decode to the code point with the same value and encode back to the same
    // byte.
    for (const unsigned char byte : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        SCOPED_TRACE(static_cast<int>(byte));
        EXPECT_EQ(Windows1252ToCodePoint(byte), static_cast<char32_t>(byte));
        EXPECT_EQ(CodePointToWindows1252(byte), byte);
    }
    // Their neighbours in the C1 range are letters and signs, so those controls have no byte.
    for (const char32_t control : {0x80, 0x82, 0x8E, 0x91, 0x9F}) {
        EXPECT_EQ(CodePointToWindows1252(control), std::nullopt) << static_cast<int>(control);
    }
    const std::string all = "\x81\x8D\x8F\x90\x9D";
    // Without a declared encoding these bytes are invalid UTF-8, so they decode as Windows-1252,
    // each into a two-byte UTF-8 sequence.
    EXPECT_EQ(DecodeText(all), "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");
    EXPECT_EQ(EncodeTextExactly(DecodeText(all), TextEncoding::Windows1252), all);
}

// For any input, the encoding chosen by DetectEncoding must re-encode its decoded text to the same
// bytes. The inputs include every byte value, an embedded NUL and valid UTF-8 followed by one
// stray byte.
TEST(TextEncodingRoundTrip, anyBytesDecodedByTheRuleEncodeBackToThemselves) {
    std::string everyByte;
    for (int value = 0; value < 256; ++value) {
        everyByte += static_cast<char>(value);
    }
    const std::string inputs[] = {everyByte, "\xC3\xA9\xFF", "\xEF\xBB\xBFok", std::string("a\0b", 3),
                                  "\xF0\x9F\x98\x80 \xE9"};
    for (const std::string& bytes : inputs) {
        const TextEncoding encoding = DetectEncoding(bytes);
        EXPECT_EQ(EncodeTextExactly(DecodeText(bytes), encoding), bytes);
    }
}

// One encoding case: the expected HTML and CSS forms, and whether the text fits the target without
// any reference.
struct EncodeRow {
    const char* what;
    std::string unicode;
    TextEncoding encoding;
    std::string html;
    std::string css;
    bool exact;
};

// HTML references give the code point in decimal and CSS references in hex with a backslash:
// 128512 is 0x1F600, so "&#128512;" pairs with "\01F600". OtherCharset keeps only ASCII. A row is
// exact exactly when CanEncode is true and EncodeTextExactly returns a value.
TEST(TextEncodingEncode, whatTheTargetCannotHoldBecomesAReference) {
    const std::string cafe = "Caf\xC3\xA9 \xE2\x80\x93 50% off";
    const std::string emoji = "Hi \xF0\x9F\x98\x80";
    const EncodeRow rows[] = {
        {"ASCII anywhere", "Arial Black", TextEncoding::Windows1252, "Arial Black", "Arial Black", true},
        {"UTF-8 keeps everything", emoji, TextEncoding::Utf8, emoji, emoji, true},
        {"Windows-1252 holds the dash", cafe, TextEncoding::Windows1252, "Caf\xE9 \x96 50% off", "Caf\xE9 \x96 50% off",
         true},
        {"an emoji in Windows-1252", emoji, TextEncoding::Windows1252, "Hi &#128512;", "Hi \\01F600", false},
        {"another charset takes ASCII only", cafe, TextEncoding::OtherCharset, "Caf&#233; &#8211; 50% off",
         "Caf\\0000E9 \\002013 50% off", false},
        {"the C1 control 80 has no Windows-1252 byte", "\xC2\x80", TextEncoding::Windows1252, "&#128;", "\\000080",
         false},
        {"a Japanese font name", "\xE6\x98\x8E\xE6\x9C\x9D", TextEncoding::Windows1252, "&#26126;&#26397;",
         "\\00660E\\00671D", false},
    };
    for (const EncodeRow& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(EncodeForHtml(row.unicode, row.encoding), row.html);
        EXPECT_EQ(EncodeForCss(row.unicode, row.encoding), row.css);
        EXPECT_EQ(CanEncode(row.unicode, row.encoding), row.exact);
        EXPECT_EQ(EncodeTextExactly(row.unicode, row.encoding).has_value(), row.exact);
    }
}

TEST(TextEncodingDecode, declaredUtf8ThatIsNotValidKeepsEveryByte) {
    // Valid sequences read as UTF-8, every other byte as its Windows-1252 character.
    EXPECT_EQ(DecodeText("\xC3\xA9 and \xE9", TextEncoding::Utf8), "\xC3\xA9 and \xC3\xA9");
    EXPECT_EQ(DecodeText("\xC3\xA9", TextEncoding::Windows1252), "\xC3\x83\xC2\xA9");
    // OtherCharset decodes a byte as Windows-1252, the same way the Windows1252 case above does.
    EXPECT_EQ(DecodeText("\xE9", TextEncoding::OtherCharset), "\xC3\xA9");
}

// One page prefix and the encoding the prescan must report for it.
struct PageRow {
    const char* what;
    std::string page;
    TextEncoding encoding;
};

// A byte order mark beats any meta tag. A meta charset counts, and so does a content attribute,
// but the content attribute only together with an http-equiv content-type in the same tag.
// Declarations inside comments, inside other tags' attributes, in a tag cut off before its end, or
// past the first 1024 bytes are not seen. The first non-empty declaration wins, and a utf-16 label
// maps to UTF-8. A page with no declaration falls back to the byte rule, so plain ASCII counts as
// UTF-8.
TEST(TextEncodingPage, theCharsetIsFoundAsBrowsersPrescanAPage) {
    const std::string filler(1100, ' ');
    const PageRow rows[] = {
        {"a byte order mark wins", "\xEF\xBB\xBF<meta charset=\"iso-8859-1\">\xE9", TextEncoding::Utf8},
        {"meta charset utf-8", "<html><head><meta charset=\"utf-8\">\xE9", TextEncoding::Utf8},
        {"meta charset windows-1252", "<meta charset=windows-1252>\xC3\xA9", TextEncoding::Windows1252},
        {"iso-8859-1 means Windows-1252", "<META CHARSET='ISO-8859-1'>", TextEncoding::Windows1252},
        {"us-ascii means Windows-1252", "<meta charset=\" us-ascii \">", TextEncoding::Windows1252},
        {"latin1 means Windows-1252", "<meta charset=latin1>", TextEncoding::Windows1252},
        {"http-equiv content type",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\xC3\xA9",
         TextEncoding::Windows1252},
        {"content before http-equiv", "<meta content='text/html;charset=UTF-8' http-equiv='content-type'>\xE9",
         TextEncoding::Utf8},
        {"content without the pragma is ignored", "<meta content=\"text/html; charset=utf-8\">\xE9",
         TextEncoding::Windows1252},
        {"another charset", "<meta charset=\"shift_jis\">", TextEncoding::OtherCharset},
        {"utf-16 in a meta means UTF-8", "<meta charset=utf-16>\xE9", TextEncoding::Utf8},
        {"a declaration in a comment does not count", "<!-- <meta charset=\"utf-8\"> -->\xE9",
         TextEncoding::Windows1252},
        {"a declaration in another tag's attribute does not count", "<div title='<meta charset=utf-8>'>\xE9",
         TextEncoding::Windows1252},
        {"past the first 1024 bytes it is not seen", filler + "<meta charset=utf-8>\xE9", TextEncoding::Windows1252},
        {"the first declaration wins", "<meta charset=utf-8><meta charset=latin1>\xE9", TextEncoding::Utf8},
        {"an empty charset is no declaration", "<meta charset=\"\"><meta charset=latin1>", TextEncoding::Windows1252},
        {"undeclared UTF-8", "<p>Caf\xC3\xA9</p>", TextEncoding::Utf8},
        {"undeclared Windows-1252", "<p>Caf\xE9</p>", TextEncoding::Windows1252},
        {"undeclared ASCII", "<p>Cafe</p>", TextEncoding::Utf8},
        {"a page cut inside a tag", "<meta charset=\"utf-8\xE9", TextEncoding::Windows1252},
    };
    for (const PageRow& row : rows) {
        EXPECT_EQ(DetectPageEncoding(row.page), row.encoding) << row.what;
    }
}

// Labels are matched without regard to case and surrounding whitespace, and several aliases lead
// to Windows-1252. A label that is only blanks maps to nothing.
TEST(TextEncodingPage, labelsMapAsBrowsersMapThem) {
    EXPECT_EQ(EncodingOfLabel("UTF8"), TextEncoding::Utf8);
    EXPECT_EQ(EncodingOfLabel("\tcp1252 "), TextEncoding::Windows1252);
    EXPECT_EQ(EncodingOfLabel("ISO_8859-1:1987"), TextEncoding::Windows1252);
    EXPECT_EQ(EncodingOfLabel("ascii"), TextEncoding::Windows1252);
    EXPECT_EQ(EncodingOfLabel("l1"), TextEncoding::Windows1252);
    EXPECT_EQ(EncodingOfLabel("iso-8859-2"), TextEncoding::OtherCharset);
    EXPECT_EQ(EncodingOfLabel("  "), std::nullopt);
}

} // namespace
} // namespace optiloom

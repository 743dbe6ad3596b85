// The tolerant tokenizer's hard cases, as tag/attribute summaries.
#include "html/html_tokenizer.h"

#include "support/case_name.h"

#include <gtest/gtest.h>

#include <string>

namespace optiloom {
namespace {

// "<name a=v b=w>" for start tags, "</name>" for end tags, "#text[...]" and "#comment[...]".
std::string summary(std::string_view html) {
    // The tokens are joined with no separator, so two text tokens in a row show as two #text
    // parts, as with "a</>b". Values are written unquoted, which is why "<input value=a>b
    // name=c>d>" is the exact expected form.
    std::string out;
    for (const HtmlToken& token : TokenizeHtml(html)) {
        switch (token.kind) {
        case HtmlToken::Kind::StartTag:
            out += "<" + token.name;
            // Attributes print in the order the token holds them. One with no value prints as
            // "name=" with nothing after it, as in "<input required= hidden=>".
            for (const HtmlAttribute& attribute : token.attributes) {
                out += " " + attribute.name + "=" + attribute.value;
            }
            out += ">";
            break;
        case HtmlToken::Kind::EndTag:
            out += "</" + token.name + ">";
            break;
        case HtmlToken::Kind::Text:
            // The text is copied into a std::string only for the summary; the offsets test shows
            // the token's text points into the input.
            out += "#text[" + std::string(token.text) + "]";
            break;
        case HtmlToken::Kind::Comment:
            out += "#comment[" + std::string(token.text) + "]";
            break;
        }
    }
    return out;
}

// what labels a failure, html is the input, and expected is the summary that html must produce.
struct Case {
    const char* what;
    const char* html;
    const char* expected;
};

// The rows cover tolerant reading of broken input. For example, "<!-->" and "<!--->" each give an
// empty comment, a tag cut off by the end of input gives no token at all, and raw-text elements
// hold everything up to their own end tag.
const Case kCases[] = {
    {"plain tags and text", "<p>Hi</p>", "<p>#text[Hi]</p>"},
    {"upper-case names", "<FORM ACTION=\"x\" Method=POST></Form>", "<form action=x method=POST></form>"},
    {"quoted > in a value", "<input value=\"a>b\" name='c>d'>", "<input value=a>b name=c>d>"},
    {"unquoted values end at space or >", "<input type=email name=EMAIL>", "<input type=email name=EMAIL>"},
    {"attribute without value", "<input required hidden>", "<input required= hidden=>"},
    {"spaces around =", "<a href = \"x\" >", "<a href=x>"},
    {"self-closing slash", "<input name=a/><br/>", "<input name=a/><br>"},
    {"first of repeated attributes wins", "<input name=a NAME=b>", "<input name=a>"},
    {"character references in values", "<form action=\"https://x.com/s?u=1&amp;id=2&#38;k&#x3D;v&foo\">",
     "<form action=https://x.com/s?u=1&id=2&k=v&foo>"},
    {"comment hides tags", "<!-- <form action=x> -->", "#comment[ <form action=x> ]"},
    {"unterminated comment runs to the end", "<p><!-- <form>", "<p>#comment[ <form>]"},
    {"short comments", "<!--><p><!---><b>", "#comment[]<p>#comment[]<b>"},
    {"bogus comments", "<!DOCTYPE html><?xml x?></ x>", "#comment[DOCTYPE html]#comment[xml x?]#comment[ x]"},
    {"script contents are raw text", "<script>if (a<b) { s = '<form>'; }</script><p>",
     "<script>#text[if (a<b) { s = '<form>'; }]</script><p>"},
    {"script ends only at its own end tag", "<script>x = '</scripts>';</SCRIPT >y",
     "<script>#text[x = '</scripts>';]</script>#text[y]"},
    {"style contents are raw text", "<style>a>b{}</style>", "<style>#text[a>b{}]</style>"},
    {"textarea contents are raw text", "<textarea name=t><input></textarea>",
     "<textarea name=t>#text[<input>]</textarea>"},
    {"unterminated script runs to the end", "<script>var f = '<form>';", "<script>#text[var f = '<form>';]"},
    {"a lone < is text", "a < b <3 <", "#text[a < b <3 <]"},
    {"tag cut off by the end is dropped", "<p>ok<form action=\"https://x", "<p>#text[ok]"},
    {"tag cut off without quote is dropped", "<p>ok</p><input name=a", "<p>#text[ok]</p>"},
    {"empty end tag dropped", "a</>b", "#text[a]#text[b]"},
    {"end tag attributes ignored", "</form foo=\">\">x", "</form>#text[x]"},
    {"no space between attributes", "<input name=\"a\"type=\"email\">", "<input name=a type=email>"},
    {"high bytes pass through", "<p t=\"\xe9\">\x01</p>", "<p t=\xe9>#text[\x01]</p>"},
    {"comment ended by --!>", "<!-- a --!><p>", "#comment[ a ]<p>"},
    {"noscript contents are raw text", "<noscript><p>x</noscript><b>", "<noscript>#text[<p>x]</noscript><b>"},
    {"script escapes hold a script", "<script><!--<script>a</script>b--></script><p>",
     "<script>#text[<!--<script>a</script>b-->]</script><p>"},
    {"escaped script still ends at its end tag", "<script><!-- a </script><p>", "<script>#text[<!-- a ]</script><p>"},
    {"svg title and style are not raw text", "<svg><title><b>t</b></title></svg><title><b></title>",
     "<svg><title><b>#text[t]</b></title></svg><title>#text[<b>]</title>"},
    {"CDATA inside svg", "<svg><![CDATA[<p>]]></svg>", "<svg>#text[<p>]</svg>"},
    {"plaintext never ends", "<plaintext><p></plaintext>", "<plaintext>#text[<p></plaintext>]"},
};

class TokenizerCases : public ::testing::TestWithParam<Case> {};

// Only the summary is compared, so offsets and attribute lookup are checked by the separate tests
// below.
TEST_P(TokenizerCases, readsAsBrowsersDo) {
    EXPECT_EQ(summary(GetParam().html), GetParam().expected) << GetParam().what;
}

// The fourth argument is gtest's name generator, here test::CaseName, which names each instance
// after its row.
INSTANTIATE_TEST_SUITE_P(HtmlTokenizer, TokenizerCases, ::testing::ValuesIn(kCases), test::CaseName<Case>);

// "ab" starts at 0 and "<p class=x>" at 2. That tag is 11 characters long, so "cd" starts at 13
// and the comment at 15. The comment's text begins after the four characters "<!--", at 15 + 4 =
// 19, and the pointer check shows it is a view into html, which must outlive the tokens.
// attribute() gives a pointer, or nullptr for a name the tag lacks.
TEST(HtmlTokenizer, offsetsAndViewsPointIntoTheInput) {
    const std::string html = "ab<p class=x>cd<!--e-->";
    const auto tokens = TokenizeHtml(html);
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[0].offset, 0u);
    EXPECT_EQ(tokens[1].offset, 2u);
    EXPECT_EQ(tokens[2].offset, 13u);
    EXPECT_EQ(tokens[3].offset, 15u);
    EXPECT_EQ(tokens[3].text.data(), html.data() + 19);
    EXPECT_EQ(*tokens[1].attribute("class"), "x");
    EXPECT_EQ(tokens[1].attribute("id"), nullptr);
}

// kind says what construct is still open when the input ends, name identifies it, and offset is
// where it began.
struct LeftOpenCase {
    const char* what;
    const char* html;
    HtmlLeftOpen::Kind kind;
    const char* name;
    std::size_t offset;
};

// name holds the tag name for Kind::Tag, with a leading '/' for an end tag, "<!" or "<?" for bogus
// comments, and is empty otherwise. For instance "<p>a<!-- b" leaves a comment open at offset 4. A
// lone '<' at the end leaves nothing open, matching its reading as text.
const LeftOpenCase kLeftOpen[] = {
    {"nothing", "<p>a</p><!-- b --><style>c</style>", HtmlLeftOpen::Kind::Nothing, "", 0},
    {"comment", "<p>a<!-- b", HtmlLeftOpen::Kind::Comment, "", 4},
    {"comment with a lone --", "<!-- a -- b", HtmlLeftOpen::Kind::Comment, "", 0},
    {"style", "ab<STYLE type=text/css>p{}", HtmlLeftOpen::Kind::RawText, "style", 2},
    {"script", "<script>var a = '</scrip>';", HtmlLeftOpen::Kind::RawText, "script", 0},
    {"double-escaped script", "<script><!--<script></script>", HtmlLeftOpen::Kind::RawText, "script", 0},
    {"textarea", "<textarea>", HtmlLeftOpen::Kind::RawText, "textarea", 0},
    {"title", "<title>x</titl", HtmlLeftOpen::Kind::RawText, "title", 0},
    {"noscript", "<noscript>", HtmlLeftOpen::Kind::RawText, "noscript", 0},
    {"plaintext even when closed", "<plaintext></plaintext>", HtmlLeftOpen::Kind::RawText, "plaintext", 0},
    {"tag cut in a quoted value", "<p><input value=\"a>", HtmlLeftOpen::Kind::Tag, "input", 3},
    {"tag cut after a name", "<p><input type=email", HtmlLeftOpen::Kind::Tag, "input", 3},
    {"tag cut after =", "<input type=", HtmlLeftOpen::Kind::Tag, "input", 0},
    {"end tag cut", "<style></style", HtmlLeftOpen::Kind::Tag, "/style", 7},
    {"bogus comment", "a<!DOCTYPE", HtmlLeftOpen::Kind::BogusComment, "<!", 1},
    {"processing instruction", "<?php echo 1;", HtmlLeftOpen::Kind::BogusComment, "<?", 0},
    {"CDATA in svg", "<svg><![CDATA[ x", HtmlLeftOpen::Kind::CData, "", 5},
    {"CDATA outside svg is a bogus comment", "<![CDATA[ x", HtmlLeftOpen::Kind::BogusComment, "<!", 0},
    {"a lone < at the end is text", "a <", HtmlLeftOpen::Kind::Nothing, "", 0},
};

class LeftOpenCases : public ::testing::TestWithParam<LeftOpenCase> {};

TEST_P(LeftOpenCases, saysWhatSwallowsTheRest) {
    const LeftOpenCase& row = GetParam();
    // The callback ignores every token; only the returned HtmlLeftOpen is checked.
    const HtmlLeftOpen open = ScanHtml(row.html, [](const HtmlToken&) {});
    EXPECT_EQ(open.kind, row.kind) << row.what;
    EXPECT_EQ(open.name, row.name) << row.what;
    EXPECT_EQ(open.offset, row.offset) << row.what;
}

INSTANTIATE_TEST_SUITE_P(HtmlTokenizer, LeftOpenCases, ::testing::ValuesIn(kLeftOpen), test::CaseName<LeftOpenCase>);

// 100000 distinct attributes are followed by a repeat of a5. The count stays 100000 and a5 keeps
// "x", so the later "y" is dropped here exactly as in the small repeated-attribute row.
TEST(HtmlTokenizer, oneTagOfManyAttributes_isReadOnce) {
    std::string html = "<input";
    for (int i = 0; i < 100000; ++i) {
        html += " a" + std::to_string(i) + "=x";
    }
    html += " a5=y>";
    const auto tokens = TokenizeHtml(html);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].attributes.size(), 100000u);
    EXPECT_EQ(*tokens[0].attribute("a5"), "x");
}

// The numeric references become their UTF-8 bytes, two for 233 and three for 0x20AC. An unknown
// name, an empty "&#;" and a hex reference with no digits stay as written. Zero and a number too
// large for any character each become the same three-byte sequence.
TEST(HtmlTokenizer, decodesNumericReferencesToUtf8AndKeepsUnknownOnes) {
    EXPECT_EQ(DecodeCharacterReferences("&#233;&#x20AC;&unknown;&#;&#xZ"), "\xC3\xA9\xE2\x82\xAC&unknown;&#;&#xZ");
    EXPECT_EQ(DecodeCharacterReferences("&#0;&#99999999999;"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

} // namespace
} // namespace optiloom

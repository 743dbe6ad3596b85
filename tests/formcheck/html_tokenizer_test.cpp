// The tolerant tokenizer's hard cases, as tag/attribute summaries.
#include "formcheck/html_tokenizer.h"

#include "support/case_name.h"

#include <gtest/gtest.h>

#include <string>

namespace optiloom {
namespace {

// "<name a=v b=w>" for start tags, "</name>" for end tags, "#text[...]" and "#comment[...]".
std::string summary(std::string_view html) {
    // Builds one string from every token in input order, so a single string comparison checks
    // kinds, names, attribute order and text together.
    std::string out;
    for (const HtmlToken& token : TokenizeHtml(html)) {
        switch (token.kind) {
        case HtmlToken::Kind::StartTag:
            out += "<" + token.name;
            for (const HtmlAttribute& attribute : token.attributes) {
                // Values are written without quotes, so a decoded value that holds '>' or a space
                // shows as it is, as in the "quoted > in a value" row. An attribute without a
                // value prints as "name=" with nothing after it.
                out += " " + attribute.name + "=" + attribute.value;
            }
            out += ">";
            break;
        case HtmlToken::Kind::EndTag:
            out += "</" + token.name + ">";
            break;
        case HtmlToken::Kind::Text:
            // The token's text is a view into the input, so it is copied into a std::string before
            // it is concatenated.
            out += "#text[" + std::string(token.text) + "]";
            break;
        case HtmlToken::Kind::Comment:
            out += "#comment[" + std::string(token.text) + "]";
            break;
        }
    }
    return out;
}

// `what` describes the row. It is streamed with a failed expectation, and the whole row is passed
// to test::CaseName when the suite is instantiated.
struct Case {
    const char* what;
    const char* html;
    const char* expected;
};

// Names are lower-cased but values keep their case ("Method=POST" becomes method=POST). A repeated
// name is compared after lower-casing, so NAME=b is dropped. In the references row, "&amp;" and
// "&#38;" both become '&' and "&#x3D;" becomes '=', while "&foo" stays as written.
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
};

// Holds no state. It only gives TEST_P its parameter type Case.
class TokenizerCases : public ::testing::TestWithParam<Case> {};

TEST_P(TokenizerCases, readsAsBrowsersDo) {
    // `what` is streamed with the failure so the broken row can be seen in the message.
    EXPECT_EQ(summary(GetParam().html), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(HtmlTokenizer, TokenizerCases, ::testing::ValuesIn(kCases), test::CaseName<Case>);

// Offsets are byte positions in the input. "ab" starts at 0, "<p class=x>" at 2, and that tag is
// 11 bytes long, so "cd" starts at 13 and the comment at 15. The comment's text "e" follows the
// 4-byte "<!--", at 19.
TEST(HtmlTokenizer, offsetsAndViewsPointIntoTheInput) {
    const std::string html = "ab<p class=x>cd<!--e-->";
    const auto tokens = TokenizeHtml(html);
    // ASSERT rather than EXPECT, so the indexing below never runs on a shorter vector.
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[0].offset, 0u);
    EXPECT_EQ(tokens[1].offset, 2u);
    EXPECT_EQ(tokens[2].offset, 13u);
    EXPECT_EQ(tokens[3].offset, 15u);
    // Comparing pointers shows the text view points into `html` itself, so tokens must not outlive
    // the string they were made from.
    EXPECT_EQ(tokens[3].text.data(), html.data() + 19);
    EXPECT_EQ(*tokens[1].attribute("class"), "x");
    // A missing attribute gives nullptr rather than an empty value.
    EXPECT_EQ(tokens[1].attribute("id"), nullptr);
}

TEST(HtmlTokenizer, decodesNumericReferencesToUtf8AndKeepsUnknownOnes) {
    // Decimal and hex numeric references both become UTF-8: &#233; gives two bytes and &#x20AC;
    // gives three. An unknown name, "&#;" with no digits and "&#xZ" with no hex digit are all kept
    // as written.
    EXPECT_EQ(DecodeCharacterReferences("&#233;&#x20AC;&unknown;&#;&#xZ"), "\xC3\xA9\xE2\x82\xAC&unknown;&#;&#xZ");
    // Code point 0 and a number past the Unicode range each become U+FFFD, written as its three
    // UTF-8 bytes.
    EXPECT_EQ(DecodeCharacterReferences("&#0;&#99999999999;"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

} // namespace
} // namespace optiloom

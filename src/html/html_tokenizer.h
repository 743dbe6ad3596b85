// A tolerant HTML tokenizer for pasted code: tags with their attributes, text, comments; never fails.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom {

struct HtmlAttribute {
    std::string name;  // lower case
    std::string value; // character references decoded
};

struct HtmlToken {
    enum class Kind { StartTag, EndTag, Text, Comment };
    Kind kind = Kind::Text;
    // Tags: the lower-case tag name. Text and comments: empty.
    std::string name;
    // Start tags: the attributes in order; a repeated attribute keeps its first value, as browsers do.
    std::vector<HtmlAttribute> attributes;
    // Start tags: the repeats browsers ignore ("<select name=a name=b>": name b), the first 16 of them.
    std::vector<HtmlAttribute> repeatedAttributes;
    // Text and comments: the raw bytes (the contents of script and style elements are one text token).
    std::string_view text;
    // Where the token starts in the input.
    std::size_t offset = 0;
    // Start tags: written as "<name ... />".
    bool selfClosing = false;

    // The attribute's value, or nullptr when the tag has no such attribute (name in lower case).
    const std::string* attribute(std::string_view attributeName) const;
};

// What the input leaves open at its end: whatever follows it (the rest of a page) is read as part of it.
struct HtmlLeftOpen {
    enum class Kind {
        Nothing,
        Comment,      // "<!--" without its "-->"
        BogusComment, // "<!...", "<?..." or "</..." without the '>' that ends it
        CData,        // "<![CDATA[" inside SVG or MathML without its "]]>"
        RawText,      // a script, style, textarea, title, ... element without its end tag, or a plaintext element
        Tag,          // a start or end tag cut off before its '>'
    };
    Kind kind = Kind::Nothing;
    // RawText and Tag: the element's lower-case name (a cut end tag's with a leading '/'). BogusComment: how it starts
    // ("<!", "<?" or "</").
    std::string name;
    // Where the open construct starts in the input.
    std::size_t offset = 0;
};

using HtmlTokenVisitor = std::function<void(const HtmlToken&)>;

// Splits html the way browsers' tokenizers read it in a page's body, in one linear pass, handing each token to
// visit as it is read: tag and attribute names in any letter case, quoted values that hold '>', unquoted
// values, comments (ended by "-->" or "--!>") and bogus comments ("<!...>", "<?...>", "</ ...>"), the raw
// contents of script (with its "<!--" escapes), style, textarea, title, xmp, iframe, noembed, noframes and
// noscript up to their own end tag, plaintext to the end, and CDATA sections inside SVG and MathML. A '<' that
// starts no tag is text; a tag cut off by the end of the input is dropped, as browsers drop it. The text views
// point into html. Returns what is left open at the end.
HtmlLeftOpen ScanHtml(std::string_view html, const HtmlTokenVisitor& visit);

// ScanHtml's tokens in a list.
std::vector<HtmlToken> TokenizeHtml(std::string_view html);

// Whether text is one of the entries.
bool IsOneOf(std::string_view text, std::initializer_list<std::string_view> entries);

// HTML's white space: space, tab, LF, CR and form feed.
bool IsHtmlSpace(char c);
// The text without HTML white space at either end.
std::string_view TrimHtmlSpace(std::string_view text);

// Decodes the character references of an attribute value: &amp; &lt; &gt; &quot; &apos; &nbsp; and numeric
// references; anything else stays as written.
std::string DecodeCharacterReferences(std::string_view value);

} // namespace optiloom

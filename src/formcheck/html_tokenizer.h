// A tolerant HTML tokenizer for pasted code: tags with their attributes, text, comments; never fails.
#pragma once

#include <cstddef>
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
    // Text and comments: the raw bytes (the contents of script and style elements are one text token).
    std::string_view text;
    // Where the token starts in the input.
    std::size_t offset = 0;

    // The attribute's value, or nullptr when the tag has no such attribute (name in lower case).
    const std::string* attribute(std::string_view attributeName) const;
};

// Splits html the way browsers read it, in one linear pass: tag and attribute names in any letter case,
// quoted values that hold '>', unquoted values, comments and bogus comments ("<!...>", "<?...>"), the raw
// contents of script, style, textarea, title, xmp, iframe, noembed and noframes up to their own end tag.
// A '<' that starts no tag is text; a tag cut off by the end of the input is dropped, as browsers drop it.
// The text views point into html.
std::vector<HtmlToken> TokenizeHtml(std::string_view html);

// HTML's white space: space, tab, LF, CR and form feed.
bool IsHtmlSpace(char c);
// The text without HTML white space at either end.
std::string_view TrimHtmlSpace(std::string_view text);

// Decodes the character references of an attribute value: &amp; &lt; &gt; &quot; &apos; &nbsp; and numeric
// references; anything else stays as written.
std::string DecodeCharacterReferences(std::string_view value);

} // namespace optiloom

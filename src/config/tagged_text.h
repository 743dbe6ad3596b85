// Cuts the entries "<%%Key%%>value<%%/Key%%>" out of a settings file's text, one key after the other.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom {

// The remaining text of one load. Tags match without regard to the letter case of a-z; the text is
// upper-cased once so that finding all thirty entries stays linear in the file's size.
class TaggedText {
public:
    explicit TaggedText(std::string text);

    // The value between openTag and the first closeTag after it, searched from where the previous
    // entry ended, so an entry that stands before an earlier key is not found. A missing open tag
    // gives the empty value and leaves the position; a missing close tag gives the empty value and
    // moves past the open tag. The view stays valid as long as this object.
    std::string_view ExtractTagged(std::string_view openTag, std::string_view closeTag);

    // The entries "<%%Key%%>value<%%/Key%%>" from the position on whose key is one of keys, in any order: for
    // each key the value of its first entry, or nothing when it has none. Tags match without regard to the letter
    // case of a-z. After an entry the search goes on behind its close tag, so tags inside a value are not read as
    // entries; an open tag without its close tag, an entry of another key and the text between entries are
    // skipped. Linear in the size of the text for a handful of keys. The views stay valid as long as this object.
    std::vector<std::optional<std::string_view>> ExtractEntries(std::span<const std::string_view> keys);

private:
    std::string m_text;
    std::string m_upper;
    size_t m_position = 0;
};

} // namespace optiloom

// Cuts the entries "<%%Key%%>value<%%/Key%%>" out of a settings file's text, one key after the other.
#pragma once

#include <string>
#include <string_view>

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

private:
    std::string m_text;
    std::string m_upper;
    size_t m_position = 0;
};

} // namespace optiloom

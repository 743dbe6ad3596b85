#include "tagged_text.h"

#include "utils/conversions.h"

namespace optiloom {

TaggedText::TaggedText(std::string text) : m_text(std::move(text)), m_upper(UpperAscii(m_text)) {}

std::string_view TaggedText::ExtractTagged(std::string_view openTag, std::string_view closeTag) {
    const std::string_view upper(m_upper);
    const size_t open = upper.find(UpperAscii(openTag), m_position);
    if (open == std::string_view::npos) {
        return {};
    }
    const size_t valueStart = open + openTag.size();
    m_position = valueStart;
    const size_t close = upper.find(UpperAscii(closeTag), valueStart);
    if (close == std::string_view::npos) {
        return {};
    }
    // The close tag stays in the remaining text: the next key is looked for from it on.
    m_position = close;
    return std::string_view(m_text).substr(valueStart, close - valueStart);
}

} // namespace optiloom

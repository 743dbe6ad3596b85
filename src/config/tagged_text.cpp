#include "tagged_text.h"

#include "utils/conversions.h"

#include <algorithm>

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

std::vector<std::optional<std::string_view>> TaggedText::ExtractEntries(std::span<const std::string_view> keys) {
    std::vector<std::optional<std::string_view>> values(keys.size());
    std::vector<std::string> upperKeys;
    size_t longestKey = 0;
    for (std::string_view key : keys) {
        upperKeys.push_back(UpperAscii(key));
        longestKey = std::max(longestKey, key.size());
    }
    // A key whose close tag is missing is not looked for again: each search for it would read to the end.
    std::vector<bool> unclosed(keys.size(), false);
    const std::string_view upper(m_upper);
    constexpr std::string_view kOpen = "<%%";
    constexpr std::string_view kEnd = "%%>";
    size_t position = m_position;
    for (;;) {
        const size_t open = upper.find(kOpen, position);
        if (open == std::string_view::npos) {
            break;
        }
        position = open + kOpen.size();
        // A key's name is short: the end of the tag is looked for only as far as the longest key reaches.
        const std::string_view window = upper.substr(position, longestKey + kEnd.size());
        const size_t nameEnd = window.find(kEnd);
        if (nameEnd == std::string_view::npos) {
            continue;
        }
        const std::string_view name = window.substr(0, nameEnd);
        const auto key = std::find(upperKeys.begin(), upperKeys.end(), name);
        const size_t index = static_cast<size_t>(key - upperKeys.begin());
        if (key == upperKeys.end() || unclosed[index]) {
            continue;
        }
        const size_t valueStart = position + nameEnd + kEnd.size();
        const std::string closeTag = "<%%/" + *key + "%%>";
        const size_t close = upper.find(closeTag, valueStart);
        if (close == std::string_view::npos) {
            unclosed[index] = true;
            continue;
        }
        if (!values[index]) {
            values[index] = std::string_view(m_text).substr(valueStart, close - valueStart);
        }
        position = close + closeTag.size();
    }
    return values;
}

} // namespace optiloom

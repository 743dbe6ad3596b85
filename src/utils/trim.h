// Trimming characters from both ends of a text, the one way every reader of the core does it.
#pragma once

#include <string_view>

namespace optiloom {

// The text without the leading and trailing characters for which isTrimmed holds.
template <class Predicate> std::string_view TrimWhere(std::string_view text, Predicate isTrimmed) {
    while (!text.empty() && isTrimmed(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isTrimmed(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Spaces and tabs trimmed from both ends, as the key-value lines of the branding and skin files are read.
inline std::string_view TrimBlanks(std::string_view text) {
    return TrimWhere(text, [](char c) { return c == ' ' || c == '\t'; });
}

} // namespace optiloom

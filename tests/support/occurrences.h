// How often a text stands in another, for tests that count what a page holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace optiloom::test {

// The occurrences of part in text, overlapping ones included.
inline std::size_t CountOf(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

} // namespace optiloom::test

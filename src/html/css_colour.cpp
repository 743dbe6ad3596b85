/*
 * Parses a '#' followed by three or six hex digits into an Rgb.
 */
#include "html/css_colour.h"

#include "utils/conversions.h"

namespace optiloom {

std::optional<Rgb> ParseHexColor(std::string_view text) {
    if (text.empty() || text.front() != '#') {
        return std::nullopt;
    }
    text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 3) {
        return std::nullopt;
    }
    int digits[6] = {};
    for (size_t i = 0; i < text.size(); ++i) {
        digits[i] = HexDigitValue(text[i]);
        if (digits[i] < 0) {
            return std::nullopt;
        }
    }
    // Six digits pair up per channel; with three digits each one is doubled by multiplying by 17,
    // so "#f80" gives 255, 136, 0.
    const auto channel = [&](size_t index) {
        return text.size() == 6 ? static_cast<std::uint8_t>(digits[2 * index] * 16 + digits[2 * index + 1])
                                : static_cast<std::uint8_t>(digits[index] * 17);
    };
    return Rgb{channel(0), channel(1), channel(2)};
}

} // namespace optiloom

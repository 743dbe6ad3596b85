// A colour as a page's CSS and meta contents write it: "#RRGGBB" or "#RGB".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace optiloom {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

// The colour a "#RRGGBB" or "#RGB" text names (either letter case); nothing for anything else.
std::optional<Rgb> ParseHexColor(std::string_view text);

} // namespace optiloom

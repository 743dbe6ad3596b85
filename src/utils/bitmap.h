// A decoded picture: rows top to bottom, each pixel 0xAARRGGBB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace optiloom {

// Pictures above this many pixels are refused before any allocation.
inline constexpr std::uint64_t kMaxPicturePixels = 64'000'000;

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

} // namespace optiloom

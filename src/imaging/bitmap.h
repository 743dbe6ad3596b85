// A decoded picture (rows top to bottom, each pixel 0xAARRGGBB) and the limits every picture decode works within.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace optiloom {

// Pictures above this many pixels are refused before any allocation.
inline constexpr std::uint64_t kMaxPicturePixels = 64'000'000;

// Banner, icon and animation files beyond any real use are refused before memory is spent on them.
inline constexpr std::uintmax_t kMaxPictureFileBytes = 64u * 1024u * 1024u;

// Throws LimitError when a picture of width x height is above kMaxPicturePixels; kind names the format
// ("BMP") and where is empty or " \"path\"", so the message reads like the decoders' own.
void CheckPicturePixels(const std::string& kind, const std::string& where, std::uint64_t width, std::uint64_t height);

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

} // namespace optiloom

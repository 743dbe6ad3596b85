// Decoding animated GIF pictures (the animated banner) into fully composed frames through giflib.
#pragma once

#include "imaging/bitmap.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace optiloom {

// Bounds that keep a hostile file from exhausting memory or time.
inline constexpr std::size_t kMaxGifFrames = 1000;
// Pixels over all composed frames together (each frame is a whole logical screen).
inline constexpr std::uint64_t kMaxAnimationPixels = 2 * kMaxPicturePixels;
inline constexpr std::uintmax_t kMaxGifFileBytes = kMaxPictureFileBytes;

// How long a frame stays, whatever the file asks for.
inline constexpr int kMinFrameDelayMs = 50;
inline constexpr int kMaxFrameDelayMs = 10000;

struct AnimationFrame {
    // The whole logical screen as it looks while this frame is shown; transparent parts are 0x00000000.
    Bitmap picture;
    int delayMs = kMinFrameDelayMs;
};

// An animation played in a loop, each frame for its own delay.
struct Animation {
    int width = 0;
    int height = 0;
    std::vector<AnimationFrame> frames;
};

// The bounds a decode works within; tests pass smaller ones.
struct GifLimits {
    std::size_t maxFrames = kMaxGifFrames;
    std::uint64_t maxPicturePixels = kMaxPicturePixels;
    std::uint64_t maxAnimationPixels = kMaxAnimationPixels;
};

// Composes every frame as the GIF describes it: frame offsets, the transparent colour, interlaced rows and
// the disposal of each frame (leave, clear to transparent, restore what was there before). Parts of a frame
// outside the logical screen are clipped. Throws DecodeError with giflib's message for damaged data, and
// LimitError when the screen or a frame exceeds maxPicturePixels, the frames exceed maxFrames, or all
// composed frames together exceed maxAnimationPixels, before the memory is spent.
Animation DecodeGif(std::string_view bytes, const GifLimits& limits = {});

// Reads the file and decodes it; FileError when it cannot be read; error messages name the file.
Animation DecodeGifFile(const std::filesystem::path& path);

} // namespace optiloom

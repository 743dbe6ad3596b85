// Fuzzes the GIF frame reader: any bytes give a whole animation within the limits, or a typed error.
#include "imaging/gif_decoder.h"
#include "utils/errors.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace optiloom;
    // The real limits scaled down, so that the limit checks are reached often and no single input
    // spends seconds composing frames.
    GifLimits limits;
    limits.maxFrames = 200;
    limits.maxPicturePixels = 1'000'000;
    limits.maxAnimationPixels = 4'000'000;
    try {
        const Animation animation = DecodeGif(std::string_view(reinterpret_cast<const char*>(data), size), limits);
        const std::uint64_t screen =
            static_cast<std::uint64_t>(animation.width) * static_cast<std::uint64_t>(animation.height);
        if (animation.frames.empty() || animation.frames.size() > limits.maxFrames || animation.width <= 0 ||
            animation.height <= 0 || screen > limits.maxPicturePixels ||
            screen * animation.frames.size() > limits.maxAnimationPixels) {
            std::abort();
        }
        for (const AnimationFrame& frame : animation.frames) {
            if (frame.picture.width != animation.width || frame.picture.height != animation.height ||
                frame.picture.pixels.size() != screen || frame.delayMs < kMinFrameDelayMs ||
                frame.delayMs > kMaxFrameDelayMs) {
                std::abort();
            }
        }
    } catch (const DecodeError&) {
    } catch (const LimitError&) {
    }
    return 0;
}

// Fuzzes the JPEG decoder: any bytes give a whole bitmap or a typed error, never more than the picture limit.
#include "imaging/jpeg_decoder.h"
#include "utils/errors.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace optiloom;
    try {
        const Bitmap bitmap = DecodeJpeg(std::string_view(reinterpret_cast<const char*>(data), size));
        const std::uint64_t pixels =
            static_cast<std::uint64_t>(bitmap.width) * static_cast<std::uint64_t>(bitmap.height);
        if (bitmap.width <= 0 || bitmap.height <= 0 || pixels > kMaxPicturePixels || bitmap.pixels.size() != pixels) {
            std::abort();
        }
        for (const std::uint32_t pixel : bitmap.pixels) {
            if ((pixel >> 24) != 0xFFu) {
                std::abort();
            }
        }
    } catch (const DecodeError&) {
    } catch (const LimitError&) {
    }
    return 0;
}

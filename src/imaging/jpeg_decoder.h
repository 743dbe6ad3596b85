// Decoding JPEG pictures (template previews, banners) into bitmaps through libjpeg.
#pragma once

#include "imaging/bitmap.h"

#include <filesystem>
#include <string_view>

namespace optiloom {

// Decodes a whole JPEG stream into 0xFFRRGGBB pixels; grayscale and CMYK pictures come out as RGB.
// Throws DecodeError with libjpeg's message for damaged data (corrupt-data warnings included), and
// LimitError when the header announces more than kMaxPicturePixels, before the picture is allocated.
Bitmap DecodeJpeg(std::string_view bytes);

// Reads the file and decodes it; FileError when it cannot be read, DecodeError naming the file otherwise.
Bitmap DecodeJpegFile(const std::filesystem::path& path);

} // namespace optiloom

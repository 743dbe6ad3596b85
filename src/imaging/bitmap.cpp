/*
 * Checks a picture's pixel count against kMaxPicturePixels and throws a LimitError naming the
 * format, the file and both sizes when the count is larger.
 */
#include "imaging/bitmap.h"

#include "utils/errors.h"

namespace optiloom {

void CheckPicturePixels(const std::string& kind, const std::string& where, std::uint64_t width, std::uint64_t height) {
    if (width * height > kMaxPicturePixels) {
        throw LimitError("The " + kind + " picture" + where + " is " + std::to_string(width) + " x " +
                         std::to_string(height) + " pixels, more than the limit of " +
                         std::to_string(kMaxPicturePixels) + " pixels");
    }
}

} // namespace optiloom

// Turning the core's decoded bitmaps into Qt images, for the pictures the window shows.
#pragma once

#include "imaging/bitmap.h"

#include <QImage>

namespace optiloom {

// A deep copy of the bitmap's 0xAARRGGBB rows; a bitmap without pixels gives a null image.
inline QImage ToQImage(const Bitmap& bitmap) {
    if (bitmap.width <= 0 || bitmap.height <= 0 ||
        bitmap.pixels.size() < static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height)) {
        return {};
    }
    // The view borrows the bitmap's memory; copy() gives the image memory of its own.
    const QImage view(reinterpret_cast<const uchar*>(bitmap.pixels.data()), bitmap.width, bitmap.height,
                      static_cast<qsizetype>(bitmap.width) * 4, QImage::Format_ARGB32);
    return view.copy();
}

} // namespace optiloom

// Turning the core's decoded bitmaps into Qt images, for the pictures the window shows.
#pragma once

#include "imaging/bitmap.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

namespace optiloom {

// Whether the bitmap holds the pixels its size promises; the image constructors below read exactly that many.
inline bool HasAllPixels(const Bitmap& bitmap) {
    return bitmap.width > 0 && bitmap.height > 0 &&
           bitmap.pixels.size() >= static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height);
}

// A deep copy of the bitmap's 0xAARRGGBB rows; a bitmap without pixels gives a null image.
inline QImage ToQImage(const Bitmap& bitmap) {
    if (!HasAllPixels(bitmap)) {
        return {};
    }
    // The view borrows the bitmap's memory; copy() gives the image memory of its own.
    const QImage view(reinterpret_cast<const uchar*>(bitmap.pixels.data()), bitmap.width, bitmap.height,
                      static_cast<qsizetype>(bitmap.width) * 4, QImage::Format_ARGB32);
    return view.copy();
}

// An image over the bitmap's own pixel memory, which it frees when the last copy of the image goes: a long
// animation or a template preview is not held twice while it is handed to the window. The bitmap is left without
// pixels. An opaque picture (a decoded JPEG) takes Format_RGB32, the format the screen takes as it is.
inline QImage AdoptQImage(Bitmap& bitmap, QImage::Format format = QImage::Format_ARGB32) {
    if (!HasAllPixels(bitmap)) {
        return {};
    }
    auto owner = std::make_unique<std::vector<std::uint32_t>>(std::move(bitmap.pixels));
    auto* pixels = reinterpret_cast<uchar*>(owner->data());
    const QImage image(
        pixels, bitmap.width, bitmap.height, static_cast<qsizetype>(bitmap.width) * 4, format,
        [](void* memory) { delete static_cast<std::vector<std::uint32_t>*>(memory); }, owner.get());
    if (!image.isNull()) {
        owner.release(); // the image frees the pixels now
    }
    return image;
}

} // namespace optiloom

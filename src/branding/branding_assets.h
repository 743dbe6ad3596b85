// Loading the branding's pictures: the banner as far as the core decodes it, and the bytes the window decodes.
#pragma once

#include "branding.h"
#include "imaging/bitmap.h"
#include "imaging/gif_decoder.h"
#include "utils/errors.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

namespace optiloom {

// Banner and icon files the window decodes are held to the same bound as the core's own decoders.
inline constexpr std::uintmax_t kMaxBrandingPictureBytes = kMaxPictureFileBytes;

// A picture whose decoding is left to the window's image reader, with the format it must be read as
// (never guessed from the content).
struct EncodedPicture {
    std::filesystem::path file;
    std::string bytes;
    // "bmp" or "ico".
    std::string format;
};

// A GIF banner decodes to an Animation, a JPEG banner to a Bitmap; BMP and ICO banners come as EncodedPicture.
using BannerImage = std::variant<Animation, Bitmap, EncodedPicture>;

// Reads the banner's picture file. Throws DecodeError naming the extension for WMF and EMF pictures (no
// decoder on this platform) and for any other extension; FileError when the file cannot be read; the
// decoder's DecodeError or LimitError for damaged or oversized pictures.
BannerImage LoadBannerImage(const BannerFile& banner);

// Reads an icon file for the window's image reader; FileError when it cannot be read.
EncodedPicture ReadIconPicture(const std::filesystem::path& file);

// The error the window throws when its image reader cannot decode an EncodedPicture.
DecodeError UndecodablePictureError(const EncodedPicture& picture);

} // namespace optiloom

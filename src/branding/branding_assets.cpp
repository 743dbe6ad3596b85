/*
 * Reads a drawn banner's picture according to its PictureKind. GIF and JPEG go to the core's
 * decoders. BMP and ICO are read as raw bytes, tagged with a format for the window's image reader
 * and capped at kMaxBrandingPictureBytes. Every other kind ends in a DecodeError that names the
 * file.
 */
#include "branding_assets.h"

#include "imaging/jpeg_decoder.h"
#include "utils/conversions.h"
#include "utils/file_io.h"

namespace optiloom {

namespace {

EncodedPicture readEncoded(const std::filesystem::path& file, std::string format) {
    return EncodedPicture{file, ReadFileBytes(file, kMaxBrandingPictureBytes), std::move(format)};
}

} // namespace

BannerImage LoadBannerImage(const BannerFile& banner) {
    // The quoted name is built before the switch so that every error message names the file.
    const std::string quotedFile = "\"" + banner.file.string() + "\"";
    switch (banner.kind) {
    case PictureKind::Gif:
        return DecodeGifFile(banner.file);
    case PictureKind::Jpeg:
        return DecodeJpegFile(banner.file);
    case PictureKind::Bmp:
        return readEncoded(banner.file, "bmp");
    case PictureKind::Ico:
        return readEncoded(banner.file, "ico");
    case PictureKind::Wmf:
    case PictureKind::Emf:
        throw DecodeError("Cannot show the banner picture " + quotedFile + ": there is no decoder for " +
                          UpperAscii(banner.extension) + " pictures on this platform");
    case PictureKind::Unsupported:
        break;
    }
    // extensionOf gives "" for "banner" and "." for "banner.", and both get the message about a
    // missing extension.
    if (banner.extension.empty() || banner.extension == ".") {
        throw DecodeError("Cannot show the banner picture " + quotedFile +
                          ": its configured file name has no extension that names a picture format");
    }
    throw DecodeError("Cannot show the banner picture " + quotedFile + ": there is no decoder for the extension \"" +
                      banner.extension + "\"");
}

EncodedPicture ReadIconPicture(const std::filesystem::path& file) {
    return readEncoded(file, "ico");
}

DecodeError UndecodablePictureError(const EncodedPicture& picture) {
    return DecodeError("Cannot decode the " + UpperAscii(picture.format) + " picture \"" + picture.file.string() +
                       "\"");
}

} // namespace optiloom

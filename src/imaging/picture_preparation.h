// Preparing the user's pictures for the web: the page's picture, the share card and the icons, made through
// libvips, which is opened when a picture is first prepared so that the window starts without it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom {

// A share card as the social networks show it.
inline constexpr int kShareCardWidth = 1200;
inline constexpr int kShareCardHeight = 630;
// The browser tab's icon and the one a phone puts on its home screen.
inline constexpr int kTabIconSize = 32;
inline constexpr int kTouchIconSize = 180;

// A prepared file, made in memory: nothing is written by preparing.
struct PreparedFile {
    // The file's name from a stem and its content ("cover-3fa9c2.webp"), so a browser never shows an old one.
    std::string name;
    std::string bytes;
    int width = 0;
    int height = 0;
    // "image/webp", "image/jpeg" or "image/png".
    std::string mediaType;
};

// The picture and its two icons from one source.
struct PreparedIcons {
    PreparedFile tab;   // kTabIconSize square, PNG, transparency kept
    PreparedFile touch; // kTouchIconSize square, PNG, flattened on the background (phones fill transparency black)
};

// One source picture, read whole and checked; each prepare call decodes it anew, shrinking while it decodes.
// Every output has the EXIF orientation applied and carries no metadata at all (no EXIF, GPS, XMP, IPTC or
// colour profile: the pixels are converted to sRGB first). The source file is never written.
//
// Reading throws FileError when the file cannot be read, LimitError above kMaxPictureFileBytes or when its
// header announces more than kMaxPicturePixels (before anything is decoded), and DecodeError when it is not a
// JPEG, PNG, WebP, GIF or HEIC/AVIF picture, is damaged or cut short, or the picture library is not installed.
// Every message names the file.
class SourcePicture {
public:
    explicit SourcePicture(const std::filesystem::path& path);

    const std::filesystem::path& path() const noexcept { return m_path; }
    // The picture's size as shown, after its EXIF orientation (an animated GIF: its first frame).
    int width() const noexcept { return m_width; }
    int height() const noexcept { return m_height; }

    // WebP fitted within twice slotWidth x slotHeight (sharp on high-density screens), never enlarged, resized
    // with a Lanczos filter; transparency kept. The name is stem, "-", six hex digits of its content, ".webp".
    PreparedFile cover(int slotWidth, int slotHeight, std::string_view stem = "cover") const;

    // A kShareCardWidth x kShareCardHeight JPEG: the picture fitted within it (never enlarged) and centred on
    // background (0xRRGGBB), which also fills its transparent parts.
    PreparedFile shareCard(std::uint32_t background, std::string_view stem = "card") const;

    // The two icons, each the picture's centred square, resized to fit.
    PreparedIcons icons(std::uint32_t background, std::string_view stem = "icon") const;

private:
    std::filesystem::path m_path;
    std::string m_bytes;
    int m_width = 0;
    int m_height = 0;
};

// The WebP quality of covers: a 640 x 840 photograph stays well under 150 KB.
inline constexpr int kCoverWebpQuality = 78;
// The JPEG quality of share cards.
inline constexpr int kShareCardJpegQuality = 82;

// Whether the picture library can be opened on this system (libvips); a prepare call without it throws.
bool PictureLibraryAvailable();

} // namespace optiloom

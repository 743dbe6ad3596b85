// Skins: the skin file "dbskin.dat" and the skin text that distributors write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace optiloom {

// The format version PackSkin writes, and the highest one a skin file may announce to be read.
inline constexpr std::uint32_t kSkinFormatVersion = 1;
inline constexpr std::uint32_t kMaxSkinFormatVersion = 3;
// Skin data beyond this size once decompressed is refused.
inline constexpr std::size_t kMaxSkinBytes = 16u * 1024u * 1024u;

// A skin: a Qt style sheet for every control, and the texts of the message boxes. An empty text keeps the
// window's own ("Information", "Error", "OK"). The core never interprets the style sheet.
struct Skin {
    std::string captionInformation;
    std::string captionError;
    std::string buttonOk;
    std::string styleSheet;

    bool operator==(const Skin&) const = default;
};

// The skin text: header lines "Name: value" with the names Caption-Information, Caption-Error and Button-OK
// (any letter case, each at most once), then one empty line, then the style sheet up to the end. Lines may end
// with LF or CR LF. Throws DecodeError naming the line for anything else in the header.
Skin ParseSkinText(std::string_view text);

// The skin text of a skin: a header line for each text that is set, the empty line and the style sheet.
// Throws DecodeError when a header text holds a line break.
std::string SkinText(const Skin& skin);

// The bytes of a skin file: the 32-bit little-endian version kSkinFormatVersion, the 32-bit little-endian
// length of the data, then the skin text compressed with zlib. LimitError when the text exceeds kMaxSkinBytes.
std::string PackSkin(const Skin& skin);

// Reads a skin file. Returns nothing for a file whose version is above kMaxSkinFormatVersion (such files are
// ignored). Throws FileError when the file cannot be read, DecodeError for a file too short for its header, a
// length beyond the end of the file, damaged compressed data or a damaged skin text, and LimitError when the data
// decompresses to more than kMaxSkinBytes.
std::optional<Skin> ReadSkinFile(const std::filesystem::path& path);

// The same over the bytes of a skin file; name is used in messages.
std::optional<Skin> UnpackSkin(std::string_view bytes, const std::string& name);

} // namespace optiloom

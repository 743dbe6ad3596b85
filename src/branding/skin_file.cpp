/*
 * Reads and writes the skin file: an 8-byte header of two little-endian 32-bit numbers, the format
 * version and the compressed length, followed by a zlib stream of the skin text. The skin text is
 * a header of "Name: text" lines for the fields in kHeaderFields, then an empty line, then the
 * style sheet byte for byte. PackSkin goes from Skin through SkinText and compress2 to the header.
 * UnpackSkin and ReadSkinFile go the other way through inflateCapped and ParseSkinText. Both
 * directions hold the text to kMaxSkinBytes.
 */
#include "skin_file.h"

#include "utils/conversions.h"
#include "utils/errors.h"
#include "utils/file_io.h"
#include "utils/text_lines.h"
#include "utils/trim.h"

#include <array>
#include <vector>
#include <zlib.h>

namespace optiloom {

namespace {

constexpr std::size_t kHeaderBytes = 8;
// Compressed data never needs to be much larger than what it holds.
constexpr std::uintmax_t kMaxSkinFileBytes = kMaxSkinBytes + kMaxSkinBytes / 64 + 1024;

struct HeaderField {
    std::string_view name;
    std::string Skin::*text;
};

// Pointers to members let parsing and writing handle all three fields with one loop, in this
// order.
constexpr std::array<HeaderField, 3> kHeaderFields = {{
    {"Caption-Information", &Skin::captionInformation},
    {"Caption-Error", &Skin::captionError},
    {"Button-OK", &Skin::buttonOk},
}};

std::uint32_t readLittleEndian32(std::string_view bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // The first byte is the lowest, so bytes 01 02 00 00 read as 0x0201, which is 513.
        value |= std::uint32_t(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    }
    return value;
}

void appendLittleEndian32(std::string& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>((value >> (8 * i)) & 0xFFu);
    }
}

// Inflates a zlib stream with a cap on the output; the length in the file is never trusted for the size.
std::string inflateCapped(std::string_view data, const std::string& name) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        throw DecodeError("Cannot read the skin file " + name + ": the decompressor cannot start");
    }
    // The guard ends the stream on every exit, including each throw below, so zlib's state is
    // always released.
    struct EndStream {
        z_stream* stream;
        ~EndStream() { inflateEnd(stream); }
    } endStream{&stream};

    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    std::string text;
    std::array<char, 65536> buffer;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = static_cast<uInt>(buffer.size());
        const int result = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = buffer.size() - stream.avail_out;
        // The size is checked before appending, so the text never grows past kMaxSkinBytes,
        // however much the stream holds.
        if (text.size() + produced > kMaxSkinBytes) {
            throw LimitError("The skin file " + name + " holds more than the limit of " +
                             std::to_string(kMaxSkinBytes / (1024 * 1024)) + " MiB of skin data");
        }
        text.append(buffer.data(), produced);
        if (result == Z_STREAM_END) {
            return text;
        }
        // With a fresh output buffer, no progress means the input is used up before the stream's end.
        if (result == Z_BUF_ERROR) {
            throw DecodeError("Cannot read the skin file " + name + ": its compressed data ends early");
        }
        if (result != Z_OK) {
            throw DecodeError("Cannot read the skin file " + name + ": its compressed data is damaged (" +
                              (stream.msg != nullptr ? stream.msg : zError(result)) + ")");
        }
    }
}

} // namespace

Skin ParseSkinText(std::string_view text) {
    Skin skin;
    // seen records which header fields have appeared, so that a field given twice can be refused.
    bool seen[kHeaderFields.size()] = {};
    const std::vector<std::string_view> lines = SplitLines(text);
    std::size_t index = 0;
    for (;; ++index) {
        const int lineNumber = static_cast<int>(index) + 1;
        if (index >= lines.size()) {
            throw DecodeError("Skin text line " + std::to_string(lineNumber) +
                              ": the empty line that ends the header and starts the style sheet is missing");
        }
        const std::string_view line = lines[index];
        // A line of nothing but blanks also ends the header.
        if (TrimBlanks(line).empty()) {
            break;
        }
        const std::size_t colon = line.find(':');
        // Without a colon, substr takes the whole line, and the missing colon is refused below
        // together with unknown names.
        const std::string_view name = TrimBlanks(line.substr(0, colon));
        std::size_t field = 0;
        // Names match ignoring ASCII case, so "button-ok:" sets buttonOk.
        while (field < kHeaderFields.size() && !EqualsIgnoreAsciiCase(kHeaderFields[field].name, name)) {
            ++field;
        }
        const std::string where = "Skin text line " + std::to_string(lineNumber) + ": ";
        if (colon == std::string_view::npos || field == kHeaderFields.size()) {
            throw DecodeError(where + "expected \"Caption-Information:\", \"Caption-Error:\" or \"Button-OK:\" "
                                      "followed by a text, or the empty line before the style sheet");
        }
        if (seen[field]) {
            throw DecodeError(where + "\"" + std::string(kHeaderFields[field].name) + "\" is given twice");
        }
        seen[field] = true;
        skin.*kHeaderFields[field].text = std::string(TrimBlanks(line.substr(colon + 1)));
    }
    // The style sheet is every byte after the empty line's break, as written.
    const std::size_t sheet =
        index + 1 < lines.size() ? static_cast<std::size_t>(lines[index + 1].data() - text.data()) : text.size();
    skin.styleSheet = std::string(text.substr(sheet));
    return skin;
}

std::string SkinText(const Skin& skin) {
    std::string text;
    for (const HeaderField& field : kHeaderFields) {
        const std::string& value = skin.*field.text;
        // Empty fields are left out, and parsing reads an absent field back as an empty string, so
        // empty fields survive the round trip.
        if (value.empty()) {
            continue;
        }
        // A line break inside a value would split the header line, and ParseSkinText would read
        // the rest as a separate line.
        if (value.find_first_of("\r\n") != std::string::npos) {
            throw DecodeError("The skin's \"" + std::string(field.name) + "\" text holds a line break");
        }
        text += field.name;
        text += ": ";
        text += value;
        text += '\n';
    }
    // This is the empty line that ParseSkinText requires, and it is written even when no field is
    // set.
    text += '\n';
    text += skin.styleSheet;
    return text;
}

std::string PackSkin(const Skin& skin) {
    const std::string text = SkinText(skin);
    if (text.size() > kMaxSkinBytes) {
        throw LimitError("The skin holds more than the limit of " + std::to_string(kMaxSkinBytes / (1024 * 1024)) +
                         " MiB of skin data");
    }
    // compressBound is the largest size compress2 can produce, and the string is shrunk to the
    // real size afterwards.
    uLongf compressedSize = compressBound(static_cast<uLong>(text.size()));
    std::string compressed(compressedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &compressedSize,
                  reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        throw DecodeError("Cannot compress the skin");
    }
    compressed.resize(compressedSize);
    std::string bytes;
    bytes.reserve(kHeaderBytes + compressed.size());
    appendLittleEndian32(bytes, kSkinFormatVersion);
    // The length field counts only the compressed bytes, not the 8-byte header.
    appendLittleEndian32(bytes, static_cast<std::uint32_t>(compressed.size()));
    bytes += compressed;
    return bytes;
}

std::optional<Skin> UnpackSkin(std::string_view bytes, const std::string& name) {
    if (bytes.size() < kHeaderBytes) {
        throw DecodeError("Cannot read the skin file " + name + ": it is too short to be a skin file");
    }
    // A version above kMaxSkinFormatVersion is not an error; the caller simply gets no skin.
    if (readLittleEndian32(bytes, 0) > kMaxSkinFormatVersion) {
        return std::nullopt;
    }
    const std::uint32_t length = readLittleEndian32(bytes, 4);
    // Comparing against the bytes after the header refuses a short file before slicing. Extra
    // bytes after the announced length are ignored.
    if (length > bytes.size() - kHeaderBytes) {
        throw DecodeError("Cannot read the skin file " + name + ": it announces " + std::to_string(length) +
                          " bytes of skin data but holds only " + std::to_string(bytes.size() - kHeaderBytes));
    }
    const std::string text = inflateCapped(bytes.substr(kHeaderBytes, length), name);
    try {
        return ParseSkinText(text);
    } catch (const DecodeError& error) {
        // Parser errors name only a skin text line, so the file's name is added in front.
        throw DecodeError("Cannot read the skin file " + name + ": " + error.what());
    }
}

std::optional<Skin> ReadSkinFile(const std::filesystem::path& path) {
    return UnpackSkin(ReadFileBytes(path, kMaxSkinFileBytes), "\"" + path.string() + "\"");
}

} // namespace optiloom

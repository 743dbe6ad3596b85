/*
 * Reads a file offered for download once, end to end, to learn its size and a 64-bit FNV-1a digest
 * of its content, and names it by that digest so that a changed file gets a new name. A table of
 * known extensions gives each kind a readable name and a media type; extensionOf supplies the
 * extension to both the type lookup and the stored name. ShownFileSize turns a byte count into
 * decimal units with one decimal place or none.
 */
#include "compose/download_file.h"

#include "compose/page_set.h"
#include "utils/conversions.h"
#include "utils/errors.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>

namespace optiloom {

namespace {

// One row of kKnownTypes; the extension is in lower case because the lookup lowers the file's
// extension before comparing.
struct KnownType {
    std::string_view extension;
    std::string_view name;
    std::string_view mediaType;
};

// Searched front to back; jpg and jpeg, and htm and html, map to the same type.
constexpr std::array kKnownTypes = {
    KnownType{"pdf", "PDF", "application/pdf"},
    KnownType{"epub", "EPUB", "application/epub+zip"},
    KnownType{"mobi", "MOBI", "application/x-mobipocket-ebook"},
    KnownType{"azw3", "Kindle", "application/vnd.amazon.ebook"},
    KnownType{"zip", "ZIP", "application/zip"},
    KnownType{"mp3", "MP3", "audio/mpeg"},
    KnownType{"m4a", "M4A", "audio/mp4"},
    KnownType{"m4b", "audiobook", "audio/mp4"},
    KnownType{"wav", "WAV", "audio/wav"},
    KnownType{"ogg", "Ogg", "audio/ogg"},
    KnownType{"mp4", "MP4", "video/mp4"},
    KnownType{"mov", "QuickTime", "video/quicktime"},
    KnownType{"webm", "WebM", "video/webm"},
    KnownType{"docx", "Word", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    KnownType{"xlsx", "Excel", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    KnownType{"pptx", "PowerPoint", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    KnownType{"odt", "OpenDocument", "application/vnd.oasis.opendocument.text"},
    KnownType{"rtf", "RTF", "application/rtf"},
    KnownType{"txt", "text", "text/plain"},
    KnownType{"csv", "CSV", "text/csv"},
    KnownType{"jpg", "JPEG", "image/jpeg"},
    KnownType{"jpeg", "JPEG", "image/jpeg"},
    KnownType{"png", "PNG", "image/png"},
    KnownType{"gif", "GIF", "image/gif"},
    KnownType{"webp", "WebP", "image/webp"},
    KnownType{"svg", "SVG", "image/svg+xml"},
    KnownType{"htm", "web page", "text/html"},
    KnownType{"html", "web page", "text/html"},
};

// Only the part after the last '/' counts, and a dot at its start is no extension:
// "archive.tar.gz" gives "gz", while ".profile" and "notes" give nothing.
std::string_view extensionOf(std::string_view fileName) {
    const std::size_t slash = fileName.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = last.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? std::string_view() : last.substr(dot + 1);
}

// FNV-1a over 64 bits: a name that changes with the content is all a cache needs, and the file is read once.
class ContentDigest {
public:
    void add(const char* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            m_state = (m_state ^ static_cast<unsigned char>(bytes[i])) * 0x100000001b3ULL;
        }
    }
    // The state's bytes, from the most significant down, as 16 lower-case hex digits, cut to the
    // first digits; hex(6) is the top 24 bits.
    std::string hex(std::size_t digits) const {
        std::string text;
        for (int shift = 56; shift >= 0; shift -= 8) {
            AppendHexByte(text, static_cast<unsigned char>(m_state >> shift), HexCase::Lower);
        }
        return text.substr(0, digits);
    }

private:
    std::uint64_t m_state = 0xcbf29ce484222325ULL;
};

} // namespace

FileType FileTypeOf(std::string_view fileName) {
    const std::string extension = AsciiLowered(extensionOf(fileName));
    for (const KnownType& known : kKnownTypes) {
        if (known.extension == extension) {
            return {std::string(known.name), std::string(known.mediaType)};
        }
    }
    // An unknown extension "xyz" gives {"XYZ", application/octet-stream}; no extension gives
    // "file".
    return {extension.empty() ? std::string("file") : UpperAscii(extension), "application/octet-stream"};
}

std::string ShownFileSize(std::uintmax_t bytes) {
    if (bytes < 1000) {
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    }
    static constexpr std::array<const char*, 4> kUnits = {"kB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1000.0;
    std::size_t unit = 0;
    // Divides while the value would round up to 1000.0; the last unit, TB, takes any larger size.
    // 2,345,678 bytes: 2345.678 kB, then 2.345678 MB, which is below 9.95 and prints "2.3 MB";
    // 34,000 bytes stay at 34.0 kB and print "34 kB".
    while (value >= 999.95 && unit + 1 < kUnits.size()) {
        value /= 1000.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, value < 9.95 ? "%.1f %s" : "%.0f %s", value, kUnits[unit]);
    return text;
}

DownloadFile ReadDownloadFile(const std::filesystem::path& path, const std::filesystem::path& base) {
    DownloadFile file;
    file.source = path.is_absolute() ? path : base / path;
    // Looked at before it is opened: opening a named pipe would wait for a writer.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file.source, error);
    // A status error is ignored here; fopen then reports why the path cannot be opened.
    if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        throw FileError("Cannot offer the download", file.source, "it is not a regular file");
    }
    // "e" is glibc's close-on-exec flag; the unique_ptr closes the stream on every throw below.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(file.source.c_str(), "rbe"), &std::fclose);
    if (!stream) {
        throw FileError("Cannot open the download", file.source, SystemReason(errno));
    }
    struct stat info {};
    // Checked again on the open stream, because the path may name something other than what it
    // named when it was first looked at.
    if (::fstat(::fileno(stream.get()), &info) != 0) {
        throw FileError("Cannot read the download", file.source, SystemReason(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        throw FileError("Cannot offer the download", file.source, "it is not a regular file");
    }
    ContentDigest digest;
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), stream.get());
        digest.add(buffer.data(), got);
        file.size += got;
        // A short count means end of file or an error; ferror tells the two apart.
        if (got < buffer.size()) {
            if (std::ferror(stream.get()) != 0) {
                throw FileError("Cannot read the download", file.source, SystemReason(errno));
            }
            break;
        }
    }
    if (file.size == 0) {
        throw FileError("Cannot offer the download", file.source, "the file is empty");
    }
    file.ownName = file.source.filename().string();
    file.type = FileTypeOf(file.ownName);
    const std::string extension = AsciiLowered(extensionOf(file.ownName));
    // If the safe name still ends in the extension (in any letter case), that ending is cut so the
    // digest goes before the extension, which is then added back in lower case; the length check
    // leaves a name that is nothing but ".ext" whole.
    std::string stem = SafeFileName(file.ownName);
    if (!extension.empty() && stem.size() > extension.size() + 1 &&
        AsciiLowered(stem.substr(stem.size() - extension.size() - 1)) == "." + extension) {
        stem.resize(stem.size() - extension.size() - 1);
    }
    file.storedName = stem + "-" + digest.hex(6) + (extension.empty() ? std::string() : "." + extension);
    return file;
}

} // namespace optiloom

// The file a thank-you page offers for download: its kind, its size, and the name by its content that it gets in
// the page's files folder, so a visitor's cache never shows an older copy.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace optiloom {

// What a file name's extension says a file is: the name people know the kind by ("PDF") and its media type.
struct FileType {
    std::string name;
    std::string mediaType;
};

// The type of a file by its extension (letter case ignored): e-books, documents, archives, audio, video, pictures
// and web pages are known; another extension is named in capitals as application/octet-stream, none as "file".
FileType FileTypeOf(std::string_view fileName);

// A size as a visitor reads it, in decimal units as file managers show them: "512 bytes", "34 kB", "2.3 MB".
std::string ShownFileSize(std::uintmax_t bytes);

struct DownloadFile {
    std::filesystem::path source;
    // The file's own name (the name the visitor's browser saves it under) and its name in the files folder: the
    // own name made safe (SafeFileName), then '-' and six hex digits of its content's digest, then its extension
    // in lower case: "Ten Tips.PDF" gives "Ten-Tips-3fa9c2.pdf".
    std::string ownName;
    std::string storedName;
    std::uintmax_t size = 0;
    FileType type;
};

// The download at path (relative paths read from base), read once through to name it by its content. Throws
// FileError naming the file when it is missing, is no regular file, or cannot be read; an empty file is refused
// too (a visitor would download nothing).
DownloadFile ReadDownloadFile(const std::filesystem::path& path, const std::filesystem::path& base);

} // namespace optiloom

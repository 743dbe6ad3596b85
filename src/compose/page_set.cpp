/*
 * Builds and writes a page set. The page file is always m_files[0]; after it come the pages beside
 * it and the files of the folder named by FilesFolderName. Every addition goes through add, which
 * refuses a repeated name and returns the percent-encoded address the page links by. Folder files
 * are renamed through SafeFileName, while pages beside the page must already be plain names.
 * WritePageSet depends on that first slot: it fills the files folder through ReplaceFolderAtomic,
 * then writes the side pages, and writes the page last, so a written page never links a file that
 * is not yet there.
 */
#include "page_set.h"

#include "utils/conversions.h"
#include "utils/errors.h"
#include "utils/file_io.h"
#include "utils/percent_coding.h"

#include <algorithm>

namespace optiloom {

namespace fs = std::filesystem;

namespace {

// Only '/' separates parts here: "offer/squeeze.htm" gives "squeeze.htm", and a name without '/'
// is returned whole.
std::string_view lastPart(std::string_view name) {
    const size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

bool isSafeByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

// Refusing '/', "." and ".." keeps a page added beside the page inside the page's own folder.
bool isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

} // namespace

// A dot at position 0 is not taken as an extension start: "squeeze.htm" gives "squeeze-files",
// "a.b.htm" gives "a.b-files", ".htaccess" gives ".htaccess-files".
std::string FilesFolderName(std::string_view pageFileName) {
    std::string_view base = lastPart(pageFileName);
    const size_t dot = base.rfind('.');
    if (dot != std::string_view::npos && dot > 0) {
        base = base.substr(0, dot);
    }
    return std::string(base) + "-files";
}

std::string SafeFileName(std::string_view name) {
    std::string safe;
    for (const char c : lastPart(name)) {
        if (isSafeByte(c)) {
            safe += c;
        } else if (safe.empty() || safe.back() != '-') {
            safe += '-';
        }
    }
    // Dropping leading '.' and '-' means no name starts hidden or looks like an option: "..-x.png"
    // gives "x.png", and "..." leaves nothing, so "file" is returned.
    const size_t start = safe.find_first_not_of(".-");
    safe = start == std::string::npos ? std::string() : safe.substr(start);
    constexpr size_t kMaxName = 100;
    if (safe.size() > kMaxName) {
        const size_t dot = safe.rfind('.');
        // The extension is kept only when it is at most 16 bytes counting its dot; a 120-byte name
        // ending ".webp" keeps its first 95 bytes plus ".webp", exactly 100 bytes.
        const size_t extension = dot != std::string::npos && safe.size() - dot <= 16 ? safe.size() - dot : 0;
        safe = safe.substr(0, kMaxName - extension) + safe.substr(safe.size() - extension);
    }
    return safe.empty() ? "file" : safe;
}

std::string PageSetAddress(std::string_view name) {
    // '/' passes unchanged so the folder separator stays a path step; space (32) and every byte
    // from 127 up are encoded.
    return PercentEncode(name, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 32 && byte < 127 && c != '%' && c != '#' && c != '?' && c != '"' && c != '\'' && c != '<' &&
               c != '>' && c != '\\';
    });
}

PageSet::PageSet(std::string_view pageFileName, std::string pageBytes) : m_filesFolder(FilesFolderName(pageFileName)) {
    // The page is stored under its last part only, so the typed folders never reach the set's
    // names or its equality.
    m_files.push_back(PageSetFile{std::string(lastPart(pageFileName)), std::move(pageBytes), {}});
}

std::string PageSet::add(PageSetFile file) {
    // Names are compared byte for byte. A file named exactly as the files folder is also refused,
    // since it would stand where the folder goes.
    const auto sameName = [&](const PageSetFile& other) { return other.name == file.name; };
    if (std::any_of(m_files.begin(), m_files.end(), sameName) || file.name == m_filesFolder) {
        throw Error("Two files of the page would be named \"" + file.name + "\".");
    }
    // The address is taken before the move, since file.name is emptied into the vector afterwards.
    std::string address = PageSetAddress(file.name);
    m_files.push_back(std::move(file));
    return address;
}

std::string PageSet::addPage(std::string name, std::string bytes) {
    if (!isPlainFileName(name)) {
        throw Error("\"" + name + "\" is no file name for a page beside the page.");
    }
    return add(PageSetFile{std::move(name), std::move(bytes), {}});
}

std::string PageSet::addFile(std::string_view name, std::string bytes) {
    // Two different names can reduce to one safe name ("a b.png" and "a?b.png" both become
    // "a-b.png"); add then throws Error for the second.
    return add(PageSetFile{m_filesFolder + "/" + SafeFileName(name), std::move(bytes), {}});
}

std::string PageSet::addFileFrom(std::string_view name, fs::path source) {
    // Bytes stay empty; the content is read from source only when WritePageSet copies it.
    return add(PageSetFile{m_filesFolder + "/" + SafeFileName(name), {}, std::move(source)});
}

bool PageSet::inFilesFolder(const PageSetFile& file) const {
    // The trailing '/' test keeps "squeeze-filesX/a.png" and the bare folder name itself from
    // counting as inside the folder.
    return file.name.size() > m_filesFolder.size() && file.name.compare(0, m_filesFolder.size(), m_filesFolder) == 0 &&
           file.name[m_filesFolder.size()] == '/';
}

bool PageSet::hasFolderFiles() const {
    return std::any_of(m_files.begin(), m_files.end(), [&](const PageSetFile& file) { return inFilesFolder(file); });
}

std::string ContentTypeOf(std::string_view name) {
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {".htm", "text/html"},         {".html", "text/html"},      {".css", "text/css"},
        {".js", "text/javascript"},    {".txt", "text/plain"},      {".webp", "image/webp"},
        {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},     {".png", "image/png"},
        {".gif", "image/gif"},         {".svg", "image/svg+xml"},   {".ico", "image/x-icon"},
        {".pdf", "application/pdf"},   {".zip", "application/zip"}, {".epub", "application/epub+zip"},
        {".mp3", "audio/mpeg"},        {".mp4", "video/mp4"},       {".woff2", "font/woff2"},
        {".json", "application/json"}, {".xml", "application/xml"}, {".webmanifest", "application/manifest+json"},
    };
    const size_t dot = name.rfind('.');
    // A dot followed by a later '/' belongs to a folder, not the file: "v1.2/readme" has no
    // extension and falls to the default.
    if (dot != std::string_view::npos && name.find('/', dot) == std::string_view::npos) {
        // Lowered before matching, so "COVER.JPG" is served as "image/jpeg".
        const std::string extension = AsciiLowered(name.substr(dot));
        for (const auto& [known, type] : kTypes) {
            if (extension == known) {
                return std::string(type);
            }
        }
    }
    return "application/octet-stream";
}

void WritePageSet(const fs::path& pageFile, const PageSet& set) {
    // Nothing is written when the page itself cannot be.
    CheckWritableTarget(pageFile);
    const fs::path folder = pageFile.parent_path();
    const fs::path filesFolder = folder / set.filesFolder();
    // The folder first: a page never links files that are not there yet.
    if (set.hasFolderFiles()) {
        ReplaceFolderAtomic(filesFolder, [&](const fs::path& fresh) {
            for (const PageSetFile& file : set.files()) {
                if (!set.inFilesFolder(file)) {
                    continue;
                }
                // The "folder/" prefix is cut off because fresh already stands for the files
                // folder.
                const fs::path target = fresh / file.name.substr(set.filesFolder().size() + 1);
                if (file.source.empty()) {
                    WriteFileAtomic(target, file.bytes);
                } else {
                    CopyFileFlushed(file.source, target);
                }
            }
        });
    } else {
        // With no folder files, a folder left by an earlier write would otherwise keep stale files
        // beside the page.
        RemoveFolder(filesFolder);
    }
    // Starting at 1 skips the page, which must come last; these side pages are written from bytes
    // only.
    for (size_t i = 1; i < set.files().size(); ++i) {
        const PageSetFile& file = set.files()[i];
        if (!set.inFilesFolder(file)) {
            WriteFileAtomic(folder / file.name, file.bytes);
        }
    }
    // The page goes last, after every file it links exists.
    WriteFileAtomic(pageFile, set.page().bytes);
}

} // namespace optiloom

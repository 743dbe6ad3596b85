// A finished page with the files that travel with it (pictures, icons, the thank-you page, the download): what
// Finish writes, Preview serves and Publish sends, each file named relative to the page's folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom {

// One file of a page set: its bytes, or the file they are to be read from when the set is written (a download
// may be too large to hold).
struct PageSetFile {
    // Relative to the page's folder, parts separated by '/': "squeeze.htm", "squeeze-files/cover-3fa9c2.webp".
    std::string name;
    std::string bytes;
    // When not empty, the content is this file's and bytes is unused.
    std::filesystem::path source;

    bool operator==(const PageSetFile&) const = default;
};

// The folder beside a page that holds its files: the page file's name without folders and extension, then
// "-files" ("squeeze.htm" gives "squeeze-files").
std::string FilesFolderName(std::string_view pageFileName);

// A name made of the letters a-z and A-Z, digits, '.', '-' and '_' only, the other bytes of name turned into '-'
// (runs of them into one), without a leading '.' or '-', at most 100 bytes with the extension kept; "file" when
// nothing is left. Such a name is the same on every file system and web host and needs no escaping in an address.
std::string SafeFileName(std::string_view name);

// The page and its files. A page without files is the page file alone, its bytes not depending on its name.
class PageSet {
public:
    // A set for the page file named pageFileName as typed (only its last part names the page here).
    PageSet(std::string_view pageFileName, std::string pageBytes);

    // The page, always the first file.
    const PageSetFile& page() const { return m_files.front(); }
    // The page file's name without folders.
    const std::string& pageName() const { return m_files.front().name; }
    const std::string& filesFolder() const { return m_filesFolder; }

    // Replaces the page's bytes (a page is generated once the addresses of its files are known).
    void setPageBytes(std::string bytes) { m_files.front().bytes = std::move(bytes); }

    // Adds a page beside the page, named name (a plain file name, such as "squeeze-thanks.htm"); gives the
    // address the page links it by. Throws Error when the name is taken or is no plain file name.
    std::string addPage(std::string name, std::string bytes);

    // Adds a file to the files folder under SafeFileName(name); gives the relative address the page links it by
    // ("squeeze-files/cover-3fa9c2.webp", percent-encoded). A name taken by another file throws Error.
    std::string addFile(std::string_view name, std::string bytes);
    // The same with the content read from source when the set is written.
    std::string addFileFrom(std::string_view name, std::filesystem::path source);

    // Every file, the page first, then the pages beside it and the files folder's files in the order added.
    const std::vector<PageSetFile>& files() const { return m_files; }
    // Whether the files folder holds anything.
    bool hasFolderFiles() const;
    // Whether file lies in the files folder.
    bool inFilesFolder(const PageSetFile& file) const;

    bool operator==(const PageSet&) const = default;

private:
    std::string add(PageSetFile file);

    std::string m_filesFolder;
    std::vector<PageSetFile> m_files;
};

// The relative address of a file of the set as a page links it: name with the bytes an address cannot hold as
// they are (space, '%', '#', '?', quotes, '<', '>', non-ASCII) percent-encoded.
std::string PageSetAddress(std::string_view name);

// The type a web host serves a file of a set as, by the extension of name (letter case ignored): "text/html"
// for a page (.htm, .html), the picture, icon, style, script, PDF and font types, "application/octet-stream" for
// any other.
std::string ContentTypeOf(std::string_view name);

// Writes the set with its page at pageFile: first the files folder beside it (replaced as a whole, see
// ReplaceFolderAtomic; with no files a folder of that name left by an earlier Finish is removed), then the pages
// beside it, then the page itself, each file atomically. Throws FileError naming what failed; the page file is
// then as it was. The page's folder must exist; a page that cannot be written there (no folder, a folder or other
// file that is no regular file in its place) is refused before anything is written.
void WritePageSet(const std::filesystem::path& pageFile, const PageSet& set);

} // namespace optiloom

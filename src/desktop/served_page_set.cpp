/*
 * Turns a page set into the pages the local page server serves: the page itself as HTML under the
 * chosen name first, then each in-memory file with a media type picked from its extension.
 */
#include "desktop/served_page_set.h"

#include "utils/conversions.h"

#include <utility>

namespace optiloom {

std::string_view MediaTypeOfName(std::string_view name) {
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {".htm", "text/html"},     {".html", "text/html"},  {".webp", "image/webp"}, {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},   {".png", "image/png"},   {".gif", "image/gif"},   {".ico", "image/x-icon"},
        {".svg", "image/svg+xml"}, {".avif", "image/avif"}, {".css", "text/css"},    {".pdf", "application/pdf"},
    };
    const std::size_t dot = name.rfind('.');
    // The extension runs from the last dot and is lowered, so "cover.JPG" gives ".jpg"; a name
    // with no dot gives an empty extension that matches no row.
    const std::string extension = dot == std::string_view::npos ? std::string() : AsciiLowered(name.substr(dot));
    for (const auto& [known, type] : kTypes) {
        if (extension == known) {
            return type;
        }
    }
    return "application/octet-stream";
}

std::vector<LocalPage> ServedPageSet(const PageSet& set, std::string_view pageName) {
    std::vector<LocalPage> pages;
    pages.push_back(LocalPage{std::string(pageName), set.page().bytes, "text/html"});
    for (const PageSetFile& file : set.files()) {
        // The page is skipped by address, being already first; a file with a source is read only
        // when written, so it is left out.
        if (&file == &set.page() || !file.source.empty()) {
            continue;
        }
        pages.push_back(LocalPage{file.name, file.bytes, std::string(MediaTypeOfName(file.name))});
    }
    return pages;
}

} // namespace optiloom

// A page set as the local page server serves it, so a preview shows the page with its pictures and icons.
#pragma once

#include "compose/page_set.h"
#include "desktop/local_page_server.h"

#include <string_view>
#include <vector>

namespace optiloom {

// The media type a file is served with, by its name's extension (letter case ignored): "image/webp", "text/html",
// ...; "application/octet-stream" for any other.
std::string_view MediaTypeOfName(std::string_view name);

// The set's files as the server's pages: the page first, named pageName, then every file held in memory under its
// name in the set ("squeeze-files/cover-3fa9c2.webp"), which the page's relative addresses name; a file the set
// reads from its source when written (a download) is left out: the page shows without it.
std::vector<LocalPage> ServedPageSet(const PageSet& set, std::string_view pageName);

} // namespace optiloom

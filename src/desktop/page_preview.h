// What Preview serves: the page with the files that travel with it, and a view of the page at a phone's, a tablet's
// and a desktop's width side by side.
#pragma once

#include "compose/page_set.h"
#include "desktop/local_page_server.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom {

// The name the page is served under, and the name of the view of it at three widths.
inline constexpr std::string_view kPreviewPageName = "preview.html";
inline constexpr std::string_view kDevicesViewName = "devices.html";

// The sizes the view shows the page at, in CSS pixels.
struct DeviceSize {
    std::string_view name;
    int width;
    int height;
};
inline constexpr DeviceSize kPreviewDevices[] = {{"Phone", 390, 844}, {"Tablet", 768, 1024}, {"Desktop", 1280, 800}};

// A file of the set is served from memory; a download larger than this is left out of a preview (its link finds
// nothing there) rather than read whole.
inline constexpr std::uintmax_t kMaxPreviewFileBytes = 64u * 1024u * 1024u;

// The view: a page of its own with the page at pageName in one frame per device, each as wide and high as the
// device, the desktop's drawn at 60 %, side by side (scrolling sideways on a narrow screen).
std::string DevicesView(std::string_view pageName);

// The set's files for the server: the page first under kPreviewPageName, the other pages and the files folder's
// files under their names in the set (so the page's relative addresses find them), each with its media type, then
// the view (kDevicesViewName). A file read from its source is left out when it is larger than kMaxPreviewFileBytes;
// one that cannot be read throws FileError.
std::vector<LocalPage> PreviewPages(const PageSet& set);

// The view's address beside the page's address that LocalPageServer::addPages gave for PreviewPages.
std::string DevicesViewAddress(std::string_view pageAddress);

} // namespace optiloom

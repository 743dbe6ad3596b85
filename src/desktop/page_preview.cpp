/*
 * Builds what a preview serves. PreviewPages turns the page set's files into LocalPage entries and
 * appends a generated devices view. DevicesView writes one iframe per entry of kPreviewDevices,
 * each framing the address PageSetAddress gives for the page's name. DevicesViewAddress derives
 * the view's address from the page address the server returned for these pages.
 */
#include "desktop/page_preview.h"

#include "compose/download_file.h"
#include "utils/file_io.h"

#include <filesystem>

namespace optiloom {

std::string DevicesView(std::string_view pageName) {
    // Only devices wider than 1000 pixels are scaled; of kPreviewDevices that is just the desktop
    // at 1280.
    constexpr int kDesktopScalePercent = 60;
    std::string frames;
    for (const DeviceSize& device : kPreviewDevices) {
        const bool scaled = device.width > 1000;
        const std::string size = std::to_string(device.width) + " x " + std::to_string(device.height);
        const std::string frame = "<iframe src=\"" + PageSetAddress(pageName) + "\" width=\"" +
                                  std::to_string(device.width) + "\" height=\"" + std::to_string(device.height) +
                                  "\" title=\"The page at " + std::string(device.name) + " width\"" +
                                  (scaled ? " class=\"scaled\"" : "") + "></iframe>";
        frames += "<figure>\r\n<figcaption>" + std::string(device.name) + ", " + size +
                  (scaled ? " (shown at " + std::to_string(kDesktopScalePercent) + " %)" : std::string()) +
                  "</figcaption>\r\n";
        if (scaled) {
            // The wrapper gets the scaled size plus 2 pixels for the iframe's 1-pixel border on
            // each side. For 1280 x 800 that is 1280*60/100+2 = 770 by 800*60/100+2 = 482. A CSS
            // transform does not shrink the layout space the iframe takes, so the wrapper's hidden
            // overflow clips the rest.
            frames +=
                "<div class=\"frame\" style=\"width: " + std::to_string(device.width * kDesktopScalePercent / 100 + 2) +
                "px; height: " + std::to_string(device.height * kDesktopScalePercent / 100 + 2) + "px;\">" + frame +
                "</div>\r\n";
        } else {
            frames += frame + "\r\n";
        }
        frames += "</figure>\r\n";
    }
    // The scale factor is written as "0." followed by the percentage, so 60 gives "scale(0.60)",
    // matching the wrapper's size.
    return "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
           "<title>The page on a phone, a tablet and a desktop</title>\r\n<style>\r\n"
           "body { margin: 0; padding: 16px 20px; background: #e5e7eb; color: #111827; "
           "font: 14px/1.4 Arial, Helvetica, sans-serif; }\r\n"
           "h1 { margin: 0 0 14px; font-size: 18px; }\r\n"
           ".devices { display: flex; gap: 28px; align-items: flex-start; overflow-x: auto; padding-bottom: 12px; }\r\n"
           "figure { flex: none; margin: 0; }\r\n"
           "figcaption { margin: 0 0 8px; font-weight: bold; }\r\n"
           "iframe { display: block; border: 1px solid #6b7280; background: #ffffff; }\r\n"
           ".frame { overflow: hidden; }\r\n"
           ".scaled { transform: scale(0." +
           std::to_string(kDesktopScalePercent) +
           "); transform-origin: 0 0; }\r\n</style>\r\n</head>\r\n<body>\r\n"
           "<h1>The page on a phone, a tablet and a desktop</h1>\r\n<main class=\"devices\">\r\n" +
           frames + "</main>\r\n</body>\r\n</html>\r\n";
}

std::vector<LocalPage> PreviewPages(const PageSet& set) {
    std::vector<LocalPage> pages;
    // The page is added here under kPreviewPageName, so the loop below starts at index 1.
    pages.push_back(LocalPage{std::string(kPreviewPageName), set.page().bytes, "text/html"});
    for (std::size_t i = 1; i < set.files().size(); ++i) {
        const PageSetFile& file = set.files()[i];
        std::string bytes = file.bytes;
        // A file with a source is read from disk instead of using its bytes. Its size is checked
        // first so that an oversized download is skipped without being read; if file_size fails,
        // the error is ignored and the read goes ahead with kMaxPreviewFileBytes as its limit.
        if (!file.source.empty()) {
            std::error_code error;
            const std::uintmax_t size = std::filesystem::file_size(file.source, error);
            if (!error && size > kMaxPreviewFileBytes) {
                continue;
            }
            bytes = ReadFileBytes(file.source, kMaxPreviewFileBytes);
        }
        // The media type is chosen from the file's name alone.
        const std::string type = FileTypeOf(file.name).mediaType;
        pages.push_back(LocalPage{file.name, std::move(bytes), type});
    }
    // The view comes last, after every file of the set.
    pages.push_back(LocalPage{std::string(kDevicesViewName), DevicesView(kPreviewPageName), "text/html"});
    return pages;
}

std::string DevicesViewAddress(std::string_view pageAddress) {
    const std::size_t slash = pageAddress.rfind('/');
    return std::string(pageAddress.substr(0, slash + 1)) + std::string(kDevicesViewName);
}

} // namespace optiloom

// Preview's pages from the real local page server: the page with its files and thank-you page, and the view of it at
// a phone's, a tablet's and a desktop's width.
#include "desktop/page_preview.h"
#include "support/http_client.h"
#include "support/temp_dir.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <regex>

namespace optiloom::test {
namespace {

PageSet someSet(const TempDir& dir) {
    PageSet set("squeeze.htm", "<!DOCTYPE html><img src=\"squeeze-files/cover-3fa9c2.webp\">");
    set.addFile("cover-3fa9c2.webp", "RIFF....WEBP");
    set.addFileFrom("Ten-Tips-883e92.pdf", dir.write("ten tips.pdf", "%PDF-1.4"));
    set.addPage("squeeze-thanks.htm", "<!DOCTYPE html><h1>Thanks</h1>");
    return set;
}

TEST(PagePreview, servesThePageItsFilesAndTheViewAtThreeWidths) {
    TempDir dir;
    LocalPageServer server;
    const std::string address = server.addPages(PreviewPages(someSet(dir)));
    EXPECT_TRUE(address.ends_with("/preview.html")) << address;
    const std::string base = address.substr(0, address.rfind('/') + 1);

    const HttpReply view = HttpGet(DevicesViewAddress(address));
    ASSERT_EQ(view.status, 200);
    EXPECT_NE(view.headers.find("Content-Type: text/html"), std::string::npos) << view.headers;
    // One frame per device, each as wide and high as the device, all showing the page beside the view.
    const std::regex frame(
        R"re(<iframe src="preview.html" width="(\d+)" height="(\d+)" title="The page at (\w+) width")re");
    std::vector<std::string> frames;
    for (auto it = std::sregex_iterator(view.body.begin(), view.body.end(), frame); it != std::sregex_iterator();
         ++it) {
        frames.push_back((*it)[3].str() + " " + (*it)[1].str() + "x" + (*it)[2].str());
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"Phone 390x844", "Tablet 768x1024", "Desktop 1280x800"}));
    EXPECT_NE(view.body.find("<meta name=\"viewport\""), std::string::npos);

    const struct {
        std::string name;
        std::string body;
        std::string type;
    } files[] = {
        {"preview.html", "<!DOCTYPE html><img src=\"squeeze-files/cover-3fa9c2.webp\">", "text/html"},
        {"squeeze-files/cover-3fa9c2.webp", "RIFF....WEBP", "image/webp"},
        {"squeeze-files/Ten-Tips-883e92.pdf", "%PDF-1.4", "application/pdf"},
        {"squeeze-thanks.htm", "<!DOCTYPE html><h1>Thanks</h1>", "text/html"},
    };
    for (const auto& file : files) {
        const HttpReply reply = HttpGet(base + file.name);
        EXPECT_EQ(reply.status, 200) << file.name;
        EXPECT_EQ(reply.body, file.body) << file.name;
        EXPECT_NE(reply.headers.find("Content-Type: " + file.type + "\r\n"), std::string::npos) << reply.headers;
    }
    // The picture's fetch counts for its own name, folder and all.
    EXPECT_TRUE(server.waitForFetch(base + "squeeze-files/cover-3fa9c2.webp", std::chrono::milliseconds(0)));
    EXPECT_FALSE(server.waitForFetch(base + "squeeze-files/other.webp", std::chrono::milliseconds(0)));
}

TEST(PagePreview, aDownloadThatCannotBeReadIsAFileError) {
    TempDir dir;
    PageSet set("squeeze.htm", "page");
    set.addFileFrom("gone.pdf", dir.path() / "gone.pdf");
    EXPECT_THROW(PreviewPages(set), FileError);
}

} // namespace
} // namespace optiloom::test

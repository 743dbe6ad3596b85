// A page set served by the local page server: the page under the name given, its files under their names in the
// set, each with its media type, so the page's relative addresses find them.
#include "desktop/served_page_set.h"
#include "support/http_client.h"

#include <gtest/gtest.h>

#include <string>

namespace optiloom {
namespace {

TEST(ServedPageSet, mediaTypesByExtension) {
    const struct {
        const char* name;
        const char* type;
    } rows[] = {
        {"cover-3fa9c2.webp", "image/webp"},
        {"card.JPG", "image/jpeg"},
        {"icon.png", "image/png"},
        {"page.htm", "text/html"},
        {"guide.pdf", "application/pdf"},
        {"notes", "application/octet-stream"},
        {"archive.tar.gz", "application/octet-stream"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(MediaTypeOfName(row.name), row.type) << row.name;
    }
}

TEST(ServedPageSet, thePagesRelativeAddressesFindItsFiles) {
    PageSet set("offer page.htm", "<img src=\"offer-page-files/cover-1.webp\">");
    const std::string address = set.addFile("cover-1.webp", "WEBP bytes");
    set.addFileFrom("guide.pdf", "/nonexistent/guide.pdf");
    const std::vector<LocalPage> pages = ServedPageSet(set, "preview.html");
    ASSERT_EQ(pages.size(), 2u) << "a file read from its source when written is left out";

    LocalPageServer server;
    const std::string page = server.addPages(pages);
    ASSERT_TRUE(page.ends_with("/preview.html")) << page;
    const test::HttpReply shown = test::HttpGet(page);
    EXPECT_EQ(shown.status, 200);
    EXPECT_EQ(shown.body, set.page().bytes);
    const std::string folder = page.substr(0, page.size() - std::string("preview.html").size());
    const test::HttpReply picture = test::HttpGet(folder + address);
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.body, "WEBP bytes");
    EXPECT_NE(picture.headers.find("Content-Type: image/webp"), std::string::npos) << picture.headers;
    EXPECT_EQ(test::HttpGet(folder + "offer-page-files/other.webp").status, 404);
}

} // namespace
} // namespace optiloom

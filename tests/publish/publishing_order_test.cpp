// The order a page set goes up in, whatever order it was handed over in.
#include "transfer/publisher.h"

#include <gtest/gtest.h>

namespace optiloom {
namespace {

// Only the remote name and content type are set, the two fields the ordering is tested on.
PublishFile named(std::string name, std::string type) {
    PublishFile file;
    file.remoteName = std::move(name);
    file.contentType = std::move(type);
    return file;
}

std::vector<std::string> names(const std::vector<PublishFile>& files) {
    std::vector<std::string> result;
    for (const PublishFile& file : files) {
        result.push_back(file.remoteName);
    }
    return result;
}

// The set repeats the page and the cover picture; the result holds the files under index-files
// first, in the order first met, then the other page, then the set's page, each name once.
TEST(PublishingOrder, filesFirst_thenThePagesBeside_thePageLast_aRepeatedNameOnce) {
    const std::vector<PublishFile> set = {
        named("offer/index.htm", "text/html"),
        named("offer/index-thanks.htm", "text/html; charset=utf-8"),
        named("offer/index-files/cover-3fa9c2.webp", "image/webp"),
        named("offer/index.htm", "text/html"),
        named("offer/index-files/guide.pdf", "application/pdf"),
        named("offer/index-files/cover-3fa9c2.webp", "image/webp"),
    };
    EXPECT_EQ(names(PublishingOrder(set, "offer/index.htm")),
              (std::vector<std::string>{"offer/index-files/cover-3fa9c2.webp", "offer/index-files/guide.pdf",
                                        "offer/index-thanks.htm", "offer/index.htm"}));
    // Without its page the set has no last file to wait for: PublishSet refuses it.
    EXPECT_EQ(names(PublishingOrder(set, "other.htm")).back(), "offer/index-thanks.htm");
}

// An aside name wraps the remote name as "." + name + "." + token + ".optiloom-old", the same
// length as the temporary name for that name and token; AsideOwner maps an aside name back to its
// set member and gives nothing for a temporary name or for a name outside the set.
TEST(PublishingOrder, asideNames_fitWhereTheTemporaryNamesFit_andLeadBackToTheirFile) {
    const std::vector<PublishFile> set = {named("index.htm", "text/html"), named("index-thanks.htm", "text/html")};
    const std::string aside = AsideRemoteName("index-thanks.htm", "0123456789ab");
    EXPECT_EQ(aside, ".index-thanks.htm.0123456789ab.optiloom-old");
    EXPECT_EQ(aside.size(), TemporaryRemoteName("index-thanks.htm", "0123456789ab").size());
    EXPECT_EQ(AsideOwner(set, aside), std::optional<std::string>("index-thanks.htm"));
    EXPECT_EQ(AsideOwner(set, TemporaryRemoteName("index.htm", "0123456789ab")), std::nullopt);
    EXPECT_EQ(AsideOwner(set, AsideRemoteName("gone.htm", "0123456789ab")), std::nullopt);
}

} // namespace
} // namespace optiloom

// Regression cases for the page generator: pages that would grow beyond any real use are refused.
#include "compose/page_generator.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

namespace optiloom {
namespace {

std::string repeated(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

TEST(PageSizeLimit, placeholderRepeatedTooOftenForItsTextIsRefused) {
    TPageSettings settings;
    settings.memAutoresponder = std::string(2'000'000, 'a');
    try {
        GeneratePage(repeated("%%AUTORESPONDER%%", 10'000), settings);
        FAIL() << "a 20 GB page was built";
    } catch (const LimitError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "The page would be larger than the limit of 256 MiB: the placeholder %%AUTORESPONDER%% stands "
                  "10000 times in it, too often for a text of 2000000 bytes");
    }
}

TEST(PageSizeLimit, growthThroughPlaceholdersInsideInsertedTextsIsRefused) {
    // Each headline brings a thousand bullets, each bullet 300 bytes: 300 MB from a few kilobytes.
    TPageSettings settings;
    settings.memHeadline = repeated("%%BULLET1%%", 1000);
    settings.memBullet1 = std::string(300, 'b');
    EXPECT_THROW(GeneratePage(repeated("%%HEADLINE%%", 1000), settings), LimitError);
}

TEST(PageSizeLimit, resultOfExactlyTheLimitIsBuiltAndOneByteMoreIsRefusedLeavingTheText) {
    std::string scratch;
    std::string text = "<%%X%%|%%X%%>";
    ReplaceAllInPlace(text, "%%X%%", "12345678", scratch, 19);
    EXPECT_EQ(text, "<12345678|12345678>");
    text = "<%%X%%|%%X%%>";
    EXPECT_THROW(ReplaceAllInPlace(text, "%%X%%", "12345678", scratch, 18), LimitError);
    EXPECT_EQ(text, "<%%X%%|%%X%%>");
    // Shrinking and equal-length passes are never refused.
    ReplaceAllInPlace(text, "%%X%%", "", scratch, 3);
    EXPECT_EQ(text, "<|>");
}

} // namespace
} // namespace optiloom

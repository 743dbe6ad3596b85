// Template slots, the picture's <img>, and the share card's and icons' tags in the head, through the generator.
#include "compose/page_generator.h"
#include "compose/page_pictures.h"
#include "compose/template_check.h"
#include "compose/template_slots.h"
#include "support/bundled_templates.h"
#include "support/occurrences.h"
#include "support/temp_dir.h"
#include "utils/conversions.h"
#include "utils/file_io.h"
#include "utils/text_lines.h"

#include <gtest/gtest.h>

#include <regex>

namespace optiloom {
namespace {

namespace fs = std::filesystem;

// Builds assets holding one picture at a fixed address; width and height are the picture's own
// pixel sizes, and with decorative set the alt text is not used.
PageAssets withPicture(int width, int height, std::string alt, bool decorative = false) {
    PageAssets assets;
    assets.picture = PagePicture{{"squeeze-files/cover-3fa9c2.webp", width, height}, std::move(alt), decorative};
    return assets;
}

struct SlotRow {
    const char* name;
    std::string templateBytes;
    PageAssets assets;
    std::string expected;
};

// Expected sizes: a 100 x 80 picture in a 320 x 420 slot keeps its own size, while 560 x 840 is
// scaled to fit the 420 height, giving 280 x 420. A fold="below" slot gets loading="lazy" and
// decoding="async" instead of fetchpriority="high". An unfilled slot removes its own tag lines and
// leaves its fallback in place, and in the alt text the % signs become &#37; so %%TITLE%% there is
// not replaced.
const SlotRow kSlotRows[] = {
    {"unfilledSlotOnItsOwnLines_goesWithItsLinesAndLeavesItsFallback",
     "<p>a</p>\n  %%PICTURE width=\"100\" height=\"50\"%%\n<i>book</i>\n  %%/PICTURE%%\n<p>b</p>",
     {},
     "<p>a</p>\r\n<i>book</i>\r\n<p>b</p>\r\n"},
    {"filledSlot_replacesTagsAndFallback",
     "<div>\n  %%PICTURE width=\"100\" height=\"50\"%%\n<i>book</i>\n  %%/PICTURE%%\n</div>",
     withPicture(400, 200, "The cover"),
     "<div>\r\n  <img src=\"squeeze-files/cover-3fa9c2.webp\" width=\"100\" height=\"50\" alt=\"The cover\" "
     "fetchpriority=\"high\">\r\n</div>\r\n"},
    {"slotWithoutEndTag_unfilled_vanishesWithItsLine",
     "a\n%%PICTURE width=\"10\" height=\"10\"%%\nb",
     {},
     "a\r\nb\r\n"},
    {"inlineSlot_unfilled_keepsTheLine",
     "<p>x %%PICTURE width=\"10\" height=\"10\"%%fb%%/PICTURE%% y</p>",
     {},
     "<p>x fb y</p>\r\n"},
    {"pictureSmallerThanTheSlot_isShownAtItsOwnSize", "%%PICTURE width=\"320\" height=\"420\"%%",
     withPicture(100, 80, "Small"),
     "<img src=\"squeeze-files/cover-3fa9c2.webp\" width=\"100\" height=\"80\" alt=\"Small\" "
     "fetchpriority=\"high\">\r\n"},
    {"twiceTheSlot_isShownAtTheSlotSize", "%%PICTURE width=\"320\" height=\"420\" class=\"cover\" fold=\"below\"%%",
     withPicture(560, 840, "x"),
     "<img src=\"squeeze-files/cover-3fa9c2.webp\" width=\"280\" height=\"420\" alt=\"x\" class=\"cover\" "
     "loading=\"lazy\" decoding=\"async\">\r\n"},
    {"decorative_hasAnEmptyAlt", "%%PICTURE width=\"10\" height=\"10\"%%", withPicture(10, 10, "ignored", true),
     "<img src=\"squeeze-files/cover-3fa9c2.webp\" width=\"10\" height=\"10\" alt=\"\" fetchpriority=\"high\">\r\n"},
    {"altText_isAnAttributeValueThatNoStepReadsInto", "<title>%%TITLE%%</title>%%PICTURE width=\"10\" height=\"10\"%%",
     withPicture(10, 10, "\"Big\" & <bold> %%TITLE%%"),
     "<title>T</title><img src=\"squeeze-files/cover-3fa9c2.webp\" width=\"10\" height=\"10\" "
     "alt=\"&quot;Big&quot; &amp; &lt;bold&gt; &#37;&#37;TITLE&#37;&#37;\" fetchpriority=\"high\">\r\n"},
    {"unknownSlot_staysAsWritten", "%%GALLERY width=\"10\"%%", withPicture(10, 10, "x"),
     "%%GALLERY width=\"10\"%%\r\n"},
    {"slotMissingItsHeight_staysAsWritten", "%%PICTURE width=\"10\"%%", withPicture(10, 10, "x"),
     "%%PICTURE width=\"10\"%%\r\n"},
    {"endTagWithoutStart_staysAsWritten", "a%%/PICTURE%%b", {}, "a%%/PICTURE%%b\r\n"},
};

class SlotTable : public ::testing::TestWithParam<SlotRow> {};

TEST_P(SlotTable, generatesTheExpectedPage) {
    TPageSettings settings;
    // A title is set so the alt-text row can show the template's %%TITLE%% replaced while the one
    // inside the alt stays.
    settings.edtTitle = "T";
    EXPECT_EQ(GeneratePage(GetParam().templateBytes, settings, GetParam().assets), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(PagePictures, SlotTable, ::testing::ValuesIn(kSlotRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Each malformed slot must yield exactly one problem containing the expected words, and no slot
// may be reported as found.
TEST(TemplateSlots, problems_nameWhatCannotBeRead) {
    const struct {
        const char* text;
        const char* problem;
    } rows[] = {
        {"%%PICTURE width=320 height=\"2\"%%", "write each attribute as name=\"value\""},
        {"%%PICTURE width=\"320\" height=\"2\" alt=\"x\"%%", "has no attribute alt"},
        {"%%PICTURE width=\"320\"%%", "needs the attribute height"},
        {"%%WORDS key=\"x\"%%", "unknown slot %%WORDS ...%%"},
        {"%%/PICTURE%%", "%%/PICTURE%% has no start tag before it"},
        {"%%PICTURE width=\"3%%20\" height=\"2\"%%", "holds %% or a line break"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const SlotReading reading = ReadTemplateSlots(row.text);
        ASSERT_EQ(reading.problems.size(), 1u) << ::testing::PrintToString(reading.problems);
        EXPECT_NE(reading.problems[0].find(row.problem), std::string::npos) << reading.problems[0];
        EXPECT_TRUE(reading.found.empty());
    }
}

// Unlike the rows above, these slots read without error; CheckTemplateFile names why they cannot
// work. Every row but the first puts the slot after "</head>", so placement is not reported and
// only the attribute under test is. The same file is rewritten for each row.
TEST(TemplateSlots, templateCheck_namesSlotsThatCannotWork) {
    const test::TempDir folder;
    const struct {
        const char* slot;
        const char* problem;
    } rows[] = {
        {"<head>%%PICTURE width=\"10\" height=\"10\"%%</head>", "stands in the head"},
        {"</head>%%PICTURE width=\"0\" height=\"10\"%%", "needs a width in whole pixels from 1 to 2000"},
        {"</head>%%PICTURE width=\"10\" height=\"2001\"%%", "needs a height in whole pixels from 1 to 2000"},
        {"</head>%%PICTURE width=\"10\" height=\"10\" fold=\"middle\"%%", "has fold=\"middle\""},
        {"</head>%%PICTURE width=\"10\" height=\"10\" class=\"a\"b\"%%", "cannot be read"},
        {"</head>%%PICTURE width=\"10\" height=\"10\" class=\"a;b\"%%", "a class that is not class names"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.slot);
        const fs::path path = folder.path() / "Slot.tem";
        WriteFileAtomic(path, row.slot);
        const std::vector<std::string> problems = CheckTemplateFile(path, {});
        EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [&](const std::string& problem) {
            return problem.find(row.problem) != std::string::npos;
        })) << ::testing::PrintToString(problems);
    }
}

// The empty icon link ("data:,") and %%METATAGS%% give the generator places to add icon links and
// share tags to the head.
const std::string kHeadTemplate = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<link rel=\"icon\" href=\"data:,\">\n"
                                  "<title>%%TITLE%%</title>\n%%METATAGS%%\n</head>\n<body></body>\n</html>\n";

// Card and icon addresses are fixed so the tests can look for them; an empty page address leaves
// nothing to resolve them against.
PageAssets withHead(std::string pageAddress, bool card, bool icons) {
    PageAssets assets;
    assets.head.pageAddress = std::move(pageAddress);
    if (card) {
        assets.head.cardAddress = "squeeze-files/card-0a1b2c.jpg";
        assets.head.cardWidth = 1200;
        assets.head.cardHeight = 630;
    }
    if (icons) {
        assets.head.tabIconAddress = "squeeze-files/icon-aaaaaa.png";
        assets.head.touchIconAddress = "squeeze-files/icon-touch-bbbbbb.png";
    }
    return assets;
}

// Title and description are copied into the share tags as typed, so "&amp;" is not escaped again.
// og:url keeps the query, while og:image is resolved against the page's folder:
// ".../offer/squeeze.htm?x=1" plus "squeeze-files/card-0a1b2c.jpg" gives
// ".../offer/squeeze-files/card-0a1b2c.jpg".
TEST(HeadPictureTags, shareCard_withAbsoluteAddresses) {
    TPageSettings settings;
    settings.edtTitle = "Tom &amp; Jerry";
    settings.memMetatags = "<meta name=\"description\" content=\"Ten &quot;ways&quot;\">";
    const std::string page =
        GeneratePage(kHeadTemplate, settings, withHead("https://example.com/offer/squeeze.htm?x=1", true, false));
    for (const char* tag : {
             "<meta property=\"og:title\" content=\"Tom &amp; Jerry\">",
             "<meta property=\"og:description\" content=\"Ten &quot;ways&quot;\">",
             "<meta property=\"og:type\" content=\"website\">",
             "<meta property=\"og:url\" content=\"https://example.com/offer/squeeze.htm?x=1\">",
             "<meta property=\"og:image\" content=\"https://example.com/offer/squeeze-files/card-0a1b2c.jpg\">",
             "<meta name=\"twitter:card\" content=\"summary_large_image\">",
         }) {
        EXPECT_EQ(test::CountOf(page, tag), 1u) << tag << "\n" << page;
    }
    // In the head, before its end, each on a line of its own.
    EXPECT_LT(page.find("og:title"), page.find("</head>"));
    EXPECT_NE(page.find("\r\n<meta name=\"twitter:card\" content=\"summary_large_image\">\r\n</head>"),
              std::string::npos);
}

// Without a page address the tags needing an absolute address are left out, and the card file is
// not referenced at all, so the twitter card falls back to "summary".
TEST(HeadPictureTags, withoutAnAddress_theTagsThatNeedOneAreLeftOut) {
    TPageSettings settings;
    settings.edtTitle = "Offer";
    const std::string page = GeneratePage(kHeadTemplate, settings, withHead("", true, false));
    EXPECT_NE(page.find("og:title"), std::string::npos);
    EXPECT_EQ(page.find("og:url"), std::string::npos);
    EXPECT_EQ(page.find("og:image"), std::string::npos);
    EXPECT_NE(page.find("<meta name=\"twitter:card\" content=\"summary\">"), std::string::npos);
    EXPECT_EQ(page.find("squeeze-files/card"), std::string::npos);
}

// A tag the user typed counts whatever its letter case ("OG:Image"), so the page holds one
// og:image and one twitter:card, both the user's, while og:url is still added.
TEST(HeadPictureTags, whatTheUserTyped_winsAndNothingIsWrittenTwice) {
    TPageSettings settings;
    settings.edtTitle = "Offer";
    settings.memMetatags = "<meta property=\"OG:Image\" content=\"https://cdn.example/own.jpg\">\r\n"
                           "<meta name=\"twitter:card\" content=\"summary\">";
    const std::string page = GeneratePage(kHeadTemplate, settings, withHead("https://example.com/", true, false));
    EXPECT_EQ(test::CountOf(AsciiLowered(page), "og:image\""), 1u) << page;
    EXPECT_NE(page.find("https://cdn.example/own.jpg"), std::string::npos);
    EXPECT_EQ(test::CountOf(page, "twitter:card"), 1u);
    EXPECT_NE(page.find("<meta name=\"twitter:card\" content=\"summary\">"), std::string::npos);
    EXPECT_NE(page.find("<meta property=\"og:url\" content=\"https://example.com/\">"), std::string::npos);
}

// The icon links take the place of the "data:," link, directly after <head>.
TEST(HeadPictureTags, icons_replaceTheEmptyIconLink) {
    const std::string page = GeneratePage(kHeadTemplate, TPageSettings{}, withHead("", false, true));
    EXPECT_EQ(page.find("data:,"), std::string::npos);
    EXPECT_NE(page.find("<head>\r\n<link rel=\"icon\" type=\"image/png\" sizes=\"32x32\" "
                        "href=\"squeeze-files/icon-aaaaaa.png\">\r\n<link rel=\"apple-touch-icon\" "
                        "href=\"squeeze-files/icon-touch-bbbbbb.png\">\r\n<title>"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("og:"), std::string::npos) << "icons alone make no share card";
}

// Resolution drops the last path segment and any fragment; an address that is not http or https,
// or is only a file name, gives an empty string.
TEST(HeadPictureTags, absoluteAddresses) {
    EXPECT_EQ(AbsoluteAddress("https://example.com", "a/b.jpg"), "https://example.com/a/b.jpg");
    EXPECT_EQ(AbsoluteAddress("http://example.com/dir/", "b.jpg"), "http://example.com/dir/b.jpg");
    EXPECT_EQ(AbsoluteAddress("https://example.com/dir/page.htm#top", "b.jpg"), "https://example.com/dir/b.jpg");
    EXPECT_EQ(AbsoluteAddress("ftp://example.com/", "b.jpg"), "");
    EXPECT_EQ(AbsoluteAddress("squeeze.htm", "b.jpg"), "");
}

TEST(BundledTemplates, withoutAPicture_makeThePageTheyMadeBeforeTheSlot) {
    TPageSettings settings;
    settings.edtTitle = "Title";
    settings.memHeadline = "Headline";
    // Removes each whole line holding a picture start or end tag, with its leading indent.
    const std::regex slotLine(R"([ \t]*%%/?PICTURE[^\n]*\n)");
    for (const fs::path& path : test::BundledTemplatePaths()) {
        SCOPED_TRACE(path.filename().string());
        const std::string text = ReadFileBytes(path);
        const std::string withoutSlot = std::regex_replace(text, slotLine, "");
        // Each bundled template must have a slot line, or the comparison below would prove
        // nothing.
        ASSERT_NE(withoutSlot, text) << "the template has a picture slot";
        EXPECT_EQ(GeneratePage(text, settings), GeneratePage(withoutSlot, settings));
    }
}

TEST(BundledTemplates, withAPicture_showItOnceInTheBodyAndPassTheCheck) {
    for (const fs::path& path : test::BundledTemplatePaths()) {
        SCOPED_TRACE(path.filename().string());
        // 1200 x 1600 is larger than any slot is allowed to be (2000 at most), so the picture is
        // scaled down to its slot.
        const std::string page = GeneratePage(ReadFileBytes(path), TPageSettings{}, withPicture(1200, 1600, "Cover"));
        EXPECT_EQ(test::CountOf(page, "<img src=\"squeeze-files/cover-3fa9c2.webp\""), 1u);
        EXPECT_GT(page.find("<img src="), page.find("<body>"));
        // No "%%" left means every placeholder and slot tag was used up.
        EXPECT_EQ(page.find("%%"), std::string::npos);
        const std::smatch size = [&] {
            std::smatch match;
            std::regex_search(page, match, std::regex(R"re(width="(\d+)" height="(\d+)" alt="Cover")re"));
            return match;
        }();
        ASSERT_EQ(size.size(), 3u);
        // 1200 x 1600 fitted within the slot keeps its shape.
        EXPECT_NEAR(std::stod(size[1]) / std::stod(size[2]), 0.75, 0.01);
        EXPECT_TRUE(CheckTemplateFile(path, {.bundledRules = true}).empty())
            << ::testing::PrintToString(CheckTemplateFile(path, {.bundledRules = true}));
    }
}

} // namespace
} // namespace optiloom

// The backgrounds a template declares for its texts, and the "#RRGGBB" colours they are written in.
#include "html/css_colour.h"
#include "html/template_backgrounds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace optiloom {
namespace {

// A leading '#' is required. The three-digit form doubles each digit, so "#FFF" reads as 255, 255,
// 255, and any non-hex digit rejects the whole colour.
TEST(CssColour, readsSixAndThreeDigitColoursOnly) {
    EXPECT_EQ(ParseHexColor("#fbf7f0"), (Rgb{0xFB, 0xF7, 0xF0}));
    EXPECT_EQ(ParseHexColor("#FFF"), (Rgb{255, 255, 255}));
    EXPECT_EQ(ParseHexColor("fff"), std::nullopt);
    EXPECT_EQ(ParseHexColor("#GGGGGG"), std::nullopt);
}

TEST(TemplateBackgrounds, readsTheDeclarationAndSaysWhyOneCannotBeRead) {
    // Wraps the declaration text in the head meta the reader looks for, so each case only has to
    // give the content.
    const auto read = [](std::string_view content) {
        return ReadBackgroundDeclaration("<head><meta name=\"OptiLoom:Backgrounds\" content=\"" + std::string(content) +
                                         "\"></head>");
    };
    // Entries are "part: colours" separated by ';'. Spaces around ':' and ';' and a trailing ';'
    // are allowed, and a part may list several colours in the order written.
    const BackgroundDeclaration good = read("headline: #fbf7f0 #ffffff; introduction:#FFF ; bullets: #000000;");
    EXPECT_TRUE(good.found);
    EXPECT_EQ(good.problem, "");
    EXPECT_EQ(good.of(TextPart::Headline), (std::vector<Rgb>{{0xFB, 0xF7, 0xF0}, {255, 255, 255}}));
    EXPECT_EQ(good.of(TextPart::Introduction), (std::vector<Rgb>{{255, 255, 255}}));
    EXPECT_EQ(good.of(TextPart::Bullets), (std::vector<Rgb>{{0, 0, 0}}));
    // A part the declaration does not name has no colours rather than an error.
    EXPECT_TRUE(read("headline: #fff").of(TextPart::Bullets).empty());

    // Each problem names the text at fault so the message can be shown to whoever wrote the
    // template.
    const struct {
        const char* content;
        const char* problem;
    } bad[] = {
        {"headline #fff", "\"headline #fff\" has no \":\" after the part's name"},
        {"title: #fff", "\"title\" is not headline, introduction or bullets"},
        {"headline: white", "\"white\" for the headline is not a colour written #RRGGBB"},
        {"headline: #fff; headline: #000", "\"headline\" is named twice"},
        {"bullets:", "the bullets has no colour"},
    };
    for (const auto& row : bad) {
        const BackgroundDeclaration declaration = read(row.content);
        EXPECT_TRUE(declaration.found);
        EXPECT_EQ(declaration.problem, row.problem) << row.content;
        // Once there is a problem, no part gets colours, even a headline that was written
        // correctly before a later fault.
        EXPECT_TRUE(declaration.of(TextPart::Headline).empty());
    }
    // A meta under a different name is not found at all. The lower-case name on the next line is
    // found, so the name is matched regardless of case, and only then is the missing content
    // reported.
    EXPECT_FALSE(ReadBackgroundDeclaration("<meta name=\"description\" content=\"headline: #fff\">").found);
    EXPECT_EQ(ReadBackgroundDeclaration("<meta name=\"optiloom:backgrounds\">").problem, "it has no content attribute");
}

} // namespace
} // namespace optiloom

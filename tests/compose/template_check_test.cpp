// The template checks an author runs: placeholders, bullet fragments, preview picture, page basics.
#include "compose/template_check.h"
#include "support/temp_dir.h"
#include "utils/errors.h"
#include "utils/file_io.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace optiloom {
namespace {

using test::TempDir;

// A template that passes every check but the bundled rules, built from its parts so a case can change one.
// extra goes at the end of the body.
std::string goodTemplate(std::string_view extra = "") {
    std::string text = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<title>%%TITLE%%</title>\n%%METATAGS%%\n<style>\n";
    // Each of the three letters yields six style placeholders, 18 in all; with TITLE, METATAGS,
    // HEADLINE, INTRO, the six bullets and AUTORESPONDER added below, that makes the 29 known
    // names, each used once.
    for (const char block : {'H', 'I', 'B'}) {
        const std::string b(1, block);
        text += "." + b + " { color: %%" + b + "COLOR%%; font-family: '%%" + b + "FONT%%'; font-size: %%" + b +
                "SIZE%%px; text-decoration: %%" + b + "UNDERLINE%%; font-style: %%" + b + "ITALIC%%; font-weight: %%" +
                b + "BOLD%%; }\n";
    }
    // The first bullet carries an inline margin style because the check wants bullet 1 written
    // exactly that way; the other five must be bare <li> tags.
    text += "</style>\n</head>\n<body>\n<h1>%%HEADLINE%%</h1><p>%%INTRO%%</p>\n<ul>\n";
    text += "<li style=\"margin-top: 0px;\">%%BULLET1%%</li>\n<li>%%BULLET2%%</li><li>%%BULLET3%%</li>\n"
            "<li>%%BULLET4%%</li><li>%%BULLET5%%</li><li>%%BULLET6%%</li>";
    text += "\n</ul>\n%%AUTORESPONDER%%\n";
    // Inserted before </body>, so an added fragment lands inside the body after the autoresponder
    // slot.
    text += extra;
    text += "</body>\n</html>\n";
    return text;
}

// The smallest JPEG the fixtures hold (8 x 8).
std::string smallJpeg() {
    // The bytes must decode as a real picture, since the check reports a preview it cannot show.
    return ReadFileBytes(std::filesystem::path(OPTILOOM_TEST_DATA_DIR) / "jpeg_valid_red_8x8.jpg");
}

// A problem matches if it merely contains part, so cases name only a distinctive piece of each
// message rather than the whole text.
bool hasProblem(const std::vector<std::string>& problems, std::string_view part) {
    return std::any_of(problems.begin(), problems.end(),
                       [&](const std::string& problem) { return problem.find(part) != std::string::npos; });
}

TEST(UnknownPlaceholders, listsEachUnknownNameOnceInOrder) {
    // DATE is reported once although it appears twice, lower-case title counts as unknown, and
    // neither the stray percent signs nor the spaced %%a b%% produce an entry.
    const std::string text = "%%DATE%% %%TITLE%% %%title%% %%DATE%% 100%% %%% %%HCOLOUR%% %%a b%%";
    EXPECT_EQ(UnknownPlaceholders(text), (std::vector<std::string>{"%%DATE%%", "%%title%%", "%%HCOLOUR%%"}));
}

TEST(UnknownPlaceholders, knowsTheTwentyNineInStepOrder) {
    // The list follows the order of goodTemplate: 18 style names first, so TITLE sits at index 18,
    // with AUTORESPONDER last.
    ASSERT_EQ(KnownPlaceholders().size(), 29u);
    EXPECT_EQ(KnownPlaceholders().front(), "%%HCOLOR%%");
    EXPECT_EQ(KnownPlaceholders()[18], "%%TITLE%%");
    EXPECT_EQ(KnownPlaceholders().back(), "%%AUTORESPONDER%%");
    std::string all;
    for (const std::string& name : KnownPlaceholders()) {
        all += name;
    }
    // Joined with nothing in between, every known name must still be read as itself and none as
    // unknown.
    EXPECT_TRUE(UnknownPlaceholders(all).empty());
}

TEST(TemplateCheck, goodTemplateWithPreview_passes) {
    TempDir dir;
    dir.write("offer.tem", goodTemplate());
    // The preview is written as Offer.jpg next to offer.tem, so the preview is found even though
    // the case of its name differs from the template's.
    dir.write("Offer.jpg", smallJpeg());
    // An empty problem list is the pass result; the empty options leave the bundled rules off.
    EXPECT_EQ(CheckTemplateFile(dir.path() / "offer.tem", {}), std::vector<std::string>{});
}

struct CheckCase {
    const char* name;
    std::string text;
    const char* problem;
};

class TemplateCheckCases : public ::testing::TestWithParam<CheckCase> {};

// Each case writes its own template text beside a valid preview, so the expected message can come
// only from the text.
TEST_P(TemplateCheckCases, reportsTheProblem) {
    TempDir dir;
    dir.write("Offer.tem", GetParam().text);
    dir.write("Offer.jpg", smallJpeg());
    const std::vector<std::string> problems = CheckTemplateFile(dir.path() / "Offer.tem", {});
    // The full problem list is printed on failure, so a reworded message shows what was produced
    // instead.
    EXPECT_TRUE(hasProblem(problems, GetParam().problem)) << ::testing::PrintToString(problems);
}

// from must occur in text; only its first occurrence is replaced.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

// The test names come from CheckCase::name, so each name has to be unique and usable as a gtest
// identifier.
INSTANTIATE_TEST_SUITE_P(
    Problems, TemplateCheckCases,
    ::testing::Values(
        CheckCase{"unknownPlaceholder", goodTemplate("<p>%%DATE%%</p>\n"),
                  "unknown placeholder %%DATE%% stays in the page as written"},
        CheckCase{"bareFirstBullet", replaced(goodTemplate(), "<li style=\"margin-top: 0px;\">", "<li>"),
                  "bullet 1 is not written exactly as <li style=\"margin-top: 0px;\">%%BULLET1%%</li>"},
        CheckCase{"classOnBullet", replaced(goodTemplate(), "<li>%%BULLET3%%", "<li class=\"x\">%%BULLET3%%"),
                  "bullet 3 is not written exactly as <li>%%BULLET3%%</li>"},
        CheckCase{"bulletAlsoOutside", goodTemplate("<p>%%BULLET2%%</p>"), "%%BULLET2%% also stands outside"},
        CheckCase{"missingPlaceholder", replaced(goodTemplate(), "%%IITALIC%%", "normal"), "does not use %%IITALIC%%"},
        CheckCase{"noCharset", replaced(goodTemplate(), "<meta charset=\"utf-8\">", ""), "has no <meta charset>"},
        CheckCase{"noViewport", replaced(goodTemplate(), "name=\"viewport\"", "name=\"x\""), "has no viewport"},
        CheckCase{"noDoctype", replaced(goodTemplate(), "<!DOCTYPE html>", ""), "<!DOCTYPE html>"},
        CheckCase{"noLang", replaced(goodTemplate(), " lang=\"en\"", ""), "no lang attribute"},
        CheckCase{"metatagsInBody",
                  replaced(replaced(goodTemplate(), "%%METATAGS%%", ""), "<body>", "<body>%%METATAGS%%"),
                  "%%METATAGS%% in the head"},
        CheckCase{"unclosedComment", goodTemplate("<!-- footer\n"), "comment \"<!--\" is never closed"},
        CheckCase{"unclosedStyle", goodTemplate("<STYLE>p {}\n"), "<style> is never closed"},
        CheckCase{"thanksLayoutWithoutEndTag", goodTemplate("%%THANKS%%\n<h1>%%THANKSHEADLINE%%</h1>\n"),
                  "the thank-you layout %%THANKS%% has no end tag %%/THANKS%%"},
        CheckCase{"thanksLayoutWithoutText", goodTemplate("%%THANKS%%\n<h1>%%THANKSHEADLINE%%</h1>\n%%/THANKS%%\n"),
                  "the thank-you layout %%THANKS%% does not use %%THANKSTEXT%%"},
        CheckCase{"downloadOutsideTheLayout", goodTemplate("%%DOWNLOAD class=\"button\"%%\n"),
                  "the slot %%DOWNLOAD ...%% stands outside the thank-you layout"},
        CheckCase{"thanksTextOutsideTheLayout", goodTemplate("<p>%%THANKSTEXT%%</p>\n"),
                  "%%THANKSTEXT%% stands outside the thank-you layout"},
        CheckCase{"secondThanksLayout",
                  goodTemplate("%%THANKS%%\n<h1>%%THANKSHEADLINE%%</h1>%%THANKSTEXT%%\n%%/THANKS%%\n"
                               "%%THANKS%%\n%%/THANKS%%\n"),
                  "is a second thank-you layout: only the first is used"},
        CheckCase{"pictureInTheLayoutWithoutSize",
                  goodTemplate("%%THANKS%%\n%%THANKSHEADLINE%%%%THANKSTEXT%%\n%%PICTURE class=\"c\"%%\n%%/THANKS%%\n"),
                  "the slot %%PICTURE ...%% needs the attribute width"},
        // The background declaration, read as the page check reads it.
        CheckCase{"backgroundNotAColour",
                  replaced(goodTemplate(), "<title>",
                           "<meta name=\"optiloom:backgrounds\" content=\"headline: navy; headline: #2B5A8C; hero: "
                           "#000\">\n<title>"),
                  "cannot be read: \"navy\" for the headline is not a colour written #RRGGBB"},
        CheckCase{
            "backgroundPartTwice",
            replaced(goodTemplate(), "<title>",
                     "<meta name=\"optiloom:backgrounds\" content=\"headline: #fff; headline: #2B5A8C\">\n<title>"),
            "cannot be read: \"headline\" is named twice"},
        CheckCase{
            "backgroundUnknownPart",
            replaced(goodTemplate(), "<title>", "<meta name=\"optiloom:backgrounds\" content=\"hero: #000\">\n<title>"),
            "cannot be read: \"hero\" is not headline, introduction or bullets"},
        CheckCase{"backgroundWithoutColon",
                  replaced(goodTemplate(), "<title>",
                           "<meta name=\"optiloom:backgrounds\" content=\"headline #fff\">\n<title>"),
                  "cannot be read: \"headline #fff\" has no \":\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TemplateCheck, missingOrOversizedPreview_isReported) {
    TempDir dir;
    dir.write("offer.tem", goodTemplate());
    // With no preview beside it, the message names the expected file as Offer.jpg, with a capital
    // O even though the template is offer.tem.
    EXPECT_TRUE(hasProblem(CheckTemplateFile(dir.path() / "offer.tem", {}), "has no preview picture Offer.jpg"));
    dir.write("OFFER.JPG", "not a picture");
    // Once OFFER.JPG exists it is the file found, whatever its case, and its unreadable bytes give
    // a different message that names it as written.
    EXPECT_TRUE(hasProblem(CheckTemplateFile(dir.path() / "offer.tem", {}), "preview OFFER.JPG cannot be shown"));
}

TEST(TemplateCheck, bundledRules_onlyWhenAsked) {
    TempDir dir;
    // An https image passes the plain check; external resources are judged only under the bundled
    // rules.
    dir.write("Offer.tem", goodTemplate("<img src=\"https://cdn.example.net/a.png\">\n"));
    dir.write("Offer.jpg", smallJpeg());
    EXPECT_EQ(CheckTemplateFile(dir.path() / "Offer.tem", {}), std::vector<std::string>{});
    const std::vector<std::string> problems = CheckTemplateFile(dir.path() / "Offer.tem", {.bundledRules = true});
    EXPECT_TRUE(hasProblem(problems, "refers to an external resource (https:)"));
    EXPECT_TRUE(hasProblem(problems, "has no favicon"));
    EXPECT_TRUE(hasProblem(problems, "has no media query"));
    EXPECT_TRUE(hasProblem(problems, "has no background declaration <meta name=\"optiloom:backgrounds\">"));

    // A declaration the bundled templates keep names every part.
    dir.write("Offer.tem", replaced(goodTemplate(), "<title>",
                                    "<meta name=\"optiloom:backgrounds\" content=\"headline: #FFFFFF\">\n<title>"));
    // A declaration naming only the headline is accepted without the bundled rules.
    EXPECT_EQ(CheckTemplateFile(dir.path() / "Offer.tem", {}), std::vector<std::string>{});
    // With the bundled rules, the same declaration counts as present but incomplete: the
    // introduction and the bullets are each reported.
    const std::vector<std::string> partial = CheckTemplateFile(dir.path() / "Offer.tem", {.bundledRules = true});
    EXPECT_TRUE(hasProblem(partial, "names no colour for the introduction"));
    EXPECT_TRUE(hasProblem(partial, "names no colour for the bullets"));
    EXPECT_FALSE(hasProblem(partial, "has no background declaration"));
}

TEST(TemplateCheck, bundledTemplates_pass) {
    // Every .tem file in the templates folder has to pass with the stricter bundled rules on;
    // other files there are skipped.
    for (const auto& entry : std::filesystem::directory_iterator(OPTILOOM_TEMPLATES_DIR)) {
        if (entry.path().extension() == ".tem") {
            EXPECT_EQ(CheckTemplateFile(entry.path(), {.bundledRules = true}), std::vector<std::string>{})
                << entry.path();
        }
    }
}

TEST(TemplateCheck, unreadableFile_throwsFileError) {
    TempDir dir;
    // A template that cannot be read throws FileError instead of being returned as a problem.
    EXPECT_THROW(CheckTemplateFile(dir.path() / "none.tem", {}), FileError);
}

} // namespace
} // namespace optiloom

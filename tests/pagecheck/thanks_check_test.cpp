// The page check on the thank-you page: its contrast on its own backgrounds, its title, the download it offers and
// its link, and what it says in clipboard mode.
#include "pagecheck/page_check.h"
#include "pagecheck/thanks_check.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace optiloom {
namespace {

using test::TempDir;

// A template without a thank-you layout whose headline stands on black and its introduction on white: the plain
// thank-you page puts both on black.
constexpr std::string_view kTwoToned =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"optiloom:backgrounds\" content=\"headline: #000000; introduction: #ffffff\">\n"
    "<title>%%TITLE%%</title>\n%%METATAGS%%\n</head>\n<body>\n<h1 style=\"background: #000000\">%%HEADLINE%%</h1>\n"
    "<p>%%INTRO%%</p>\n%%AUTORESPONDER%%\n</body>\n</html>\n";

// Builds a temporary app folder with two templates. TwoToned has no thank-you layout, so the
// thank-you page puts both of its texts on black. NoDownload is the same template with a thank-you
// section added before </body> but with no download slot. The settings choose TwoToned, so the
// thank-you page is where the colours are judged.
struct ThanksFolder {
    TempDir dir;
    TPageSettings settings;

    ThanksFolder() {
        dir.write("Templates/TwoToned.tem", kTwoToned);
        std::string layout(kTwoToned);
        // find cannot miss, because kTwoToned contains </body>. The section carries only the
        // thank-you headline and text, which is what makes a download on this template come out as
        // missing.
        layout.insert(layout.find("</body>"),
                      "%%THANKS%%\n<h1>%%THANKSHEADLINE%%</h1><p>%%THANKSTEXT%%</p>\n%%/THANKS%%\n");
        dir.write("Templates/NoDownload.tem", layout);
        settings.cbxTemplates = "TwoToned";
        settings.edtTitle = "Free report";
        settings.memHeadline = "Ten tips";
        // A white headline reads on the black behind the headline both on the page and on the
        // thank-you page, so no headline contrast finding is expected on either.
        settings.cbxHColor = 0x00FFFFFFu; // clWhite
        // A black introduction reads on the page's white introduction background but gives 1.00:1
        // against the thank-you page's black; this is the one contrast finding the first test
        // expects.
        settings.cbxIColor = 0x00000000u; // clBlack
    }
    // Runs only the thank-you check, over the templates found under the temporary app folder.
    std::vector<PageFinding> check() const { return CheckThanksFromFolder(TemplateFolders(dir.appDir()), settings); }
};

// Returns the first finding with the code, or nullptr. The pointer points into the vector, so it
// is valid only while that vector lives and is not changed.
const PageFinding* findingOf(const std::vector<PageFinding>& findings, std::string_view code) {
    const auto found = std::find_if(findings.begin(), findings.end(),
                                    [&](const PageFinding& finding) { return finding.code == code; });
    return found == findings.end() ? nullptr : &*found;
}

TEST(ThanksCheck, judgesTheThanksPageOnItsOwnBackgrounds) {
    ThanksFolder folder;
    const std::vector<PageFinding> findings = folder.check();
    // The page's introduction reads on white; the thank-you text stands on black.
    const PageFinding* text = findingOf(findings, "thanks-contrast-text");
    ASSERT_NE(text, nullptr);
    // A contrast of 1.00:1 counts as breaking the page, not as a warning.
    EXPECT_EQ(text->severity, FindingSeverity::PageBroken);
    EXPECT_TRUE(text->message.starts_with("On the thank-you page: The introduction's colour clBlack (#000000) has a "
                                          "contrast of 1.00:1 on the template's background #000000"))
        << text->message;
    // input names the wizard setting to change, here the introduction colour.
    EXPECT_EQ(text->input, "IColor");
    EXPECT_EQ(findingOf(findings, "thanks-contrast-headline"), nullptr);
    // The full page check adds the thank-you findings to the page's own. The introduction passes
    // on the page's white, so only the thank-you finding appears.
    const std::vector<PageFinding> all = CheckPageFromFolder(TemplateFolders(folder.dir.appDir()), folder.settings);
    EXPECT_EQ(findingOf(all, "contrast-introduction"), nullptr);
    EXPECT_NE(findingOf(all, "thanks-contrast-text"), nullptr);
}

// Table-driven. Each row starts from a fresh folder, applies one change and looks only for its own
// code, severity and input.
TEST(ThanksCheck, saysWhatTheInputsGetWrong) {
    const struct {
        const char* what;
        std::function<void(TPageSettings&, const TempDir&)> change;
        const char* code;
        FindingSeverity severity;
        const char* input;
    } rows[] = {
        {"a download that is not there",
         [](TPageSettings& s, const TempDir& dir) { s.edtDownload = (dir.path() / "gone.pdf").string(); },
         "thanks-download", FindingSeverity::PageBroken, "Download"},
        {"a template without a download slot",
         [](TPageSettings& s, const TempDir& dir) {
             s.cbxTemplates = "NoDownload";
             // dir.write returns the path it wrote. The download exists, so the only thing wrong
             // is the template's missing slot.
             s.edtDownload = dir.write("report.pdf", "%PDF").string();
         },
         "thanks-download-missing", FindingSeverity::Warning, "Template"},
        {"a headline without words",
         [](TPageSettings& s, const TempDir&) { s.memThanksHeadline = "<img src=\"x.png\" alt=\"\">"; },
         "thanks-no-title", FindingSeverity::Warning, "ThanksHeadline"},
        {"an opt-in that is neither", [](TPageSettings& s, const TempDir&) { s.cbxThanksOptIn = "Triple"; },
         "thanks-opt-in", FindingSeverity::Warning, "ThanksOptIn"},
        {"a script for a link", [](TPageSettings& s, const TempDir&) { s.edtThanksLink = "javascript:back()"; },
         "thanks-link", FindingSeverity::Warning, "ThanksLink"},
    };
    for (const auto& row : rows) {
        ThanksFolder folder;
        // A white introduction reads on the thank-you page's black, so this row's settings carry
        // no contrast fault of their own.
        folder.settings.cbxIColor = 0x00FFFFFFu;
        row.change(folder.settings, folder.dir);
        const std::vector<PageFinding> findings = folder.check();
        const PageFinding* finding = findingOf(findings, row.code);
        // ASSERT ends the whole test at the first row whose finding is missing, and row.what names
        // that row.
        ASSERT_NE(finding, nullptr) << row.what;
        EXPECT_EQ(finding->severity, row.severity) << row.what;
        EXPECT_EQ(finding->input, row.input) << row.what;
    }
}

// Uses the bundled templates in place of the temporary ones. With an existing download, the
// bundled Minimal template must report neither a missing slot nor a missing file.
TEST(ThanksCheck, theBundledDownloadSlotsOfferTheDownload) {
    ThanksFolder folder;
    folder.settings.cbxTemplates = "Minimal";
    folder.settings.edtDownload = folder.dir.write("report.pdf", "%PDF").string();
    const std::vector<PageFinding> findings = CheckThanksFromFolder(
        TemplateFolders(std::filesystem::path(OPTILOOM_TEMPLATES_DIR).parent_path()), folder.settings);
    EXPECT_EQ(findingOf(findings, "thanks-download-missing"), nullptr);
    EXPECT_EQ(findingOf(findings, "thanks-download"), nullptr);
}

TEST(ThanksCheck, noneWithoutAThanksPageAndANoteForTheClipboard) {
    ThanksFolder folder;
    // Without a thank-you page, the check has nothing to say at all.
    folder.settings.chkThanks = false;
    EXPECT_TRUE(folder.check().empty());
    folder.settings.chkThanks = true;
    // Both radio flags are set, so only clipboard mode is on. The check then gives exactly one
    // note, placed at the wizard's last step.
    folder.settings.rbtSaveWeb = false;
    folder.settings.rbtClipboard = true;
    const std::vector<PageFinding> findings = folder.check();
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings.front().code, "thanks-clipboard");
    EXPECT_EQ(findings.front().severity, FindingSeverity::Note);
    EXPECT_EQ(findings.front().step, WizardStep::LastPage);
}

} // namespace
} // namespace optiloom

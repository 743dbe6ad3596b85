// The page check on the bundled templates with inputs a user might choose, and its own parts: contrast and fonts.
#include "pagecheck/color_contrast.h"
#include "pagecheck/page_check.h"
#include "pagecheck/visitor_fonts.h"
#include "settings/colors.h"
#include "settings/settings_fields.h"
#include "support/case_name.h"
#include "support/head_snippets.h"
#include "support/temp_dir.h"
#include "utils/conversions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace optiloom {
namespace {

namespace fs = std::filesystem;

TColor colour(std::string_view name) {
    for (const ColorEntry& entry : kColorEntries) {
        if (entry.name == name) {
            return entry.value;
        }
    }
    ADD_FAILURE() << "no colour " << name;
    return 0;
}

TEST(ColorContrast, ratiosAndThresholdsAsTheAuditsMeasureThem) {
    const Rgb black{0, 0, 0};
    const Rgb white{255, 255, 255};
    // The expected ratios follow relative luminance compared as (lighter + 0.05) / (darker +
    // 0.05). Black on white gives (1 + 0.05) / (0 + 0.05) = 21, the largest ratio there is, and
    // any colour on itself gives 1.
    EXPECT_NEAR(ContrastRatio(black, white), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(white, white), 1.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(Rgb{255, 255, 0}, white), 1.07, 0.005);
    // Grey 0x76 on white lands just above the 4.5:1 minimum for normal text and 0x77 just below
    // it. One step of grey therefore decides pass or fail.
    EXPECT_NEAR(ContrastRatio(Rgb{0x76, 0x76, 0x76}, white), 4.54, 0.005);
    EXPECT_NEAR(ContrastRatio(Rgb{0x77, 0x77, 0x77}, white), 4.48, 0.005);
    // The rows test the large-text cut-offs from both sides: 24 px plain is large and 23 px is
    // not, 19 px bold is large and 18 px is not. 72 px and 8 px check the far ends. Large text
    // needs 3:1 and all other text 4.5:1.
    const struct {
        double px;
        bool bold;
        bool large;
    } sizes[] = {{24, false, true}, {23, false, false}, {19, true, true},
                 {18, true, false}, {72, false, true},  {8, true, false}};
    for (const auto& row : sizes) {
        EXPECT_EQ(IsLargeText(row.px, row.bold), row.large) << row.px << (row.bold ? " bold" : "");
        EXPECT_EQ(RequiredContrast(row.px, row.bold), row.large ? 3.0 : 4.5);
    }
    // The audits pass only a contrast above the minimum.
    EXPECT_FALSE(ContrastPasses(4.5, 4.5));
    EXPECT_TRUE(ContrastPasses(4.51, 4.5));
    // Black and white are expected to lie 100 apart, within a hundredth.
    EXPECT_NEAR(DeltaE(black, white), 100.0, 0.01);
    // The page shows what the generator writes: a system colour's top byte dropped.
    EXPECT_EQ(RgbOfColor(colour("clWindow")), (Rgb{5, 0, 0}));
}

// Matching ignores case: "arial" on Android gives Roboto. An empty expected name means the system
// lacks that family. Generic families such as sans-serif resolve to each system's own default.
TEST(VisitorFonts, whatEachSystemShows) {
    const struct {
        const char* family;
        VisitorSystem system;
        const char* shown;
    } rows[] = {
        {"Arial", VisitorSystem::Windows, "Arial"},
        {"arial", VisitorSystem::Android, "Roboto"},
        {"Georgia", VisitorSystem::Android, "Noto Serif"},
        {"Tahoma", VisitorSystem::Ios, ""},
        {"Calibri", VisitorSystem::MacOs, ""},
        {"DejaVu Sans", VisitorSystem::Windows, ""},
        {"Liberation Serif", VisitorSystem::MacOs, ""},
        {"Helvetica", VisitorSystem::Windows, ""},
        {"sans-serif", VisitorSystem::Android, "Roboto"},
        {"sans-serif", VisitorSystem::MacOs, "Helvetica"},
        {"Segoe UI", VisitorSystem::Windows, "Segoe UI"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ShownFont(row.family, row.system), row.shown)
            << row.family << " on " << VisitorSystemName(row.system);
    }
    // Splitting trims spaces around each name and strips single or double quotes, but keeps spaces
    // inside a name, as in "Helvetica Neue".
    EXPECT_EQ(SplitFontFamilies(" 'My Font', Arial,\"Helvetica Neue\" , sans-serif"),
              (std::vector<std::string>{"My Font", "Arial", "Helvetica Neue", "sans-serif"}));
}

// A sign-up form in the shape Mailchimp's embed code has, which the form check finds nothing serious in.
constexpr const char* kGoodForm =
    "<form action=\"https://example.us21.list-manage.com/subscribe/post?u=0123&amp;id=abcd\" method=\"post\">\r\n"
    "<label for=\"optin-email\">Your e-mail address</label>\r\n"
    "<input type=\"email\" id=\"optin-email\" name=\"EMAIL\" required>\r\n"
    "<button type=\"submit\">Send me the guide</button>\r\n</form>";

// What a careful user fills in: every finding then is a note.
TPageSettings goodSettings(std::string_view templateName) {
    // Only the text inputs are filled in. Colours, sizes and fonts keep the defaults of
    // TPageSettings, and every input case changes just one of these. The later messages show the
    // defaults as a 34 px headline and a 13 px introduction.
    TPageSettings settings;
    settings.cbxTemplates = std::string(templateName);
    settings.edtTitle = "The 7-Day Cash Flow Reset";
    settings.memMetatags = "<meta name=\"description\" content=\"A free seven-day plan for small businesses.\">";
    settings.memHeadline = "How Small Businesses Free Up Money Fast";
    settings.memIntroduction = "Seven short lessons, one a day.";
    settings.memBullet1 = "The three invoices to send today";
    // The form has a labelled, required email field and a submit button. That is why the careful
    // page yields no form finding above a note.
    settings.memAutoresponder = kGoodForm;
    return settings;
}

// The comparison collects warnings and anything worse. This relies on more serious severities
// having lower values, which the sort check and the front() check in later tests also expect.
// Notes drop out, so cases assert only what matters.
std::set<std::string> serious(const std::vector<PageFinding>& findings) {
    std::set<std::string> codes;
    for (const PageFinding& finding : findings) {
        if (finding.severity <= FindingSeverity::Warning) {
            codes.insert(finding.code);
        }
    }
    return codes;
}

// Returns the first finding with the code, or nullptr. The pointer points into the given vector,
// so it is only usable while that vector lives unchanged.
const PageFinding* findingOf(const std::vector<PageFinding>& findings, std::string_view code) {
    const auto found =
        std::find_if(findings.begin(), findings.end(), [&](const PageFinding& f) { return f.code == code; });
    return found == findings.end() ? nullptr : &*found;
}

// Every row of kInputCases is run against each of these five template names.
const std::vector<std::string> kBundled = {"Course", "Free Report", "Minimal", "Newsletter", "Webinar"};

// A picture the page can show, and a file that is no picture, from the tests' fixtures.
const std::string kPictureFile = std::string(OPTILOOM_TEST_DATA_DIR) + "/jpeg_valid_red_8x8.jpg";
// Both paths come from the build's test-data directory. The second file has a .jpg name but is not
// a JPEG, which is what produces the picture-unreadable cases.
const std::string kNoPictureFile = std::string(OPTILOOM_TEST_DATA_DIR) + "/jpeg_not_a_jpeg.jpg";

// Sets a picture, a non-blank description and an absolute page address. A card built from the
// picture then has an address, so cases start from no serious finding and change one field.
void withPicture(TPageSettings& s) {
    s.edtPicture = kPictureFile;
    s.edtPictureAlt = "The plan's cover";
    s.edtPageAddress = "https://example.com/offer/squeeze.htm";
}

// TemplateFolders takes the folder above the templates directory. The test with its own templates
// likewise writes "Templates/Plain.tem" and passes the root.
TemplateFolders bundledTemplates() {
    return TemplateFolders(fs::path(OPTILOOM_TEMPLATES_DIR).parent_path());
}

// Each case starts from goodSettings, applies change, and must yield exactly the codes in
// expected. An extra or a missing warning both fail.
struct InputCase {
    const char* what;
    std::function<void(TPageSettings&)> change;
    std::set<std::string> expected; // the warnings and worse, exactly
};

// Inputs a user might choose, and what the check must say of them on every bundled template.
const InputCase kInputCases[] = {
    {"a careful page", [](TPageSettings&) {}, {}},
    {"clYellow headline", [](TPageSettings& s) { s.cbxHColor = colour("clYellow"); }, {"contrast-headline"}},
    {"clCream introduction", [](TPageSettings& s) { s.cbxIColor = colour("clCream"); }, {"contrast-introduction"}},
    {"clWhite bullets", [](TPageSettings& s) { s.cbxBColor = colour("clWhite"); }, {"contrast-bullets"}},
    {"clGray intro of 13 px", [](TPageSettings& s) { s.cbxIColor = colour("clGray"); }, {"contrast-introduction"}},
    {"clGray intro of 24 px is large",
     [](TPageSettings& s) {
         // clGray reaches 3.94:1 on the white background, as the introduction message below shows.
         // At 24 px the introduction is large text needing 3:1, so 3.94 passes.
         s.cbxIColor = colour("clGray");
         s.cbxISize = 24;
     },
     {}},
    {"clGray headline of 23 px",
     [](TPageSettings& s) {
         // 23 px is not large, so the headline needs 4.5:1, and 3.94 falls short.
         s.cbxHColor = colour("clGray");
         s.cbxHSize = 23;
     },
     {"contrast-headline"}},
    {"clGray headline of 19 px bold is large",
     [](TPageSettings& s) {
         // Bold lowers the large-text cut-off: 19 px bold needs only 3:1, which 3.94 clears.
         s.cbxHColor = colour("clGray");
         s.cbxHSize = 19;
         s.chkHBold = true;
     },
     {}},
    {"clGray headline of 18 px bold",
     [](TPageSettings& s) {
         // At 18 px bold the text is not large again, so 4.5:1 applies and the headline fails.
         s.cbxHColor = colour("clGray");
         s.cbxHSize = 18;
         s.chkHBold = true;
     },
     {"contrast-headline"}},
    // The thank-you page's headline takes the same colour, and has words.
    {"an empty headline in clWhite has nothing to read on the page",
     [](TPageSettings& s) {
         // Spaces and a line break count as no headline. The white headline stays on the thank-you
         // page, where it has words and is checked.
         s.cbxHColor = colour("clWhite");
         s.memHeadline = " \r\n";
     },
     {"thanks-contrast-headline"}},
    {"an empty headline in clWhite without a thank-you page has nothing to read",
     [](TPageSettings& s) {
         s.cbxHColor = colour("clWhite");
         s.memHeadline = " \r\n";
         // Without the thank-you page, no white headline text is left anywhere to read.
         s.chkThanks = false;
     },
     {}},
    {"no bullets in clWhite",
     [](TPageSettings& s) {
         s.cbxBColor = colour("clWhite");
         // With the only bullet cleared there is no bullet text, so its white colour is not
         // checked.
         s.memBullet1.clear();
     },
     {}},
    {"clWindow is near black on the page", [](TPageSettings& s) { s.cbxHColor = colour("clWindow"); }, {}},
    {"a Linux font", [](TPageSettings& s) { s.cbxBFont = "DejaVu Sans"; }, {"font-bullets"}},
    {"no title", [](TPageSettings& s) { s.edtTitle = "  "; }, {"no-title"}},
    {"a 61-character title is a note", [](TPageSettings& s) { s.edtTitle = std::string(61, 'x'); }, {}},
    {"a word in the meta tags",
     [](TPageSettings& s) { s.memMetatags = "Buy now\r\n" + s.memMetatags; },
     {"head-ended", "no-description"}},
    {"a word after the description", [](TPageSettings& s) { s.memMetatags += "\r\nBuy now"; }, {"head-ended"}},
    {"no description", [](TPageSettings& s) { s.memMetatags.clear(); }, {"no-description"}},
    {"an empty description",
     [](TPageSettings& s) { s.memMetatags = "<meta name=\"description\" content=\" \">"; },
     {"no-description"}},
    {"tracking codes in the head",
     [](TPageSettings& s) { s.memMetatags += test::kMetaPixel + std::string(test::kGoogleTag); },
     {}},
    {"no form", [](TPageSettings& s) { s.memAutoresponder.clear(); }, {"no-form"}},
    {"an unclosed form",
     [](TPageSettings& s) {
         // The form tag is never closed. The code counts as a broken form, not as no form.
         s.memAutoresponder = "<form action=\"https://x.example/s\" method=post><input type=email aria-label=E>";
     },
     {"form"}},
    {"a plain http script",
     [](TPageSettings& s) { s.memAutoresponder += "<script src=\"http://forms.example.com/f.js\"></script>"; },
     {"plain-http"}},
    {"a file name with a space", [](TPageSettings& s) { s.edtFilename = "free report.htm"; }, {"file-name"}},
    {"a file name with capitals is a note", [](TPageSettings& s) { s.edtFilename = "Report.htm"; }, {}},
    {"a large page for the clipboard",
     [](TPageSettings& s) {
         s.rbtClipboard = true;
         s.rbtSaveWeb = false;
         // Both radio choices are set so that only the clipboard output is chosen. The
         // 70000-character comment then makes the clipboard-size finding fire, while the same code
         // saved as a file gives nothing serious.
         s.memAutoresponder += "<!--" + std::string(70000, 'x') + "-->";
     },
     {"clipboard-size"}},
    {"a large page as a file",
     [](TPageSettings& s) { s.memAutoresponder += "<!--" + std::string(70000, 'x') + "-->"; },
     {}},
    {"a page heavier than a phone's budget",
     [](TPageSettings& s) { s.memAutoresponder += "<!--" + std::string(600 * 1024, 'x') + "-->"; },
     {"page-weight"}},
    {"a described picture with the page's address", withPicture, {}},
    {"a picture, its card and icon in the clipboard",
     [](TPageSettings& s) {
         // The icon uses the same readable fixture. With the clipboard as output, the picture,
         // card and icon raise no warning.
         withPicture(s);
         s.edtIcon = kPictureFile;
         s.rbtClipboard = true;
         s.rbtSaveWeb = false;
     },
     {}},
    {"a picture without a description",
     [](TPageSettings& s) {
         withPicture(s);
         // A blank description counts as missing.
         s.edtPictureAlt = " ";
     },
     {"picture-alt"}},
    {"a decorative picture needs none",
     [](TPageSettings& s) {
         withPicture(s);
         s.edtPictureAlt.clear();
         // Marking the picture decorative lifts the need for a description.
         s.chkPictureDecorative = true;
     },
     {}},
    // Only the card picture's own address is missing: a note, as a picture alone is chosen for the page.
    {"a picture without the page's address",
     [](TPageSettings& s) {
         withPicture(s);
         s.edtPageAddress.clear();
     },
     {}},
    {"a card picture without the page's address",
     [](TPageSettings& s) { s.edtCardPicture = kPictureFile; },
     {"card-address"}},
    {"a page address that is not absolute",
     [](TPageSettings& s) {
         withPicture(s);
         // Without a scheme the address is not absolute, which a card needs.
         s.edtPageAddress = "example.com/offer";
     },
     {"card-address"}},
    {"an icon that is no picture", [](TPageSettings& s) { s.edtIcon = kNoPictureFile; }, {"picture-unreadable"}},
    {"a picture typed into the introduction",
     [](TPageSettings& s) { s.memIntroduction += "<img src=\"images/cover.jpg\" alt=\"The cover\">"; },
     {"not-published"}},
    {"a picture without alt in a bullet",
     [](TPageSettings& s) { s.memBullet1 += " <img src=\"https://cdn.example.com/tick.png\">"; },
     {"img-no-alt"}},
    {"a link to a file beside the page is a note",
     [](TPageSettings& s) { s.memBullet1 += " <a href=\"terms.htm#refunds\">Terms</a>"; },
     {}},
    {"an icon typed into the meta tags",
     [](TPageSettings& s) { s.memMetatags += "\r\n<link rel=\"icon\" href=\"./favicon.ico\">"; },
     {"not-published"}},
};

TEST(PageCheck, bundledTemplatesWithInputsAUserMightChoose) {
    for (const std::string& name : kBundled) {
        for (const InputCase& row : kInputCases) {
            TPageSettings settings = goodSettings(name);
            row.change(settings);
            // Every run gets a fresh settings object from goodSettings, so no case sees another's
            // change.
            const std::vector<PageFinding> findings = CheckPageFromFolder(bundledTemplates(), settings);
            EXPECT_EQ(serious(findings), row.expected) << name << ": " << row.what;
            // Findings come ordered by severity with the most serious first. Ties may be in any
            // order.
            EXPECT_TRUE(std::is_sorted(findings.begin(), findings.end(),
                                       [](const auto& a, const auto& b) { return a.severity < b.severity; }));
            // Every bundled template declares its backgrounds, so the note on a missing
            // declaration must never show.
            EXPECT_EQ(findingOf(findings, "no-backgrounds"), nullptr) << name;
            // The page-size note is always present, even on a careful page.
            EXPECT_NE(findingOf(findings, "page-size"), nullptr) << name;
        }
    }
}

TEST(PageCheck, contrastFindingsSaySeverityWhatToChangeAndWhere) {
    TPageSettings settings = goodSettings("Minimal");
    settings.cbxHColor = colour("clYellow");
    settings.cbxIColor = colour("clGray");
    settings.cbxBColor = colour("clWindow");
    const std::vector<PageFinding> findings = CheckPageFromFolder(bundledTemplates(), settings);
    const PageFinding* headline = findingOf(findings, "contrast-headline");
    ASSERT_NE(headline, nullptr);
    // The yellow headline is PageBroken while the grey introduction is only a Warning.
    EXPECT_EQ(headline->severity, FindingSeverity::PageBroken);
    // A worked case: clYellow on #FFFFFF measures 1.07:1. A 34 px headline is large and needs 3:1,
    // and the message names the nearest listed colour that passes.
    EXPECT_EQ(headline->message, "The headline's colour clYellow (#FFFF00) has a contrast of 1.07:1 on the template's "
                                 "background #FFFFFF; 34 px text needs 3:1. The nearest colour that passes is clOlive "
                                 "(#808000).");
    EXPECT_EQ(headline->step, WizardStep::Step2);
    EXPECT_EQ(headline->input, "HColor");
    const PageFinding* intro = findingOf(findings, "contrast-introduction");
    ASSERT_NE(intro, nullptr);
    // The 13 px introduction needs 4.5:1, and grey's 3.94:1 fails it.
    EXPECT_EQ(intro->severity, FindingSeverity::Warning);
    EXPECT_NE(intro->message.find("3.94:1"), std::string::npos) << intro->message;
    EXPECT_NE(intro->message.find("13 px text needs 4.5:1"), std::string::npos) << intro->message;
    // The headline's PageBroken finding sorts ahead of every other finding.
    EXPECT_EQ(findings.front().code, "contrast-headline");
    const PageFinding* system = findingOf(findings, "system-colour-bullets");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->severity, FindingSeverity::Note);
    // clWindow passes contrast, yet it gets a note giving the colour the page actually shows,
    // #050000.
    EXPECT_NE(system->message.find("#050000"), std::string::npos);
    EXPECT_EQ(system->step, WizardStep::Step3);
}

// A brand colour is named as the user chose it, never as the list entry whose value reads like no selection.
TEST(PageCheck, aCustomColourIsNamedByItsHexText) {
    TPageSettings settings = goodSettings("Minimal");
    // The colour comes from hex text, not from the colour list.
    settings.cbxHColor = HtmlToColor("#FFEE00");
    const std::vector<PageFinding> findings = CheckPageFromFolder(bundledTemplates(), settings);
    const PageFinding* headline = findingOf(findings, "contrast-headline");
    ASSERT_NE(headline, nullptr);
    EXPECT_TRUE(headline->message.starts_with("The headline's colour #FFEE00 has a contrast of")) << headline->message;
    // The custom value must not be reported under any list entry's name.
    EXPECT_EQ(headline->message.find("clScrollBar"), std::string::npos);
}

TEST(PageCheck, fontHeadFormAndFileFindingsNameTheirFixes) {
    TPageSettings settings = goodSettings("Webinar");
    settings.cbxHFont = "DejaVu Sans";
    settings.memMetatags = "<meta name=\"keywords\" content=\"cash\">\r\n<p>Hello</p>";
    settings.edtTitle = std::string(70, 'T');
    // The file name has single and double spaces and a capitalised extension.
    settings.edtFilename = "My Free  Report.HTM";
    // The form has no action, which makes it FormBroken.
    settings.memAutoresponder = "<form method=post><input type=email aria-label=E></form>";
    const std::vector<PageFinding> findings = CheckPageFromFolder(bundledTemplates(), settings);

    const PageFinding* font = findingOf(findings, "font-headline");
    ASSERT_NE(font, nullptr);
    // Only the text before " instead." is compared. The font has no match on any of the four
    // systems, so the fallbacks are named per system.
    EXPECT_EQ(font->message.substr(0, font->message.find(" instead.")),
              "The headline's font \"DejaVu Sans\" is not on Windows, macOS, Android or iOS: visitors there see "
              "Arial on Windows, macOS and iOS and Roboto on Android");
    EXPECT_EQ(font->input, "HFont");
    const PageFinding* head = findingOf(findings, "head-ended");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->message.substr(0, head->message.find(',')), "Line 2 of the meta tags holds the <p> tag");
    EXPECT_EQ(head->input, "Metatags");
    const PageFinding* title = findingOf(findings, "long-title");
    ASSERT_NE(title, nullptr);
    EXPECT_NE(title->message.find("70 characters"), std::string::npos);
    const PageFinding* form = findingOf(findings, "form");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->severity, FindingSeverity::FormBroken);
    EXPECT_EQ(form->step, WizardStep::Step4);
    EXPECT_EQ(form->input, "Autoresponder");
    const PageFinding* name = findingOf(findings, "file-name");
    ASSERT_NE(name, nullptr);
    // Each space becomes %20, the double space giving %20%20, which is the address a browser would
    // show.
    EXPECT_NE(name->message.find("My%20Free%20%20Report.HTM"), std::string::npos) << name->message;
    // The suggested name is lower case, with each run of spaces turned into a single hyphen.
    EXPECT_NE(name->message.find("Try \"my-free-report.htm\""), std::string::npos) << name->message;
    EXPECT_EQ(name->step, WizardStep::LastPage);
}

TEST(PageCheck, hostsTheTemplateAndTheFormLoadFrom) {
    TPageSettings settings = goodSettings("Minimal");
    // There are four loads here. A protocol-relative stylesheet and an https script each count
    // their host. The background address drops its :8080 port. "/local.png" names no host and is
    // not counted.
    settings.memAutoresponder +=
        "<link rel=\"stylesheet\" href=\"//cdn-images.mailchimp.com/embedcode/classic.css\">"
        "<script src=\"https://s3.amazonaws.com/downloads.mailchimp.com/js/mc-validate.js\"></script>"
        "<div style=\"background: url('https://img.example.com:8080/a.png')\"></div><img src=\"/local.png\" alt=\"\">";
    const std::vector<PageFinding> findings = CheckPageFromFolder(bundledTemplates(), settings);
    const PageFinding* size = findingOf(findings, "page-size");
    ASSERT_NE(size, nullptr);
    // The three hosts are expected in the order this code names them.
    EXPECT_NE(size->message.find("loads from 3 hosts: cdn-images.mailchimp.com, s3.amazonaws.com, img.example.com."),
              std::string::npos)
        << size->message;
    EXPECT_EQ(size->input, "Autoresponder");
}

TEST(PageCheck, aTemplateWithoutADeclarationGetsOneNoteAndNoContrastFindings) {
    test::TempDir dir;
    // This template has no background declaration at all, so contrast cannot be judged.
    dir.write("Templates/Plain.tem",
              "<html><head><title>%%TITLE%%</title>%%METATAGS%%</head><body>"
              "<h1 style=\"color: %%HCOLOR%%\">%%HEADLINE%%</h1>%%AUTORESPONDER%%</body></html>");
    // This template carries a backgrounds meta tag, yet the check still reports no-backgrounds for
    // it. Either way the yellow headline gets no contrast finding.
    dir.write("Templates/Broken.tem", "<head><meta name=\"optiloom:backgrounds\" content=\"headline: white\">"
                                      "<title>%%TITLE%%</title></head><h1>%%HEADLINE%%</h1>");
    for (const char* name : {"Plain", "Broken"}) {
        TPageSettings settings = goodSettings(name);
        settings.cbxHColor = colour("clYellow");
        const std::vector<PageFinding> findings = CheckPageFromFolder(TemplateFolders(dir.path()), settings);
        EXPECT_EQ(findingOf(findings, "contrast-headline"), nullptr) << name;
        const auto notes = std::count_if(findings.begin(), findings.end(),
                                         [](const PageFinding& f) { return f.code == "no-backgrounds"; });
        EXPECT_EQ(notes, 1) << name;
    }
    // A template name with no file gives exactly one finding, no-page, and nothing else.
    TPageSettings missing = goodSettings("Nope");
    const std::vector<PageFinding> none = CheckPageFromFolder(TemplateFolders(dir.path()), missing);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none.front().code, "no-page");
    EXPECT_EQ(none.front().severity, FindingSeverity::PageBroken);
}

// The page check takes the findings Step 4's check already made on the same code instead of checking it again.
TEST(PageCheck, takesTheFormFindingsGivenForItsCode_andChecksOtherCodeItself) {
    TPageSettings settings = goodSettings("Minimal");
    settings.memAutoresponder = "<form method=post><input type=email aria-label=E></form>";
    const std::vector<FormFinding> given = {
        {FindingSeverity::FormBroken, FormFindingKind::NoSubmit, "only the findings handed in say this"}};

    const std::vector<PageFinding> taken =
        CheckPageFromFolder(bundledTemplates(), settings, {settings.memAutoresponder, given});
    const PageFinding* form = findingOf(taken, "form");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->message, "The form code: only the findings handed in say this");

    // Findings on other code (an older edit) are not taken: the check runs on the code as it stands.
    const std::vector<PageFinding> stale =
        CheckPageFromFolder(bundledTemplates(), settings, {settings.memAutoresponder + " ", given});
    const PageFinding* checked = findingOf(stale, "form");
    ASSERT_NE(checked, nullptr);
    EXPECT_EQ(checked->message, findingOf(CheckPageFromFolder(bundledTemplates(), settings), "form")->message);
    EXPECT_EQ(checked->message.find("only the findings handed in"), std::string::npos);
}

// For any code, the page check given the form check's own findings says exactly what it says running the check.
TEST(PageCheck, givenTheFormChecksFindings_findsTheSameAsCheckingTheCode) {
    const char* const codes[] = {
        kGoodForm,
        "",
        "<form method=post><input type=email aria-label=E></form>",
        "<form action=\"http://x.example/s\"><input name=email></form><!--",
        "<script src=\"https://forms.example.com/f.js\"></script>",
        "<div style=\"background:URL(//cdn.example/x.png)\"></div>",
    };
    for (const char* code : codes) {
        TPageSettings settings = goodSettings("Course");
        settings.memAutoresponder = code;
        // For each code, one run checks the form itself and one is handed CheckFormCode's
        // findings. Both must list the same findings in the same order with equal code, message
        // and severity.
        const std::vector<PageFinding> checked = CheckPageFromFolder(bundledTemplates(), settings);
        const std::vector<PageFinding> taken =
            CheckPageFromFolder(bundledTemplates(), settings, {code, CheckFormCode(code)});
        ASSERT_EQ(taken.size(), checked.size()) << code;
        for (size_t i = 0; i < taken.size(); ++i) {
            EXPECT_EQ(taken[i].code, checked[i].code) << code;
            EXPECT_EQ(taken[i].message, checked[i].message) << code;
            EXPECT_EQ(taken[i].severity, checked[i].severity) << code;
        }
    }
}

// A finding names the step and the input that mend it, never a control of the window: the input is a settings key
// (or one of the two choices without one), and only a finding with an input has a step.
TEST(PageCheck, findingsNameAStepAndASettingsInput) {
    for (const InputCase& row : kInputCases) {
        TPageSettings settings = goodSettings("Course");
        row.change(settings);
        for (const PageFinding& finding : CheckPageFromFolder(bundledTemplates(), settings)) {
            SCOPED_TRACE(std::string(row.what) + ": " + finding.code);
            // A finding without an input points to no step.
            if (finding.input.empty()) {
                EXPECT_EQ(finding.step, WizardStep::None);
                continue;
            }
            EXPECT_NE(finding.step, WizardStep::None);
            // An input must be one of the two fixed names, for the template and the output choice,
            // or a key that FindSettingsField knows.
            EXPECT_TRUE(finding.input == kTemplateInput || finding.input == kOutputInput ||
                        FindSettingsField(finding.input) != nullptr);
        }
    }
}

struct LoadRow {
    const char* what;
    const char* code; // added to a good form
    const char* host;
};

class BothChecksHosts : public ::testing::TestWithParam<LoadRow> {};

// The form check's note on other sites and the page check's page-size note read hosts the one same way.
TEST_P(BothChecksHosts, nameTheSameHost) {
    const LoadRow& row = GetParam();
    // The row's code is appended after the good form, whose action host appears in neither
    // expectation.
    const std::string code = std::string(kGoodForm) + row.code;
    std::string formNote;
    for (const FormFinding& finding : CheckFormCode(code)) {
        if (finding.kind == FormFindingKind::ThirdPartyHosts) {
            formNote = finding.message;
        }
    }
    // The form check's note on other sites must end its host list with this host followed by a
    // full stop.
    EXPECT_NE(formNote.find(std::string(": ") + row.host + "."), std::string::npos) << formNote;
    TPageSettings settings = goodSettings("Minimal");
    settings.memAutoresponder = code;
    const std::vector<PageFinding> findings = CheckPageFromFolder(bundledTemplates(), settings);
    const PageFinding* size = findingOf(findings, "page-size");
    ASSERT_NE(size, nullptr);
    // "1 host" means the good form's action address is not counted as something the page loads.
    // Only the added code's host is.
    EXPECT_NE(size->message.find(std::string("1 host: ") + row.host + "."), std::string::npos) << size->message;
}

// The rows cover the parsing edge cases: url( and @import in capitals, IPv6 kept in brackets with
// any port dropped, a user part stripped, backslashes read as slashes, and a port removed.
INSTANTIATE_TEST_SUITE_P(
    Addresses, BothChecksHosts,
    ::testing::Values(
        LoadRow{"URL in capitals", "<div style=\"background:URL(//cdn.example/x.png)\"></div>", "cdn.example"},
        LoadRow{"import in capitals", "<style>@IMPORT 'https://fonts.example/css';</style>", "fonts.example"},
        LoadRow{"IPv6", "<img src=\"https://[2001:db8::1]/s.png\" alt=\"\">", "[2001:db8::1]"},
        LoadRow{"IPv6 with a port", "<img src=\"https://[2001:db8::1]:8080/s.png\" alt=\"\">", "[2001:db8::1]"},
        LoadRow{"a user", "<img src=\"https://user@img.example/a.png\" alt=\"\">", "img.example"},
        LoadRow{"backslashes", "<img src=\"\\\\img.example\\a.png\" alt=\"\">", "img.example"},
        LoadRow{"a port", "<script src=\"https://js.example:8443/a.js\"></script>", "js.example"}),
    test::CaseName<LoadRow>);

TEST(PageFilesCheck, picturesFindingsSayWhyAndLeadToStep5) {
    TPageSettings settings = goodSettings("Free Report");
    withPicture(settings);
    settings.edtPictureAlt.clear();
    // Without a scheme this page address is not absolute. That gives card-address, with the typed
    // text quoted in the message.
    settings.edtPageAddress = "offer/squeeze.htm";
    settings.edtIcon = kNoPictureFile;
    std::vector<PageFinding> findings = CheckPageFromFolder(bundledTemplates(), settings);
    const PageFinding* unreadable = findingOf(findings, "picture-unreadable");
    ASSERT_NE(unreadable, nullptr);
    // An unreadable icon is PageBroken. The test's message says Finish stops at it.
    EXPECT_EQ(unreadable->severity, FindingSeverity::PageBroken) << "Finish stops at it";
    EXPECT_EQ(unreadable->step, WizardStep::Step5);
    EXPECT_EQ(unreadable->input, "Icon");
    EXPECT_NE(unreadable->message.find(kNoPictureFile), std::string::npos) << unreadable->message;
    const PageFinding* address = findingOf(findings, "card-address");
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->step, WizardStep::Step5);
    EXPECT_EQ(address->input, "PageAddress");
    EXPECT_NE(address->message.find("\"offer/squeeze.htm\""), std::string::npos) << address->message;

    // With every picture readable the page is made with them, and the missing description is found.
    settings.edtIcon = kPictureFile;
    findings = CheckPageFromFolder(bundledTemplates(), settings);
    EXPECT_EQ(findingOf(findings, "picture-unreadable"), nullptr);
    const PageFinding* alt = findingOf(findings, "picture-alt");
    ASSERT_NE(alt, nullptr);
    EXPECT_EQ(alt->severity, FindingSeverity::Warning);
    EXPECT_EQ(alt->step, WizardStep::Step5);
    EXPECT_EQ(alt->input, "PictureAlt");
}

TEST(PageFilesCheck, theWeightCountsWhatThePageLoadsOfItsFilesAndNotTheShareCard) {
    const std::string page = "<html><head><title>Plan</title><link rel=\"icon\" href=\"squeeze-files/icon-1.png\">"
                             "<link rel=\"apple-touch-icon\" href=\"squeeze-files/touch-1.png\">"
                             "<meta property=\"og:image\" content=\"https://example.com/squeeze-files/card-1.jpg\">"
                             "</head><body><img src=\"squeeze-files/cover-1.webp\" width=\"320\" height=\"420\" "
                             "alt=\"The cover\"></body></html>";
    TPageSettings settings = goodSettings("Minimal");
    withPicture(settings);
    // The cover and the icon load with the page; the card only when the link is shared, the home-screen icon only
    // when the page is put on a phone's home screen.
    PageSet set("squeeze.htm", page);
    // The loaded files are the page, the 450 KB cover and the 100 KB icon, above the 500 KB
    // budget. The 2 MB card and the 300 KB home-screen icon are left out.
    set.addFile("cover-1.webp", std::string(450 * 1024, 'c'));
    set.addFile("card-1.jpg", std::string(2 * 1024 * 1024, 'j'));
    set.addFile("touch-1.png", std::string(300 * 1024, 't'));
    // light is taken before the icon is added, and the later check on it finds no page-weight. Its
    // loaded files come to the page plus 450 KB, under the budget.
    PageSet light = set;
    set.addFile("icon-1.png", std::string(100 * 1024, 'i'));

    std::vector<PageFinding> findings = CheckPageSet(set, settings);
    const PageFinding* weight = findingOf(findings, "page-weight");
    ASSERT_NE(weight, nullptr);
    EXPECT_EQ(weight->severity, FindingSeverity::Warning);
    EXPECT_EQ(weight->step, WizardStep::Step5);
    EXPECT_EQ(weight->input, "Picture");
    // Worked total: the page's bytes plus 450 + 100 = 550 KB. The icon counts in the total but is
    // not named in the parenthesis, which gives only the page file and the picture.
    EXPECT_NE(weight->message.find("weigh " + KilobytesText(page.size() + 550 * 1024) + " (the page file " +
                                   KilobytesText(page.size()) + ", its picture 450.0 KB)"),
              std::string::npos)
        << weight->message;
    EXPECT_NE(weight->message.find("under 500.0 KB"), std::string::npos) << weight->message;

    // An icon link to a file the set does not have is not counted either; nor is a picture typed with its address.
    settings.memIntroduction = "<img src=\"squeeze-files/cover-1.webp\" alt=\"Again\">";
    findings = CheckPageSet(light, settings);
    EXPECT_EQ(findingOf(findings, "page-weight"), nullptr);
    EXPECT_EQ(findingOf(findings, "not-published"), nullptr) << "the file is published with the page";
    EXPECT_EQ(findingOf(findings, "picture-alt"), nullptr);

    // Checked alone the page travels alone: the same picture typed into the introduction is not published.
    findings = CheckPage(page, settings);
    const PageFinding* typed = findingOf(findings, "not-published");
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->step, WizardStep::Step2);
    EXPECT_EQ(typed->input, "Introduction");
    EXPECT_NE(typed->message.find("The introduction loads \"squeeze-files/cover-1.webp\""), std::string::npos)
        << typed->message;
}

} // namespace
} // namespace optiloom

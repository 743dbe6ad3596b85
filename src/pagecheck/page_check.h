// The page check: what the web's own audits (contrast, fonts, head, form, file) would hold against a finished
// page, each finding with what to change and where, checked on the bytes Finish would write.
#pragma once

#include "compose/page_set.h"
#include "compose/template_catalogue.h"
#include "formcheck/form_check.h"
#include "html/finding_severity.h"
#include "settings/page_settings.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom {

// Where a finding is mended, numbered as the window shows the wizard: Step 1 to Step 6, then the last page.
enum class WizardStep { None, Step1, Step2, Step3, Step4, Step5, Step6, LastPage };

// The inputs a finding can lead to that have no settings key: the template choice (Step 1) and the choice between
// a web page and the clipboard (the last page).
inline constexpr std::string_view kTemplateInput = "Template";
inline constexpr std::string_view kOutputInput = "Output";

struct PageFinding {
    FindingSeverity severity = FindingSeverity::Note;
    // What was found, in a short name that stays the same for scripts: "contrast-headline", "no-title", ...
    std::string code;
    // What is wrong and what to change, in plain words.
    std::string message;
    // Where it is changed: the step, and the input there, named by its settings key ("HColor", "Metatags", ...,
    // see kSettingsFields) or kTemplateInput / kOutputInput; None and empty when nothing in the wizard changes it.
    WizardStep step = WizardStep::None;
    std::string input;
};

// Below this contrast a text is unreadable, and the page counts as broken.
inline constexpr double kUnreadableContrast = 2.0;
// Characters of a title that search results show; the rest is cut.
inline constexpr std::size_t kTitleShownChars = 60;
// Many site builders and blog editors keep pasted HTML in a database field of 64 KB and cut the rest.
inline constexpr std::size_t kClipboardPasteLimit = 65535;

// The findings on the page file's bytes that these settings made, the most severe first. The form code's findings
// are taken from form when form.code is the settings' code (memAutoresponder as it stands), so the code is
// checked once for Step 4 and the page check both; for any other code the form check runs here. Pure.
std::vector<PageFinding> CheckPage(std::string_view page, const TPageSettings& settings, const CheckedFormCode& form);

// The same, running the form code check itself. A page checked alone is taken to travel alone: the files its
// texts refer to beside it are not published with it.
std::vector<PageFinding> CheckPage(std::string_view page, const TPageSettings& settings);

// The same on a page set (the page and the files beside it, PageSetFromFolder), the files weighed with the page.
std::vector<PageFinding> CheckPageSet(const PageSet& set, const TPageSettings& settings);

// CheckPage on the page Finish would write, its pictures prepared (PageSetFromFolder; in clipboard mode inside the
// page as data: addresses), with the thank-you page's findings (CheckThanksFromFolder); one page-broken finding when
// no page comes out, one on step 5 for each picture that cannot be read (the page is then checked without its
// pictures). Throws FileError as PageFileFromFolder.
std::vector<PageFinding> CheckPageFromFolder(const TemplateFolders& templates, const TPageSettings& settings,
                                             const CheckedFormCode& form);
std::vector<PageFinding> CheckPageFromFolder(const TemplateFolders& templates, const TPageSettings& settings);

} // namespace optiloom

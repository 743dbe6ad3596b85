// The page check: what the web's own audits (contrast, fonts, head, form, file) would hold against a finished
// page, each finding with what to change and where, checked on the bytes Finish would write.
#pragma once

#include "compose/template_catalogue.h"
#include "formcheck/form_check.h"
#include "settings/page_settings.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom {

struct PageFinding {
    FindingSeverity severity = FindingSeverity::Note;
    // What was found, in a short name that stays the same for scripts: "contrast-headline", "no-title", ...
    std::string code;
    // What is wrong and what to change, in plain words.
    std::string message;
    // Where it is changed: the wizard's page (1 to 4 its steps, 5 the last page; 0 none) and the control.
    int step = 0;
    std::string control;
};

// "page broken", "form broken", "warning" or "note".
std::string_view SeverityName(FindingSeverity severity);

// Below this contrast a text is unreadable, and the page counts as broken.
inline constexpr double kUnreadableContrast = 2.0;
// Characters of a title that search results show; the rest is cut.
inline constexpr std::size_t kTitleShownChars = 60;
// Many site builders and blog editors keep pasted HTML in a database field of 64 KB and cut the rest.
inline constexpr std::size_t kClipboardPasteLimit = 65535;

// The findings on the page file's bytes that these settings made, the most severe first. Pure.
std::vector<PageFinding> CheckPage(std::string_view page, const TPageSettings& settings);

// CheckPage on the page Finish would write (PageFileFromFolder); one page-broken finding when no page comes out.
// Throws FileError as PageFileFromFolder.
std::vector<PageFinding> CheckPageFromFolder(const TemplateFolders& templates, const TPageSettings& settings);

} // namespace optiloom

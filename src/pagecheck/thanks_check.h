// The page check on the thank-you page Finish writes beside the page: its texts' contrast, its title, the download
// it offers and its "back to" link.
#pragma once

#include "compose/template_catalogue.h"
#include "pagecheck/page_check.h"
#include "settings/page_settings.h"

#include <string_view>
#include <vector>

namespace optiloom {

// The findings on a thank-you page's bytes that these settings made (codes starting "thanks-"), the most severe
// first: its headline's and text's contrast on the backgrounds it declares (the headline's and the introduction's
// colours and sizes), a missing or long title, a download the page does not link. Pure.
std::vector<PageFinding> CheckThanksPage(std::string_view thanksPage, const TPageSettings& settings);

// The thank-you page Finish would write for the settings, checked: none with Thanks off; in clipboard mode one
// note that the thank-you page needs save mode; a download that cannot be read (Finish would stop on it), a
// "back to" address that is no web address and an opt-in that is neither Double nor Single, then CheckThanksPage.
// Throws FileError when the template cannot be read.
// A contrast finding that says what one of pageFindings says already (the same colour on the same background) is
// left out.
std::vector<PageFinding> CheckThanksFromFolder(const TemplateFolders& templates, const TPageSettings& settings,
                                               const std::vector<PageFinding>& pageFindings = {});

} // namespace optiloom

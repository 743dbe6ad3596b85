// The thank-you page: the page for the moment the visitor's address is accepted (single opt-in) or confirmed
// (double opt-in), made from the page's template, from its thank-you layout (%%THANKS%% ... %%/THANKS%%) or, in a
// template without one, as a plain page in its colours and fonts.
#pragma once

#include "compose/download_file.h"
#include "compose/page_generator.h"
#include "settings/page_settings.h"
#include "utils/text_encoding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace optiloom {

// The thank-you page's own texts; they are replaced in the thank-you page only, after the form code's step.
inline constexpr std::string_view kThanksHeadlinePlaceholder = "%%THANKSHEADLINE%%";
inline constexpr std::string_view kThanksTextPlaceholder = "%%THANKSTEXT%%";

// The defaults of the thank-you page's texts for each opt-in.
inline constexpr std::string_view kDoubleOptInHeadline = "Check your inbox and confirm your address";
inline constexpr std::string_view kDoubleOptInText =
    "We have just sent you an e-mail. Click the link in it to confirm your address, and you are on the list.";
inline constexpr std::string_view kSingleOptInHeadline = "You are in!";
inline constexpr std::string_view kSingleOptInText =
    "Thank you for signing up. Your first e-mail is on its way to your inbox.";
inline constexpr std::string_view kDefaultDownloadText = "Download your copy";

// The thank-you page's file name beside the page: the page's name without folders, "-thanks" before its extension
// ("squeeze.htm" gives "squeeze-thanks.htm", "offer" gives "offer-thanks").
std::string ThanksFileName(std::string_view pageFileName);

// Whether the opt-in is "Single" (letter case and blanks around it ignored); any other value reads as double
// opt-in. IsKnownOptIn tells "Double" and "Single" from a value that means neither.
bool IsSingleOptIn(const TPageSettings& settings);
bool IsKnownOptIn(std::string_view optIn);

// The thank-you page's headline and text: as typed (one trailing line break dropped), the opt-in's default when
// nothing but blanks is typed.
std::string ThanksHeadlineOf(const TPageSettings& settings);
std::string ThanksTextOf(const TPageSettings& settings);

// The page title the thank-you page gets: its headline without tags, its blanks and line breaks one space each.
std::string ThanksTitleOf(std::string_view headline);

// A download as the thank-you page links it.
struct DownloadLink {
    // Where the page finds it ("squeeze-files/ten-tips-3fa9c2.pdf").
    std::string address;
    // The name the visitor's browser saves it under.
    std::string ownName;
    std::uintmax_t size = 0;
    FileType type;
};

// Whether the template has a thank-you layout the generator uses: a %%THANKS%% slot with its end tag, between the
// template's <body> tag and its </body>.
bool HasThanksLayout(std::string_view templateText);

// The template the thank-you page is made from (templateText with its lines ended by CR LF): the template up to the
// end of the line of its <body> tag, the layout's content, and the template from the line of its </body> on. A
// template without a layout gets a plain layout there instead, on the background the template declares for its
// headline (white without one), which it declares in the head; a template without <body> and </body> a whole plain
// page in the encoding. The thank-you page is kept out of search engines (<meta name="robots" content="noindex">,
// unless the template has a robots meta tag): the download on it is for those who signed up.
std::string ThanksTemplate(std::string_view templateText, TextEncoding encoding);

// The thank-you page of a template (GeneratePage's line breaks and size limit): ThanksTemplate, its slots filled (the
// picture from assets, the download, the "back to" link; each left to its fallback without its input), the icons of
// assets in its head (no share card: the card belongs to the page), then the placeholder steps of the page with the
// thank-you title as %%TITLE%%, then %%THANKSHEADLINE%% and %%THANKSTEXT%%. The settings' texts are in the page's
// encoding already. Pure.
std::string GenerateThanksPage(std::string_view templateBytes, const TPageSettings& settings, const PageAssets& assets,
                               const std::optional<DownloadLink>& download, TextEncoding encoding = TextEncoding::Utf8);

} // namespace optiloom

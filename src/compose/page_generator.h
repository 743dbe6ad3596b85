// The page generator: fills a template's placeholders with the wizard inputs.
#pragma once

#include "page_pictures.h"
#include "page_texts.h"
#include "settings/page_settings.h"
#include "template_catalogue.h"
#include "utils/text_encoding.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace optiloom {

// A page beyond any real use is refused before its memory is spent: a template that repeats the
// placeholder of a long text thousands of times would otherwise ask for gigabytes.
inline constexpr std::size_t kMaxPageBytes = 256u * 1024u * 1024u;

// The colour text a colour choice puts into the page: what the choice reads (no entry's value reads as no
// selection), as "#RRGGBB"; a system colour's top byte is dropped, so clWindow is #050000 on the page.
std::string PageColorText(TColor choice);

// The list items a template writes for the six bullets; each vanishes whole when its bullet is empty.
inline constexpr std::array<std::string_view, 6> kBulletFragments = {
    "<li style=\"margin-top: 0px;\">%%BULLET1%%</li>",
    "<li>%%BULLET2%%</li>",
    "<li>%%BULLET3%%</li>",
    "<li>%%BULLET4%%</li>",
    "<li>%%BULLET5%%</li>",
    "<li>%%BULLET6%%</li>",
};

// One replace-all pass: every occurrence of pattern, found left to right without overlaps, becomes value;
// the inserted values are not searched again. Linear in the size of text.
std::string ReplaceAll(std::string text, std::string_view pattern, std::string_view value);

// The same pass on text itself, building into scratch, whose memory is then reused by the next pass.
// Throws LimitError, text unchanged, when the result would exceed maxBytes.
void ReplaceAllInPlace(std::string& text, std::string_view pattern, std::string_view value, std::string& scratch,
                       std::size_t maxBytes = SIZE_MAX);

// What the page's pictures add to it, prepared and named beforehand; a default value adds nothing.
struct PageAssets {
    std::optional<PagePicture> picture;
    PageHeadPictures head;
};

// The page text of a template: its lines rejoined with CR LF (reading stops at a NUL byte); its slots filled
// (the picture slots with assets' picture, or left to their fallback) and the share card's and icons' tags put in
// its head, all before any text goes in, so nothing a user types is read as a slot; then the 35 placeholder steps
// in their fixed order, the list items of empty bullets removed before the bullet texts go in. Pure: touches no
// file. Throws LimitError when the page would exceed kMaxPageBytes.
std::string GeneratePage(std::string_view templateBytes, const TPageSettings& settings, const PageAssets& assets = {});

struct TemplatePage {
    std::string text;
    // The template's encoding (DetectPageEncoding), which the texts were put into: how the page reads.
    TextEncoding encoding = TextEncoding::Utf8;
    // The thank-you page, when it was asked for (GenerateTemplatePages); else empty.
    std::string thanks;
};

// Takes a prepared file's name and bytes and gives the address the page refers to it by: a relative address in the
// files folder beside the page (save mode), or a data: address (clipboard mode).
using AddPreparedFile =
    std::function<std::string(std::string_view name, std::string_view mediaType, std::string bytes)>;

// GeneratePage on the file of the template settings.cbxTemplates names (TemplateFilePath), the texts first put
// into the template's encoding unless conversion is None; the empty text when that file does not exist. Throws
// FileError (path and reason) when it exists but cannot be read. With add, the pictures the settings name
// (relative paths read from the working folder) are prepared for the template and handed to add first; a picture
// that cannot be read throws (DecodeError, LimitError, FileError naming the file) before any is handed on. Without
// add the page is made as if no picture were chosen.
TemplatePage GenerateTemplatePage(const TemplateFolders& folders, const TPageSettings& settings,
                                  TextConversion conversion = TextConversion::IntoTemplateEncoding,
                                  const AddPreparedFile& add = nullptr);

// Takes a file that travels with the page, to be copied from source when the page is written, and gives the
// address the page refers to it by.
using AddSourceFile = std::function<std::string(std::string_view name, const std::filesystem::path& source)>;

// GenerateTemplatePage, and with settings.chkThanks the thank-you page beside it (GenerateThanksPage, with the same
// pictures): the download the settings name (relative paths read from the working folder) is read and handed to
// addDownload under its name by content, after the pictures; a download that cannot be read throws FileError
// before any file is handed on. No thank-you page without addDownload or when the page comes out empty.
TemplatePage GenerateTemplatePages(const TemplateFolders& folders, const TPageSettings& settings,
                                   TextConversion conversion, const AddPreparedFile& add,
                                   const AddSourceFile& addDownload);

// The text of GenerateTemplatePage.
std::string GeneratePageFromFolder(const TemplateFolders& folders, const TPageSettings& settings,
                                   TextConversion conversion = TextConversion::IntoTemplateEncoding);

} // namespace optiloom

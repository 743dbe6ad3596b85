/*
 * Builds a landing page's text from a template's bytes and the wizard settings. GeneratePage first
 * fills the template's slots and adds the head's picture tags, then runs its fixed sequence of
 * replace-all passes through ReplaceAllInPlace, which share one scratch buffer and the
 * kMaxPageBytes limit. GenerateTemplatePages reads the chosen template file and detects its
 * encoding. It reads any download and hands the prepared pictures to the caller's callback before
 * generating the page. It then optionally generates the thank-you page from the same texts and
 * pictures. GenerateTemplatePage and GeneratePageFromFolder are narrower entry points onto it.
 */
#include "page_generator.h"

#include "html/html_tokenizer.h"
#include "page_assets.h"
#include "settings/colors.h"
#include "template_catalogue.h"
#include "thanks_page.h"
#include "utils/conversions.h"
#include "utils/errors.h"
#include "utils/file_io.h"
#include "utils/text_encoding.h"
#include "utils/text_lines.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace optiloom {

namespace {

// Placeholder names matching kBulletFragments by index; each bullet text replaces the entry at its
// own position.
constexpr std::array<std::string_view, 6> kBulletPlaceholders = {
    "%%BULLET1%%", "%%BULLET2%%", "%%BULLET3%%", "%%BULLET4%%", "%%BULLET5%%", "%%BULLET6%%",
};

// Gives the CSS keyword for a checked style box, and "normal" otherwise, so the template's style
// property always gets a valid value.
std::string_view styleWord(bool checked, std::string_view word) {
    return checked ? word : std::string_view("normal");
}

} // namespace

std::string PageColorText(TColor choice) {
    return ColorToHtml(ColorChoiceValue(choice));
}

void ReplaceAllInPlace(std::string& text, std::string_view pattern, std::string_view value, std::string& scratch,
                       std::size_t maxBytes) {
    // An empty pattern would match at every position, so it is treated as nothing to replace.
    if (pattern.empty()) {
        return;
    }
    const std::string_view source(text);
    // memmem skips ahead far faster than a search that stops at every '%' a page is full of.
    const auto find = [&](size_t from) -> size_t {
        const void* at = ::memmem(source.data() + from, source.size() - from, pattern.data(), pattern.size());
        return at == nullptr ? std::string_view::npos
                             : static_cast<size_t>(static_cast<const char*>(at) - source.data());
    };
    // No match leaves text and scratch untouched, so an absent placeholder costs one search and no
    // copy.
    size_t hit = find(0);
    if (hit == std::string_view::npos) {
        return;
    }
    if (value.size() > pattern.size()) {
        // Only a pass that could pass the limit, judged by the most matches the text can hold, counts
        // its matches first; the page is refused before any memory is spent on it.
        const size_t growth = value.size() - pattern.size();
        // Clamped to zero when the text already exceeds maxBytes, so the unsigned subtraction
        // cannot wrap.
        const size_t room = maxBytes - std::min(maxBytes, source.size());
        // The text can hold at most size/pattern matches; this is nonzero because a match was
        // found. Example: 1000 bytes, 10-byte pattern (at most 100 matches), maxBytes 2000 (room
        // 1000), growth 20: 20 > 1000/100, so the real matches are counted.
        if (source.size() > maxBytes || growth > room / (source.size() / pattern.size())) {
            size_t hits = 0;
            for (size_t at = hit; at != std::string_view::npos; at = find(at + pattern.size())) {
                ++hits;
            }
            // In that example, 30 real matches pass (30 ≤ 1000/20 = 50), while 60 would throw
            // before scratch is touched.
            if (source.size() > maxBytes || hits > room / growth) {
                throw LimitError("The page would be larger than the limit of " + SizeLimitText(maxBytes) +
                                 ": the placeholder " + std::string(pattern) + " stands " + std::to_string(hits) +
                                 " times in it, too often for a text of " + std::to_string(value.size()) + " bytes");
            }
        }
    }
    // One sweep into the scratch string: the text before each match is copied once, so a pass costs
    // time in proportion to the text however many matches there are. Swapping keeps both buffers'
    // memory for the next pass.
    scratch.clear();
    // A growing pass reserves a quarter more than the source, and a shrinking or equal one
    // reserves exactly the source size, so most passes avoid reallocating.
    scratch.reserve(value.size() > pattern.size() ? source.size() + source.size() / 4 : source.size());
    size_t copied = 0;
    while (hit != std::string_view::npos) {
        scratch.append(source.substr(copied, hit - copied));
        scratch.append(value);
        copied = hit + pattern.size();
        // The search resumes after the match, so matches never overlap and inserted values are
        // never searched again.
        hit = find(copied);
    }
    scratch.append(source.substr(copied));
    text.swap(scratch);
}

std::string ReplaceAll(std::string text, std::string_view pattern, std::string_view value) {
    std::string scratch;
    ReplaceAllInPlace(text, pattern, value, scratch);
    return text;
}

std::string GeneratePage(std::string_view templateBytes, const TPageSettings& settings, const PageAssets& assets) {
    // Line breaks are normalized once up front, so every later search sees the same line endings.
    std::string page = NormalizeLineBreaks(templateBytes);
    if (HasTemplateSlots(page)) {
        // Slots are filled before any user text goes in, so text a user types cannot be taken for
        // a slot.
        page = FillTemplateSlots(page, [&assets](const TemplateSlot& slot) -> std::optional<std::string> {
            if (slot.name == "PICTURE" && assets.picture) {
                return PictureElement(slot, *assets.picture);
            }
            // The thank-you layout belongs to the thank-you page alone.
            if (slot.name == "THANKS") {
                // An empty string removes the THANKS slot from the ordinary page, while
                // std::nullopt leaves other slots to their fallback.
                return std::string();
            }
            return std::nullopt;
        });
    }
    if (!assets.head.empty()) {
        // The head's end is found case-insensitively; a template without one gets no head tags.
        const std::size_t headEnd = AsciiLowered(page).find("</head>");
        if (headEnd != std::string::npos) {
            const HeadTags headTags = HeadPictureTags(
                assets.head, settings.edtTitle, StripTrailingLineBreak(settings.memMetatags) + page.substr(0, headEnd));
            page = WithHeadTags(page, headTags);
        }
    }
    std::string scratch;
    // Every later step shares this scratch buffer and the page limit, so each pass reuses the
    // memory of the one before.
    const auto step = [&page, &scratch](std::string_view placeholder, std::string_view value) {
        ReplaceAllInPlace(page, placeholder, value, scratch, kMaxPageBytes);
    };

    // The styles go in before any free text, so a style placeholder typed into a text stays literal.
    // Headline (H), introduction (I), bullets (B): six steps each, in this order.
    const struct {
        char letter;
        TColor color;
        // Held by reference into settings, which outlives the loop, so no font string is copied.
        const std::string& font;
        SizeValue size;
        bool underline;
        bool italic;
        bool bold;
    } blocks[] = {
        {'H', settings.cbxHColor, settings.cbxHFont, settings.cbxHSize, settings.chkHUnderline, settings.chkHItalic,
         settings.chkHBold},
        {'I', settings.cbxIColor, settings.cbxIFont, settings.cbxISize, settings.chkIUnderline, settings.chkIItalic,
         settings.chkIBold},
        {'B', settings.cbxBColor, settings.cbxBFont, settings.cbxBSize, settings.chkBUnderline, settings.chkBItalic,
         settings.chkBBold},
    };
    for (const auto& block : blocks) {
        const auto placeholder = [&](std::string_view name) {
            return "%%" + std::string(1, block.letter) + std::string(name) + "%%";
        };
        step(placeholder("COLOR"), PageColorText(block.color));
        step(placeholder("FONT"), block.font);
        step(placeholder("SIZE"), std::to_string(block.size));
        step(placeholder("UNDERLINE"), styleWord(block.underline, "underline"));
        step(placeholder("ITALIC"), styleWord(block.italic, "italic"));
        step(placeholder("BOLD"), styleWord(block.bold, "bold"));
    }

    step("%%TITLE%%", settings.edtTitle);
    step("%%METATAGS%%", StripTrailingLineBreak(settings.memMetatags));
    step("%%HEADLINE%%", StripTrailingLineBreak(settings.memHeadline));
    step("%%INTRO%%", StripTrailingLineBreak(settings.memIntroduction));

    std::array<std::string, 6> bullets;
    for (size_t i = 0; i < bullets.size(); ++i) {
        bullets[i] = StripTrailingLineBreak(*settings.bullets()[i]);
    }
    // Fragments are removed while the bullet placeholders still stand inside them. After the texts
    // are filled, an empty bullet's list item would no longer match kBulletFragments and would
    // remain as an empty item.
    for (size_t i = 0; i < bullets.size(); ++i) {
        if (bullets[i].empty()) {
            step(kBulletFragments[i], "");
        }
    }
    // This also replaces placeholders outside the standard fragments. An empty bullet's text there
    // becomes "".
    for (size_t i = 0; i < bullets.size(); ++i) {
        step(kBulletPlaceholders[i], bullets[i]);
    }

    // Last, so nothing in the autoresponder's form code is ever replaced.
    step("%%AUTORESPONDER%%", StripTrailingLineBreak(settings.memAutoresponder));
    return page;
}

TemplatePage GenerateTemplatePage(const TemplateFolders& folders, const TPageSettings& settings,
                                  TextConversion conversion, const AddPreparedFile& add) {
    return GenerateTemplatePages(folders, settings, conversion, add, nullptr);
}

TemplatePage GenerateTemplatePages(const TemplateFolders& folders, const TPageSettings& settings,
                                   TextConversion conversion, const AddPreparedFile& add,
                                   const AddSourceFile& addDownload) {
    const std::filesystem::path path = TemplateFilePath(folders, settings.cbxTemplates);
    // A missing template gives an empty TemplatePage, which callers read as nothing generated.
    if (!IsExistingFile(path)) {
        return {};
    }
    const std::string templateBytes = ReadFileBytes(path);
    TemplatePage page;
    page.encoding = DetectPageEncoding(templateBytes);
    // A thank-you page needs both the request and a download callback; GenerateTemplatePage passes
    // none.
    const bool thanks = addDownload && settings.chkThanks;
    // The download is read before any file is handed on, as the pictures are.
    std::optional<DownloadFile> download;
    if (thanks && !TrimHtmlSpace(settings.edtDownload).empty()) {
        // Read before PreparePageAssets hands any picture to add, so an unreadable download throws
        // before the caller has received any file.
        download = ReadDownloadFile(settings.edtDownload, std::filesystem::current_path());
    }
    PageAssets assets;
    if (add) {
        PagePictureInputs pictures = PictureInputsOf(settings);
        if (conversion != TextConversion::None) {
            // The alt text is decoded and re-encoded into the template's encoding here, since it
            // goes into the page through the picture element rather than through the texts
            // converted below.
            pictures.pictureAlt = EncodeForHtml(DecodeText(pictures.pictureAlt), page.encoding);
        }
        assets = PreparePageAssets(pictures, templateBytes, std::filesystem::current_path(), add);
    }
    const TPageSettings texts =
        conversion == TextConversion::None ? settings : PageTextsInEncoding(settings, page.encoding);
    page.text = GeneratePage(templateBytes, texts, assets);
    if (thanks && !page.text.empty()) {
        std::optional<DownloadLink> link;
        if (download) {
            // addDownload runs only now, after the pictures were handed to add, giving the
            // download's address under its stored name.
            link = DownloadLink{addDownload(download->storedName, download->source), download->ownName, download->size,
                                download->type};
        }
        page.thanks = GenerateThanksPage(templateBytes, texts, assets, link, page.encoding);
    }
    return page;
}

std::string GeneratePageFromFolder(const TemplateFolders& folders, const TPageSettings& settings,
                                   TextConversion conversion) {
    return GenerateTemplatePage(folders, settings, conversion).text;
}

} // namespace optiloom

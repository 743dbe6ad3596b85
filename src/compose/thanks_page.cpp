/*
 * Builds the thank-you page from the template of the main page. ThanksTemplate keeps everything
 * outside the body's content and replaces that content with either the template's own layout or a
 * plain layout. The template's own layout is the content of its first closed THANKS slot inside
 * the body. The plain layout brings its own style and background declaration, and the page gets a
 * noindex robots tag when its head has none. GenerateThanksPage then fills the picture, download
 * and back-link slots, runs GeneratePage with the thank-you title and only the icon assets, and
 * puts in the headline and text last. The settings helpers choose default headlines and texts by
 * opt-in kind and derive the page's file name and title.
 */
#include "compose/thanks_page.h"

#include "compose/page_assets.h"
#include "compose/page_pictures.h"
#include "compose/page_set.h"
#include "compose/template_slots.h"
#include "html/html_tokenizer.h"
#include "html/web_address.h"
#include "utils/conversions.h"
#include "utils/text_lines.h"

#include <cstdio>

namespace optiloom {

namespace {

// Added by ThanksTemplate only when the head holds no meta tag named robots, so a template's own
// robots rule is kept.
constexpr std::string_view kNoIndex = "<meta name=\"robots\" content=\"noindex\">";

// Text of only blanks and line breaks counts as blank, so such a setting gets its default.
bool isBlankText(std::string_view text) {
    return TrimHtmlSpace(StripTrailingLineBreak(text)).empty();
}

// Where the line after position at starts (at itself at the end of the text).
std::size_t nextLineStart(std::string_view text, std::size_t at) {
    const std::size_t lf = text.find('\n', at);
    return lf == std::string_view::npos ? text.size() : lf + 1;
}

// The start of the line holding at: just after the previous LF, or 0 on the first line; at 0 there
// is nothing before it to search.
std::size_t lineStart(std::string_view text, std::size_t at) {
    const std::size_t lf = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
    return lf == std::string_view::npos ? 0 : lf + 1;
}

// The end of the start tag <name ...> that first stands in lowered, or npos.
std::size_t startTagEnd(const std::string& lowered, std::string_view name) {
    // Works on lowered text, so <BODY> matches too; the byte after the name must be > or HTML
    // space, so "<head" does not match <header>, and the first > after the name ends the tag.
    const std::string open = "<" + std::string(name);
    for (std::size_t at = lowered.find(open); at != std::string::npos; at = lowered.find(open, at + 1)) {
        const char next = at + open.size() < lowered.size() ? lowered[at + open.size()] : '\0';
        if (next == '>' || IsHtmlSpace(next)) {
            const std::size_t close = lowered.find('>', at);
            return close == std::string::npos ? std::string::npos : close + 1;
        }
    }
    return std::string::npos;
}

// Both bounds stay npos unless the template has a <body> start tag followed by a </body>.
struct BodyBounds {
    std::size_t contentBegin = std::string::npos; // the line after <body ...>'s
    std::size_t contentEnd = std::string::npos;   // the start of </body>'s line
    bool found() const { return contentBegin != std::string::npos && contentEnd != std::string::npos; }
};

BodyBounds bodyBounds(std::string_view text) {
    const std::string lowered = AsciiLowered(text);
    BodyBounds bounds;
    const std::size_t bodyTag = startTagEnd(lowered, "body");
    // The first <body> start tag and the last </body> are used.
    const std::size_t bodyEnd = lowered.rfind("</body>");
    if (bodyTag == std::string::npos || bodyEnd == std::string::npos || bodyEnd < bodyTag) {
        return bounds;
    }
    bounds.contentBegin = nextLineStart(text, bodyTag);
    // The max keeps contentEnd from falling before contentBegin.
    bounds.contentEnd = std::max(lineStart(text, bodyEnd), bounds.contentBegin);
    return bounds;
}

// The first closed thank-you slot between the body's bounds.
std::optional<TemplateSlot> thanksLayout(std::string_view text, const BodyBounds& body) {
    // The slots of the whole text are read, but only a THANKS slot with its end tag, lying wholly
    // inside the body content, is taken; an unclosed one has no layout between its tags.
    if (!body.found()) {
        return std::nullopt;
    }
    for (const TemplateSlot& slot : ReadTemplateSlots(text).found) {
        if (slot.name == "THANKS" && slot.closed && slot.begin >= body.contentBegin && slot.end <= body.contentEnd) {
            return slot;
        }
    }
    return std::nullopt;
}

std::string hexColour(std::uint32_t colour) {
    char text[8];
    // Only the low 24 bits are written: 0x12FFAA33 gives #FFAA33; eight bytes hold #, six digits
    // and the terminator.
    std::snprintf(text, sizeof text, "#%06X", colour & 0xFFFFFFu);
    return text;
}

// The plain layout: the headline in the headline's look, the text in the introduction's, on one background; its
// rules go in the head (plainStyle), as a slot's attribute holds no placeholder.
std::string plainLayout() {
    return "<main class=\"optiloom-thanks\">\r\n<h1>%%THANKSHEADLINE%%</h1>\r\n<p>%%THANKSTEXT%%</p>\r\n"
           "%%DOWNLOAD class=\"optiloom-download\"%%\r\n%%THANKSLINK class=\"optiloom-back\"%%\r\n</main>\r\n";
}

std::string plainStyle(const std::string& background) {
    const auto look = [](char part) {
        const std::string p(1, part);
        return "color: %%" + p + "COLOR%%; font-family: '%%" + p +
               "FONT%%', Arial, Helvetica, sans-serif; font-size: %%" + p + "SIZE%%px; font-style: %%" + p +
               "ITALIC%%; font-weight: %%" + p + "BOLD%%; text-decoration: %%" + p + "UNDERLINE%%;";
    };
    // The download button swaps the colours: the headline colour is its background, and the page
    // background is its text colour.
    return "<style>\r\n"
           ".optiloom-thanks { box-sizing: border-box; max-width: 40em; margin: 0 auto; padding: 48px 20px; "
           "background: " +
           background + "; }\r\n.optiloom-thanks h1 { margin: 0 0 16px; line-height: 1.2; overflow-wrap: break-word; " +
           look('H') + " }\r\n.optiloom-thanks p { margin: 0 0 24px; line-height: 1.6; overflow-wrap: break-word; " +
           look('I') +
           " }\r\n.optiloom-download { display: inline-block; margin: 0 0 24px; padding: 12px 20px; border-radius: "
           "4px; "
           "background: %%HCOLOR%%; color: " +
           background +
           "; font: bold 16px Arial, Helvetica, sans-serif; text-decoration: none; }\r\n"
           ".optiloom-back { display: block; color: %%ICOLOR%%; font-family: '%%IFONT%%', Arial, Helvetica, "
           "sans-serif; }\r\n</style>\r\n";
}

std::string plainDocument(const std::string& layout, TextEncoding encoding) {
    // Any encoding other than Windows1252 is declared as utf-8.
    const char* charset = encoding == TextEncoding::Windows1252 ? "windows-1252" : "utf-8";
    return std::string("<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n<meta charset=\"") + charset +
           "\">\r\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
           "<title>%%TITLE%%</title>\r\n%%METATAGS%%\r\n</head>\r\n<body>\r\n" +
           layout + "</body>\r\n</html>\r\n";
}

// The head is tokenized, so only a real meta start tag counts, its name attribute compared after
// trimming and regardless of case.
bool headHasRobots(std::string_view head) {
    for (const HtmlToken& token : TokenizeHtml(head)) {
        if (token.kind == HtmlToken::Kind::StartTag && token.name == "meta") {
            const std::string* name = token.attribute("name");
            if (name != nullptr && EqualsIgnoreAsciiCase(TrimHtmlSpace(*name), "robots")) {
                return true;
            }
        }
    }
    return false;
}

// lines put on their own lines after the head's <meta charset> or else its <head> tag (before the template's other
// tags, so that a declaration there is the first), else before </head>; unchanged without either.
std::string withHeadLines(std::string text, const std::string& lines) {
    if (lines.empty()) {
        return text;
    }
    const std::string lowered = AsciiLowered(text);
    const std::size_t headEnd = lowered.find("</head>");
    // After the charset, which browsers look for in the first bytes.
    const std::size_t charset = lowered.find("<meta charset");
    // The charset tag ends at the first > after "<meta charset"; a charset past </head> is not
    // used, and the <head> tag is tried instead.
    std::size_t headTag = charset == std::string::npos ? charset : lowered.find('>', charset);
    headTag = headTag == std::string::npos ? headTag : headTag + 1;
    if (headTag == std::string::npos || (headEnd != std::string::npos && headTag > headEnd)) {
        headTag = startTagEnd(lowered, "head");
    }
    if (headTag != std::string::npos && (headEnd == std::string::npos || headTag <= headEnd)) {
        // When only space follows the tag on its line, lines go at the next line's start;
        // otherwise a CRLF is put first so they still start a line. Each caller's lines end with
        // CRLF.
        const std::size_t next = nextLineStart(text, headTag);
        const bool restBlank = TrimHtmlSpace(std::string_view(text).substr(headTag, next - headTag)).empty();
        text.insert(restBlank ? next : headTag, restBlank ? lines : "\r\n" + lines);
    } else if (headEnd != std::string::npos) {
        // Without a usable head start tag, lines go before the line that holds </head>.
        text.insert(lineStart(text, headEnd), lines);
    }
    return text;
}

// Text for the inside of an element, with % as a reference so that no placeholder step reads into it.
std::string elementText(std::string_view text) {
    // A link word holding %%TITLE%% thus shows as written instead of becoming the title, because
    // slots are filled before GeneratePage runs.
    return ReplaceAll(std::string(text), "%", "&#37;");
}

std::string slotAttributes(const TemplateSlot& slot) {
    std::string attributes;
    // Only class and style are carried over, in that order, with their values escaped for an
    // attribute.
    for (const char* name : {"class", "style"}) {
        if (const std::optional<std::string> value = slot.attribute(name)) {
            attributes += " " + std::string(name) + "=\"" + AttributeText(*value) + "\"";
        }
    }
    return attributes;
}

std::string downloadElement(const TemplateSlot& slot, const DownloadLink& download, std::string_view text) {
    // Blank text falls back to kDefaultDownloadText; otherwise the trimmed text is used, followed
    // by the file type's name and shown size in parentheses.
    const std::string words = isBlankText(text) ? std::string(kDefaultDownloadText)
                                                : std::string(TrimHtmlSpace(StripTrailingLineBreak(text)));
    return "<a href=\"" + AttributeText(download.address) + "\" download=\"" +
           AttributeText(SafeFileName(download.ownName)) + "\" type=\"" + AttributeText(download.type.mediaType) +
           "\"" + slotAttributes(slot) + ">" + elementText(words) + " (" + elementText(download.type.name) + ", " +
           ShownFileSize(download.size) + ")</a>";
}

// The address with the bytes an address cannot hold as they are (blanks, controls, non-ASCII) percent-encoded.
std::string addressText(std::string_view address) {
    std::string text;
    // The address is trimmed first, so only inner blanks, controls and non-ASCII bytes become %
    // and their hex byte.
    for (const char c : TrimHtmlSpace(address)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) {
            text += '%';
            AppendHexByte(text, byte);
        } else {
            text += c;
        }
    }
    return text;
}

std::string backLinkElement(const TemplateSlot& slot, std::string_view address, std::string_view text) {
    std::string words = std::string(TrimHtmlSpace(StripTrailingLineBreak(text)));
    if (words.empty()) {
        const std::string host = HostOfAddress(address);
        words = host.empty() ? std::string("Back to the home page")
                             : "Back to " + (host.starts_with("www.") ? host.substr(4) : host);
    }
    // The href is percent-encoded and then escaped for the attribute; the words are escaped as
    // element text.
    return "<a href=\"" + AttributeText(addressText(address)) + "\"" + slotAttributes(slot) + ">" + elementText(words) +
           "</a>";
}

} // namespace

std::string ThanksFileName(std::string_view pageFileName) {
    const std::size_t slash = pageFileName.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? pageFileName : pageFileName.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return std::string(name) + "-thanks";
    }
    return std::string(name.substr(0, dot)) + "-thanks" + std::string(name.substr(dot));
}

bool IsKnownOptIn(std::string_view optIn) {
    const std::string_view value = TrimHtmlSpace(optIn);
    return EqualsIgnoreAsciiCase(value, "Double") || EqualsIgnoreAsciiCase(value, "Single");
}

// Anything but Single, an unknown or empty value included, gets the double opt-in defaults.
bool IsSingleOptIn(const TPageSettings& settings) {
    return EqualsIgnoreAsciiCase(TrimHtmlSpace(settings.cbxThanksOptIn), "Single");
}

std::string ThanksHeadlineOf(const TPageSettings& settings) {
    if (isBlankText(settings.memThanksHeadline)) {
        return std::string(IsSingleOptIn(settings) ? kSingleOptInHeadline : kDoubleOptInHeadline);
    }
    // A headline that is not blank is kept as entered, HTML included, with its trailing line break
    // removed.
    return StripTrailingLineBreak(settings.memThanksHeadline);
}

std::string ThanksTextOf(const TPageSettings& settings) {
    if (isBlankText(settings.memThanksText)) {
        return std::string(IsSingleOptIn(settings) ? kSingleOptInText : kDoubleOptInText);
    }
    return StripTrailingLineBreak(settings.memThanksText);
}

std::string ThanksTitleOf(std::string_view headline) {
    std::string title;
    bool blank = false;
    // Tags and runs of HTML space each become one blank between words and none at either end:
    // "Thank<br>  you!" gives "Thank you!".
    for (const HtmlToken& token : TokenizeHtml(headline)) {
        if (token.kind != HtmlToken::Kind::Text) {
            blank = true;
            continue;
        }
        for (const char c : token.text) {
            if (IsHtmlSpace(c)) {
                blank = true;
                continue;
            }
            if (blank && !title.empty()) {
                title += ' ';
            }
            blank = false;
            title += c;
        }
    }
    return title;
}

bool HasThanksLayout(std::string_view templateText) {
    // Line breaks are normalized first, as GenerateThanksPage does before ThanksTemplate, so the
    // answer matches the layout it will use.
    const std::string text = NormalizeLineBreaks(templateText);
    return thanksLayout(text, bodyBounds(text)).has_value();
}

std::string ThanksTemplate(std::string_view templateText, TextEncoding encoding) {
    const std::string text(templateText);
    const BodyBounds body = bodyBounds(text);
    std::string page;
    // The layout between the THANKS tags replaces the whole body content; the rest of the
    // template, head included, stays as it is, and no background declaration is added.
    if (const std::optional<TemplateSlot> layout = thanksLayout(text, body)) {
        page = text.substr(0, body.contentBegin) +
               text.substr(layout->fallbackBegin, layout->fallbackEnd - layout->fallbackBegin) +
               text.substr(body.contentEnd);
    } else {
        // The plain layout's headline and introduction both sit on the colour CardBackground reads
        // from the template.
        const std::string background = hexColour(CardBackground(text));
        const std::string layoutText = plainLayout();
        page = body.found() ? text.substr(0, body.contentBegin) + layoutText + text.substr(body.contentEnd)
                            : plainDocument(layoutText, encoding);
        // The noindex line is later inserted at the same place, so it ends up before these lines.
        page = withHeadLines(std::move(page), "<meta name=\"optiloom:backgrounds\" content=\"headline: " + background +
                                                  "; introduction: " + background + "\">\r\n" + plainStyle(background));
    }
    // Without </head>, headEnd is npos and the whole page is searched.
    const std::size_t headEnd = AsciiLowered(page).find("</head>");
    if (!headHasRobots(std::string_view(page).substr(0, headEnd))) {
        page = withHeadLines(std::move(page), std::string(kNoIndex) + "\r\n");
    }
    return page;
}

std::string GenerateThanksPage(std::string_view templateBytes, const TPageSettings& settings, const PageAssets& assets,
                               const std::optional<DownloadLink>& download, TextEncoding encoding) {
    // Line breaks are normalized before any position is taken, so slot and body positions refer to
    // one text.
    std::string page = ThanksTemplate(NormalizeLineBreaks(templateBytes), encoding);
    // Slots are filled before GeneratePage, so its steps handle the plain style's placeholders,
    // while the filled texts, their % escaped, are not read into.
    page = FillTemplateSlots(page, [&](const TemplateSlot& slot) -> std::optional<std::string> {
        if (slot.name == "PICTURE" && assets.picture) {
            return PictureElement(slot, *assets.picture);
        }
        if (slot.name == "DOWNLOAD" && download) {
            return downloadElement(slot, *download, settings.edtDownloadText);
        }
        if (slot.name == "THANKSLINK" && !isBlankText(settings.edtThanksLink)) {
            return backLinkElement(slot, settings.edtThanksLink, settings.edtThanksLinkText);
        }
        // Any other slot, or one whose content is missing (no picture, no download, a blank link),
        // shows its fallback.
        return std::nullopt;
    });
    // The icons only: the share card's tags name the page's own address and title.
    PageAssets headOnly;
    headOnly.head.tabIconAddress = assets.head.tabIconAddress;
    headOnly.head.touchIconAddress = assets.head.touchIconAddress;
    // A copy of the settings whose title is the headline's plain text, for the head's %%TITLE%%.
    TPageSettings texts = settings;
    const std::string headline = ThanksHeadlineOf(settings);
    texts.edtTitle = ThanksTitleOf(headline);
    page = GeneratePage(page, texts, headOnly);
    std::string scratch;
    // The headline and text go in after GeneratePage, so their bytes never pass through its
    // placeholder steps; both are inserted as HTML, unescaped.
    ReplaceAllInPlace(page, kThanksHeadlinePlaceholder, headline, scratch, kMaxPageBytes);
    ReplaceAllInPlace(page, kThanksTextPlaceholder, ThanksTextOf(settings), scratch, kMaxPageBytes);
    return page;
}

} // namespace optiloom

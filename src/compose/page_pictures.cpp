/*
 * Builds the HTML that page pictures add to a template. PictureElement makes the img tag for a
 * picture slot, sized to fit the slot. HeadPictureTags makes the Open Graph, Twitter and icon
 * tags, skipping any the head already has. WithHeadTags splices those tags into the template's
 * head. AttributeText escapes every value these functions write into a double-quoted attribute.
 * AbsoluteAddress resolves the share card's address against the page's address.
 */
#include "compose/page_pictures.h"

#include "html/html_tokenizer.h"
#include "utils/conversions.h"

#include <algorithm>
#include <cmath>

namespace optiloom {

namespace {

// The size shown: fitted within the slot, never above the picture's own pixels.
std::pair<long, long> shownSize(const TemplateSlot& slot, int width, int height) {
    // std::stod reads a leading number ("300px" gives 300) and throws on text that starts with
    // none. A missing attribute reads as 0, which falls back to the picture's own size.
    const double slotWidth = std::stod(slot.attribute("width").value_or("0"));
    const double slotHeight = std::stod(slot.attribute("height").value_or("0"));
    if (width <= 0 || height <= 0 || slotWidth <= 0 || slotHeight <= 0) {
        return {width, height};
    }
    // The 1.0 cap keeps a small picture from being enlarged. Example: 1200×800 in a 600×600 slot
    // gives scale min(0.5, 0.75, 1) = 0.5, so 600×400; a 300×200 picture stays 300×200.
    const double scale = std::min({slotWidth / width, slotHeight / height, 1.0});
    // At least one pixel each way, so a very thin picture scaled down is never given a zero size.
    return {std::max(1L, std::lround(width * scale)), std::max(1L, std::lround(height * scale))};
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && AsciiLowered(text.substr(0, prefix.size())) == prefix;
}

// The properties (og:...) and names (twitter:...) of the meta tags in html, lower-cased.
std::vector<std::string> metaKeysIn(std::string_view html) {
    std::vector<std::string> keys;
    for (const HtmlToken& token : TokenizeHtml(html)) {
        if (token.kind != HtmlToken::Kind::StartTag || token.name != "meta") {
            continue;
        }
        for (const char* attribute : {"property", "name"}) {
            if (const std::string* value = token.attribute(attribute)) {
                // Both attributes are collected from every meta tag, so a key written as either
                // property or name counts as existing.
                keys.push_back(AsciiLowered(*value));
            }
        }
    }
    return keys;
}

// The content of the first description meta tag in html, as written there (references not decoded again).
std::string descriptionIn(std::string_view html) {
    for (const HtmlToken& token : TokenizeHtml(html)) {
        if (token.kind == HtmlToken::Kind::StartTag && token.name == "meta") {
            const std::string* name = token.attribute("name");
            const std::string* content = token.attribute("content");
            if (name != nullptr && content != nullptr && AsciiLowered(*name) == "description") {
                return *content;
            }
        }
    }
    return {};
}

} // namespace

std::string AttributeText(std::string_view value) {
    std::string text;
    text.reserve(value.size());
    for (const char c : value) {
        switch (c) {
        case '&':
            text += "&amp;";
            break;
        case '<':
            text += "&lt;";
            break;
        case '>':
            text += "&gt;";
            break;
        case '"':
            text += "&quot;";
            break;
        // A percent sign is escaped so a value inside the page cannot form a %%...%% placeholder
        // for a later replace pass to fill.
        case '%':
            text += "&#37;";
            break;
        default:
            text += c;
        }
    }
    return text;
}

std::string PictureElement(const TemplateSlot& slot, const PagePicture& picture) {
    const auto [width, height] = shownSize(slot, picture.file.width, picture.file.height);
    std::string element = "<img src=\"" + AttributeText(picture.file.address) + "\" width=\"" + std::to_string(width) +
                          "\" height=\"" + std::to_string(height) + "\" alt=\"" +
                          (picture.decorative ? std::string() : AttributeText(picture.alt)) + "\"";
    for (const char* name : {"class", "style"}) {
        if (const std::optional<std::string> value = slot.attribute(name)) {
            element += " " + std::string(name) + "=\"" + AttributeText(*value) + "\"";
        }
    }
    // Only fold="below" makes the picture lazy. A missing fold attribute compares unequal and gets
    // the high fetch priority.
    element += slot.attribute("fold") == "below" ? " loading=\"lazy\" decoding=\"async\"" : " fetchpriority=\"high\"";
    return element + ">";
}

std::string AbsoluteAddress(std::string_view pageAddress, std::string_view relative) {
    // Anything other than an http(s) page address gives the empty string, which HeadPictureTags
    // reads as "no absolute page".
    if (!startsWithNoCase(pageAddress, "https://") && !startsWithNoCase(pageAddress, "http://")) {
        return {};
    }
    const std::size_t hostStart = pageAddress.find("//") + 2;
    std::string_view base = pageAddress.substr(0, pageAddress.find_first_of("?#"));
    const std::size_t pathStart = base.find('/', hostStart);
    if (pathStart == std::string_view::npos) {
        return std::string(base) + "/" + std::string(relative);
    }
    return std::string(base.substr(0, base.rfind('/') + 1)) + std::string(relative);
}

HeadTags HeadPictureTags(const PageHeadPictures& pictures, std::string_view title, std::string_view existingHead) {
    const std::vector<std::string> existing = metaKeysIn(existingHead);
    HeadTags tags;
    const auto add = [&](std::string_view kind, std::string_view key, std::string_view content) {
        // Keys passed here are lower-case like the collected ones, so a tag the head already has,
        // in any case, is not written twice. Empty content writes nothing.
        if (content.empty() || std::find(existing.begin(), existing.end(), key) != existing.end()) {
            return;
        }
        tags.meta += "<meta " + std::string(kind) + "=\"" + std::string(key) + "\" content=\"" +
                     AttributeText(content) + "\">\r\n";
    };
    const std::string description = descriptionIn(existingHead);
    // The title is decoded because AttributeText escapes it again; otherwise "&amp;" would reach
    // the tag as "&amp;amp;".
    const std::string shownTitle = DecodeCharacterReferences(title);
    // A card embedded as a data: address (clipboard mode) is not on the web for a social network to fetch.
    const bool cardOnTheWeb = !pictures.cardAddress.empty() && !startsWithNoCase(pictures.cardAddress, "data:");
    const std::string cardImage =
        cardOnTheWeb ? AbsoluteAddress(pictures.pageAddress, pictures.cardAddress) : std::string();
    const bool pageIsAbsolute = !AbsoluteAddress(pictures.pageAddress, "").empty();
    // The Open Graph and Twitter tags are written only if some card or page address is absolute.
    // og:image and its size tags are left out when there is no web card; the Twitter card then
    // falls back to "summary".
    if (cardOnTheWeb || pageIsAbsolute) {
        add("property", "og:title", shownTitle);
        add("property", "og:description", description);
        add("property", "og:type", "website");
        if (pageIsAbsolute) {
            add("property", "og:url", pictures.pageAddress);
        }
        add("property", "og:image", cardImage);
        if (!cardImage.empty()) {
            add("property", "og:image:width", std::to_string(pictures.cardWidth));
            add("property", "og:image:height", std::to_string(pictures.cardHeight));
        }
        add("name", "twitter:card", cardImage.empty() ? "summary" : "summary_large_image");
    }
    if (!pictures.tabIconAddress.empty()) {
        tags.icons = "<link rel=\"icon\" type=\"image/png\" sizes=\"32x32\" href=\"" +
                     AttributeText(pictures.tabIconAddress) + "\">";
    }
    if (!pictures.touchIconAddress.empty()) {
        tags.icons += std::string(tags.icons.empty() ? "" : "\r\n") + "<link rel=\"apple-touch-icon\" href=\"" +
                      AttributeText(pictures.touchIconAddress) + "\">";
    }
    return tags;
}

std::string WithHeadTags(std::string_view templateText, const HeadTags& tags) {
    const std::string lowered = AsciiLowered(templateText);
    const std::size_t headEnd = lowered.find("</head>");
    if (headEnd == std::string::npos || (tags.meta.empty() && tags.icons.empty())) {
        return std::string(templateText);
    }
    std::string page(templateText);
    // kEmptyIconLink is used as a placeholder for the icons only when it stands before the head's
    // end; otherwise the icons go before </head>.
    const std::size_t emptyIcon = page.find(kEmptyIconLink);
    std::string beforeHeadEnd = tags.meta;
    if (!tags.icons.empty() && (emptyIcon == std::string::npos || emptyIcon > headEnd)) {
        beforeHeadEnd += tags.icons + "\r\n";
    }
    // Inserting at headEnd leaves every earlier position unchanged, so emptyIcon, which lies
    // before headEnd, is still valid for the replace below.
    page.insert(headEnd, beforeHeadEnd);
    if (!tags.icons.empty() && emptyIcon != std::string::npos && emptyIcon < headEnd) {
        page.replace(emptyIcon, kEmptyIconLink.size(), tags.icons);
    }
    return page;
}

} // namespace optiloom

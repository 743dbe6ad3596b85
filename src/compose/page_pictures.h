// What the page's pictures put into it: the picture's <img> in the template's picture slot, the share card's Open
// Graph and Twitter tags, and the icons' links.
#pragma once

#include "compose/template_slots.h"

#include <optional>
#include <string>
#include <string_view>

namespace optiloom {

// A prepared picture as the page refers to it.
struct PagePictureFile {
    // Where the page finds it: an address relative to the page ("squeeze-files/cover-3fa9c2.webp") or a data:
    // address.
    std::string address;
    // Its size in pixels.
    int width = 0;
    int height = 0;
};

struct PagePicture {
    PagePictureFile file;
    // The description for people who cannot see it, in the page's encoding; ignored when decorative.
    std::string alt;
    bool decorative = false;
};

// The <img> for a picture slot: width and height are the size it is shown at (fitted within the slot's width and
// height, never above its own pixels), so the page does not move when it arrives; alt as given (alt="" when
// decorative); a slot with fold="below" gets loading="lazy", any other is fetched first (fetchpriority="high").
// The slot's class and style go on the element. Every value is written as an attribute value, with % as &#37; so no
// placeholder step of the generator reads into it.
std::string PictureElement(const TemplateSlot& slot, const PagePicture& picture);

// The share card and icons a page gets in its head.
struct PageHeadPictures {
    // The page's public address (absolute, http or https); without it, the tags that need an absolute address
    // (og:url, og:image) are left out.
    std::string pageAddress;
    // The card picture's address relative to the page ("squeeze-files/card-1a2b3c.jpg"); empty without a card.
    std::string cardAddress;
    int cardWidth = 0;
    int cardHeight = 0;
    // The icons' addresses (relative, or data: addresses); empty without an icon.
    std::string tabIconAddress;
    std::string touchIconAddress;

    bool empty() const {
        return pageAddress.empty() && cardAddress.empty() && tabIconAddress.empty() && touchIconAddress.empty();
    }
};

// The page's address resolved against the public address of the page: "https://example.com/offer/squeeze.htm"
// with "squeeze-files/card.jpg" gives "https://example.com/offer/squeeze-files/card.jpg". Empty when page is not
// an absolute http or https address.
std::string AbsoluteAddress(std::string_view pageAddress, std::string_view relative);

struct HeadTags {
    // The Open Graph and Twitter tags, one a line, each line ended with CR LF.
    std::string meta;
    // The icon links, one a line, each ended with CR LF except the last (they take the empty icon link's place).
    std::string icons;
};

// The tags for the head: og:title and og:description from the page's title and the
// description meta tag the user typed, og:type website, og:url and og:image (absolute only), twitter:card
// summary_large_image with a card picture (summary without), and the icon links. A tag whose property or name
// already stands in existingHead (the user's meta tags, the template's head) is left out: what the user typed
// wins and nothing is written twice.
HeadTags HeadPictureTags(const PageHeadPictures& pictures, std::string_view title, std::string_view existingHead);

// A template's icon link that needs no request, which the page's icon replaces.
inline constexpr std::string_view kEmptyIconLink = "<link rel=\"icon\" href=\"data:,\">";

// The template with the head tags in place: the icon links instead of kEmptyIconLink (or before </head> when the
// template has none), the meta tags on their own lines before the first </head>. Unchanged when there are no tags
// or the template has no </head>.
std::string WithHeadTags(std::string_view templateText, const HeadTags& tags);

// value as an attribute value in double quotes: & < > " and % written as references.
std::string AttributeText(std::string_view value);

} // namespace optiloom

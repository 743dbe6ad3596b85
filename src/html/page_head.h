// The head of a page as browsers build it: where it ends, its title and its description.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace optiloom {

struct PageHead {
    // The text of the first <title> anywhere in the page, white space collapsed; nothing without one.
    std::optional<std::string> title;
    // The content of the first description meta inside the head; nothing without one.
    std::optional<std::string> description;
    // True when a description meta stands after the head has ended, where search engines do not read it.
    bool descriptionAfterHead = false;
};

PageHead ReadPageHead(std::string_view page);

// The first piece of html that is not a head element, and so ends a head it stands in (text, a body element).
struct NonHeadContent {
    std::size_t offset = 0;
    // In words: the text "Buy now", the <div> tag.
    std::string what;
};

// What in html, read as the inside of a head, would end that head; nothing when all of it belongs there.
std::optional<NonHeadContent> FindNonHeadContent(std::string_view html);

} // namespace optiloom

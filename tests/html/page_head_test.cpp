// A page's head as browsers build it: what ends it, its title and its description.
#include "html/page_head.h"

#include "support/head_snippets.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace optiloom {
namespace {

// An empty found means FindNonHeadContent returns nothing. The offsets follow from the input:
// "<meta name=a content=b>" is 23 characters, so the <div> is at 23, and after "\r\n" the word
// starts at 25. Head elements, tracking scripts and a stray end tag do not end the head.
TEST(PageHead, findsWhatEndsAHeadAndWhere) {
    const struct {
        const char* what;
        std::string html;
        const char* found; // empty: nothing ends the head
        size_t offset;
    } rows[] = {
        {"head elements", "<meta name=\"description\" content=\"x\">\r\n<link rel=\"canonical\" href=\"/\">", "", 0},
        {"Meta Pixel", test::kMetaPixel, "", 0},
        {"Google tag", test::kGoogleTag, "", 0},
        {"a stray end tag is ignored", "<meta name=a content=b></div>", "", 0},
        {"a word", "<meta name=a content=b>\r\nBuy now!", "the text \"Buy now!\"", 25},
        {"a body element", "<meta name=a content=b><div>x</div>", "the <div> tag", 23},
        {"a line break tag", "<br>", "the <br> tag", 0},
        {"the head's end tag", "</head><meta name=description content=x>", "the </head> tag", 0},
        {"a long text is cut", std::string(50, 'a'), "the text \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...\"", 0},
    };
    for (const auto& row : rows) {
        const std::optional<NonHeadContent> found = FindNonHeadContent(row.html);
        EXPECT_EQ(found ? found->what : "", row.found) << row.what;
        if (found) {
            EXPECT_EQ(found->offset, row.offset) << row.what;
        }
    }
    // The title has its inner spaces and line break collapsed and its ends trimmed. The meta name
    // is matched regardless of case, the first description wins, and a description inside the body
    // is ignored.
    const PageHead head = ReadPageHead("<!DOCTYPE html><html><head><title> A \r\n title </title>"
                                       "<meta name=\"Description\" content=\"first\"><meta name=description "
                                       "content=second></head><body><meta name=description content=late></body>");
    EXPECT_EQ(head.title, "A title");
    EXPECT_EQ(head.description, "first");
    // The text "Oops" ends the head, so the description after it is not taken and
    // descriptionAfterHead is set. An empty title element gives "", while a page with no title
    // gives nullopt.
    const PageHead ended = ReadPageHead("<html><head><title></title>Oops<meta name=description content=x></head>");
    EXPECT_EQ(ended.title, "");
    EXPECT_EQ(ended.description, std::nullopt);
    EXPECT_TRUE(ended.descriptionAfterHead);
    EXPECT_EQ(ReadPageHead("<p>no head</p>").title, std::nullopt);
}

} // namespace
} // namespace optiloom

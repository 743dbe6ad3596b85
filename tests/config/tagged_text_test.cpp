// ExtractTagged: how one load cuts the entries out of the remaining text.
#include "config/tagged_text.h"

#include <gtest/gtest.h>

namespace optiloom {
namespace {

TEST(TaggedText, valueIsTheTextBetweenTheTags) {
    TaggedText text("x<%%A%%>one\r\ntwo<%%/A%%>\r\n");
    EXPECT_EQ(text.ExtractTagged("<%%A%%>", "<%%/A%%>"), "one\r\ntwo");
}

TEST(TaggedText, tagsMatchIgnoringTheCaseOfLettersOnly) {
    TaggedText text("<%%hcolor%%>#ff0000<%%/HCOLOR%%>");
    EXPECT_EQ(text.ExtractTagged("<%%HColor%%>", "<%%/HColor%%>"), "#ff0000");
    // Only a-z fold: a different non-letter byte is a different tag.
    TaggedText other("<%%A%%>v<%%\\A%%>");
    EXPECT_EQ(other.ExtractTagged("<%%A%%>", "<%%/A%%>"), "");
}

TEST(TaggedText, valueEndsAtTheFirstCloseTagInAnyCase) {
    TaggedText text("<%%Title%%>Free<%%/title%%> Report<%%/Title%%><%%Next%%>n<%%/Next%%>");
    EXPECT_EQ(text.ExtractTagged("<%%Title%%>", "<%%/Title%%>"), "Free");
    EXPECT_EQ(text.ExtractTagged("<%%Next%%>", "<%%/Next%%>"), "n");
}

TEST(TaggedText, keysAreFoundOnlyInOrder) {
    TaggedText text("<%%B%%>b<%%/B%%><%%A%%>a<%%/A%%><%%C%%>c<%%/C%%>");
    EXPECT_EQ(text.ExtractTagged("<%%A%%>", "<%%/A%%>"), "a");
    EXPECT_EQ(text.ExtractTagged("<%%B%%>", "<%%/B%%>"), ""); // stands before A
    EXPECT_EQ(text.ExtractTagged("<%%C%%>", "<%%/C%%>"), "c");
}

TEST(TaggedText, missingOpenTagLeavesThePosition) {
    TaggedText text("<%%A%%>a<%%/A%%><%%C%%>c<%%/C%%>");
    EXPECT_EQ(text.ExtractTagged("<%%B%%>", "<%%/B%%>"), "");
    EXPECT_EQ(text.ExtractTagged("<%%A%%>", "<%%/A%%>"), "a");
}

TEST(TaggedText, missingCloseTagGivesEmptyAndMovesPastTheOpenTag) {
    TaggedText text("<%%A%%>a<%%A%%>second<%%/A%%>");
    EXPECT_EQ(text.ExtractTagged("<%%A%%>", "<%%/Z%%>"), "");
    // The search goes on after the first open tag, so the second one is found next.
    EXPECT_EQ(text.ExtractTagged("<%%A%%>", "<%%/A%%>"), "second");
}

TEST(TaggedText, closeTagStaysInTheRemainingText) {
    // The close tag of one key can serve as the open tag of the next one.
    TaggedText text("<%%A%%>a<%%/A%%>b<%%/B%%>");
    EXPECT_EQ(text.ExtractTagged("<%%A%%>", "<%%/A%%>"), "a");
    EXPECT_EQ(text.ExtractTagged("<%%/A%%>", "<%%/B%%>"), "b");
}

} // namespace
} // namespace optiloom

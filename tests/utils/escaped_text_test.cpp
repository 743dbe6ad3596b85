// Text from outside made safe to show: control characters escaped, endless text cut with its length said.
#include "utils/escaped_text.h"

#include <gtest/gtest.h>

namespace optiloom {
namespace {

TEST(EscapedText, controlCharactersEscaped_andBack) {
    const std::string hostile = "\x1b]0;owned\x07\rforged line\nC:\\path\x7f\xc3\xa9";
    EXPECT_EQ(EscapeControlText(hostile), "\\x1b]0;owned\\x07\\x0dforged line\\x0aC:\\\\path\\x7f\xc3\xa9");
    EXPECT_EQ(UnescapeControlText(EscapeControlText(hostile)), hostile);
}

TEST(EscapedText, longText_cutOnAWholeCharacter_withItsLengthSaid) {
    const struct {
        std::string text;
        std::size_t limit;
        std::string cut;
    } rows[] = {
        {"short", 10, "short"},
        {"exactly10!", 10, "exactly10!"},
        {std::string(200'000, 'x'), 4, "xxxx... (200000 bytes in all)"},
        // "é" is two bytes: a cut between them keeps neither.
        {"abc\xc3\xa9z", 4, "abc... (6 bytes in all)"},
        {"abc\xc3\xa9z", 5, "abc\xc3\xa9... (6 bytes in all)"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(CutLongText(row.text, row.limit), row.cut) << row.text.substr(0, 20);
    }
}

} // namespace
} // namespace optiloom

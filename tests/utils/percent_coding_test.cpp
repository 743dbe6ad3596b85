/*
 * Checks that PercentEncode escapes each byte the predicate rejects as %XX in uppercase hex, and
 * that PercentDecode reverses any encoding, accepts either hex case and returns no value for a
 * malformed escape.
 */
#include "utils/percent_coding.h"

#include <gtest/gtest.h>

namespace optiloom {
namespace {

// Accepts only ASCII letters, so digits, blanks, '%', '/', NUL and bytes above 0x7F are all
// escaped.
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

TEST(PercentCoding, encodesEveryByteThePredicateRefuses) {
    // The 9-byte input holds a NUL, which must be escaped as %00 rather than ending the string.
    EXPECT_EQ(PercentEncode(std::string("ab c%\xE9/\x00z", 9), isLetter), std::string("ab%20c%25%E9%2F%00z"));
    EXPECT_EQ(PercentEncode("", isLetter), "");
}

TEST(PercentCoding, decodesWhatItEncodes) {
    const std::string every = [] {
        std::string bytes;
        for (int byte = 0; byte < 256; ++byte) {
            bytes += static_cast<char>(byte);
        }
        return bytes;
    }();
    EXPECT_EQ(PercentDecode(PercentEncode(every, isLetter)), every);
    EXPECT_EQ(PercentDecode("%2e%2E/x%41"), "../xA") << "either letter case";
}

TEST(PercentCoding, malformedEscape_decodesToNothing) {
    // A truncated escape or a non-hex digit makes the whole decode fail, not just that escape.
    for (const char* text : {"%", "a%4", "%zz", "%4g", "x%"}) {
        EXPECT_FALSE(PercentDecode(text).has_value()) << text;
    }
}

} // namespace
} // namespace optiloom

/*
 * Writes bytes as "%XX" escapes and reads such escapes back. PercentEncode walks the text byte by
 * byte, and a caller-chosen predicate decides which bytes stay. The two Uri functions only pick
 * that predicate. PercentDecode reverses the escaping and rejects the whole text on a malformed
 * escape.
 */
#include "percent_coding.h"

#include "conversions.h"

namespace optiloom {

std::string PercentEncode(std::string_view text, bool (*keepsAsIs)(char)) {
    std::string encoded;
    // The output is at least as long as the input, and each escaped byte adds two more.
    encoded.reserve(text.size());
    for (const char c : text) {
        if (keepsAsIs(c)) {
            encoded += c;
        } else {
            encoded += '%';
            // The unsigned cast keeps bytes above 0x7F positive, so 0xC3 becomes "%C3".
            AppendHexByte(encoded, static_cast<unsigned char>(c));
        }
    }
    return encoded;
}

bool IsUriUnreserved(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

std::string PercentEncodeUriComponent(std::string_view text) {
    return PercentEncode(text, IsUriUnreserved);
}

std::string PercentEncodeUriPath(std::string_view text) {
    // A lambda that captures nothing converts to the plain function pointer PercentEncode takes.
    return PercentEncode(text, [](char c) { return c == '/' || IsUriUnreserved(c); });
}

std::optional<std::string> PercentDecode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // Both digits must exist, so a "%4" at the end gives -1 and fails.
        const int high = i + 2 < text.size() ? HexDigitValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexDigitValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // "%2F" gives 2 * 16 + 15 = 47, a '/'. The decoded byte is not scanned again, so "%2541"
        // yields "%41".
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

} // namespace optiloom

#include "utils/escaped_text.h"

#include "utils/conversions.h"

namespace optiloom {

std::string EscapeControlText(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        // Unsigned, so bytes 0x80 and above (UTF-8 included) are never taken for control
        // characters.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            escaped += "\\\\";
        } else if (byte < 0x20 || byte == 0x7F) {
            escaped += "\\x";
            AppendHexByte(escaped, byte, HexCase::Lower);
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string CutLongText(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return std::string(text);
    }
    // text[limit] exists since the text is longer; "abé" (4 bytes), limit 3, meets A9, backs to 2:
    // "ab... (4 bytes in all)".
    std::size_t end = limit;
    // Back off the continuation bytes of a character the cut would split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(text.substr(0, end)) + "... (" + std::to_string(text.size()) + " bytes in all)";
}

std::string UnescapeControlText(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash as the last byte is copied as it is.
        if (text[i] != '\\' || i + 1 >= text.size()) {
            plain += text[i];
        } else if (text[i + 1] == '\\') {
            plain += '\\';
            ++i;
        } else if (text[i + 1] == 'x' && i + 3 < text.size() && HexDigitValue(text[i + 2]) >= 0 &&
                   HexDigitValue(text[i + 3]) >= 0) {
            // Digits of either letter case are read; i then moves past the backslash, x and both
            // digits.
            plain += static_cast<char>(HexDigitValue(text[i + 2]) * 16 + HexDigitValue(text[i + 3]));
            i += 3;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

} // namespace optiloom

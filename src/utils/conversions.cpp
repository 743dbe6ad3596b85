/*
 * Text-to-value conversions and small ASCII helpers used across the program, as independent free
 * functions with no shared state. Parsers that fail throw ConversionError quoting the text, while
 * readsAsNumber reports failure by returning false and feeds StrToBool. The hex helpers serve the
 * colour conversions, HexDigitValue for reading and AppendHexByte for writing, and every case
 * helper changes only ASCII letters, leaving bytes from 0x80 up unchanged.
 */
#include "conversions.h"

#include "errors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace optiloom {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

ConversionError notWholeNumber(std::string_view text) {
    return ConversionError("'" + std::string(text) + "' is not a valid whole number");
}

// A decimal number with an optional fraction and exponent, blanks allowed around it.
bool readsAsNumber(std::string_view text, double& value) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    size_t end = text.size();
    while (end > i && isBlank(text[end - 1])) {
        --end;
    }
    // Blanks around the number are allowed, but not between the sign and the digits.
    std::string_view body = text.substr(i, end - i);
    size_t p = 0;
    bool negative = false;
    if (p < body.size() && (body[p] == '+' || body[p] == '-')) {
        negative = body[p] == '-';
        ++p;
    }
    // Digits on either side of the point are enough: ".5" and "5." read, "." and "e5" do not.
    bool digits = false;
    double v = 0;
    while (p < body.size() && isDigit(body[p])) {
        v = v * 10 + (body[p] - '0');
        digits = true;
        ++p;
    }
    if (p < body.size() && body[p] == '.') {
        ++p;
        double scale = 0.1;
        while (p < body.size() && isDigit(body[p])) {
            v += (body[p] - '0') * scale;
            scale /= 10;
            digits = true;
            ++p;
        }
    }
    if (!digits) {
        return false;
    }
    if (p < body.size() && (body[p] == 'e' || body[p] == 'E')) {
        ++p;
        bool expNegative = false;
        if (p < body.size() && (body[p] == '+' || body[p] == '-')) {
            expNegative = body[p] == '-';
            ++p;
        }
        if (p >= body.size() || !isDigit(body[p])) {
            return false;
        }
        int exponent = 0;
        while (p < body.size() && isDigit(body[p])) {
            // Capping the exponent keeps the int from overflowing; pow then gives infinity or
            // zero, and an infinite value still counts as nonzero in StrToBool.
            exponent = std::min(exponent * 10 + (body[p] - '0'), 100000);
            ++p;
        }
        // Zero stays zero whatever the exponent (0 times an overflowing power would be NaN, read as true).
        if (v != 0) {
            v *= std::pow(10.0, expNegative ? -exponent : exponent);
        }
    }
    if (p != body.size()) {
        return false;
    }
    value = negative ? -v : v;
    return true;
}

} // namespace

std::string StripTrailingLineBreak(std::string_view text) {
    // Only a final CRLF pair is removed; a lone '\n' or '\r' stays.
    if (text.size() >= 2 && text[text.size() - 2] == '\r' && text.back() == '\n') {
        text.remove_suffix(2);
    }
    return std::string(text);
}

std::string ColorToHtml(TColor color) {
    std::string out = "#";
    // The low byte is written first: 0x00332211 becomes "#112233".
    for (int shift : {0, 8, 16}) {
        AppendHexByte(out, static_cast<unsigned char>(color >> shift));
    }
    return out;
}

TColor HtmlToColor(std::string_view text) {
    std::string bare;
    bare.reserve(std::min<size_t>(text.size(), 6));
    // '#' characters are skipped anywhere and only the first six other characters are kept.
    for (char c : text) {
        if (c != '#') {
            bare += c;
            if (bare.size() == 6) {
                break;
            }
        }
    }
    const auto piece = [&](size_t at) { return at < bare.size() ? bare.substr(at, 2) : std::string(); };
    // The pairs are reversed so the first pair ends in the low byte: "#112233" builds "$00332211"
    // and reads as 0x00332211. Short input keeps fewer digits, so "#123" reads as 0x312.
    const std::string numberText = "$00" + piece(4) + piece(2) + piece(0);
    TColor value = 0;
    for (size_t i = 1; i < numberText.size(); ++i) {
        const int d = HexDigitValue(numberText[i]);
        if (d < 0) {
            // The message quotes the rebuilt "$00..." text, not the caller's text.
            throw notWholeNumber(numberText);
        }
        value = (value << 4) | static_cast<TColor>(d);
    }
    return value;
}

std::int32_t StrToInt(std::string_view text) {
    size_t i = 0;
    // Only leading spaces are skipped; a trailing space, an empty string or a lone sign throws.
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size()) {
        throw notWholeNumber(text);
    }
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i])) {
            throw notWholeNumber(text);
        }
        magnitude = magnitude * 10 + (text[i] - '0');
        // The bound is one above the int32 maximum so "-2147483648" fits; "2147483648" passes here
        // and is refused once the sign is known.
        if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) {
            throw notWholeNumber(text);
        }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max()) {
        throw notWholeNumber(text);
    }
    return static_cast<std::int32_t>(value);
}

bool StrToBool(std::string_view text) {
    double number = 0;
    // Numbers are tried first, so "0.0" is false and "1e5" true; blanks are allowed around a
    // number but not around "true" or "false".
    if (readsAsNumber(text, number)) {
        return number != 0;
    }
    if (EqualsIgnoreAsciiCase(text, "true")) {
        return true;
    }
    if (EqualsIgnoreAsciiCase(text, "false")) {
        return false;
    }
    throw ConversionError("'" + std::string(text) + "' is not a valid truth value");
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

char HexDigit(unsigned value, HexCase letterCase) {
    static constexpr char kUpper[] = "0123456789ABCDEF";
    static constexpr char kLower[] = "0123456789abcdef";
    // Only the low four bits are used, so AppendHexByte can pass the whole byte for its second
    // digit.
    return (letterCase == HexCase::Upper ? kUpper : kLower)[value & 0xFu];
}

void AppendHexByte(std::string& out, unsigned char byte, HexCase letterCase) {
    out += HexDigit(byte >> 4u, letterCase);
    out += HexDigit(byte, letterCase);
}

char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string AsciiLowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), AsciiLower);
    return out;
}

std::string UpperAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), AsciiUpper);
    return out;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

bool StartsWithIgnoreAsciiCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoreAsciiCase(text.substr(0, prefix.size()), prefix);
}

// Letters compare case-insensitively by byte value after upper-casing; when one is a prefix of the
// other, the shorter comes first. Ties fall back to exact comparison so "A" sorts before "a" and
// distinct strings never compare equal.
bool LessIgnoreAsciiCase(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(AsciiUpper(a[i]));
        const auto y = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (x != y) {
            return x < y;
        }
    }
    if (a.size() != b.size()) {
        return a.size() < b.size();
    }
    return a < b;
}

std::string KilobytesText(std::size_t bytes) {
    char text[32];
    // The value is in units of 1024 bytes with one decimal: 1536 gives "1.5 KB".
    std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1024.0);
    return text;
}

} // namespace optiloom

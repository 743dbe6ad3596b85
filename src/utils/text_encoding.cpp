// Written by hand rather than with iconv or ICU: the files demand exact byte behaviour that those libraries do
// not promise. Windows-1252's five undefined bytes must read as the control characters of the same number and
// write back as the same bytes (iconv refuses them), invalid UTF-8 must fall back byte by byte without a
// replacement character, and a page's charset is found the way browsers pre-scan a page, not by a guess. The
// whole of it is two small tables and a few loops.
#include "text_encoding.h"

#include "conversions.h"
#include "trim.h"

#include <array>
#include <cstdint>

namespace optiloom {

namespace {

// The characters of bytes 80 to 9F hex; the rest of the code page is ASCII below and Latin-1 above.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char32_t kNoCharacter = 0xFFFFFFFF;

// The length of the valid UTF-8 sequence at the start of bytes and its character, or length 0.
struct Sequence {
    size_t length = 0;
    char32_t codePoint = kNoCharacter;
};

Sequence utf8SequenceAt(std::string_view bytes, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return {1, lead};
    }
    size_t length = 0;
    char32_t codePoint = 0;
    // The bounds of the second byte rule out overlong forms, surrogates and characters above U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {};
    }
    if (bytes.size() - at < length) {
        return {};
    }
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(i);
        if (next < low || next > high) {
            return {};
        }
        low = 0x80;
        high = 0xBF;
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    return {length, codePoint};
}

void appendUtf8(std::string& out, char32_t codePoint) {
    const auto put = [&](std::uint32_t value) { out += static_cast<char>(static_cast<unsigned char>(value)); };
    if (codePoint < 0x80) {
        put(codePoint);
    } else if (codePoint < 0x800) {
        put(0xC0 | (codePoint >> 6));
        put(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        put(0xE0 | (codePoint >> 12));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    } else {
        put(0xF0 | (codePoint >> 18));
        put(0x80 | ((codePoint >> 12) & 0x3F));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    }
}

// Calls visit(codePoint, bytesOfIt) for each character of a Unicode text; a byte that starts no valid sequence
// stands for its Windows-1252 character, so a text that is not valid UTF-8 still loses nothing.
template <class Visit> void forEachCharacter(std::string_view unicode, Visit&& visit) {
    for (size_t at = 0; at < unicode.size();) {
        const Sequence sequence = utf8SequenceAt(unicode, at);
        if (sequence.length == 0) {
            visit(Windows1252ToCodePoint(static_cast<unsigned char>(unicode[at])), std::string_view());
            ++at;
        } else {
            visit(sequence.codePoint, unicode.substr(at, sequence.length));
            at += sequence.length;
        }
    }
}

// Writes each character encoding holds as its bytes and every other one through escape.
template <class Escape> std::string encodeWith(std::string_view unicode, TextEncoding encoding, Escape&& escape) {
    std::string out;
    out.reserve(unicode.size());
    forEachCharacter(unicode, [&](char32_t codePoint, std::string_view utf8) {
        if (codePoint < 0x80) {
            out += static_cast<char>(codePoint);
        } else if (encoding == TextEncoding::Utf8) {
            if (utf8.empty()) {
                appendUtf8(out, codePoint);
            } else {
                out += utf8;
            }
        } else if (const auto byte =
                       encoding == TextEncoding::Windows1252 ? CodePointToWindows1252(codePoint) : std::nullopt) {
            out += static_cast<char>(*byte);
        } else {
            escape(out, codePoint);
        }
    });
    return out;
}

bool isAsciiSpace(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool startsWithNoCase(std::string_view text, size_t at, std::string_view prefix) {
    return StartsWithIgnoreAsciiCase(text.substr(at), prefix);
}

// The browsers' pre-scan of the first bytes of a page for a charset declaration. Running past the end of the
// scanned bytes ends the scan without a result, as in a browser.
class CharsetPrescan {
public:
    explicit CharsetPrescan(std::string_view bytes) : m_bytes(bytes) {}

    std::optional<TextEncoding> run() {
        while (m_at < m_bytes.size()) {
            if (startsWithNoCase(m_bytes, m_at, "<!--")) {
                const size_t end = m_bytes.find("-->", m_at + 2);
                if (end == std::string_view::npos) {
                    return std::nullopt;
                }
                m_at = end + 3;
            } else if (startsWithNoCase(m_bytes, m_at, "<meta") && m_at + 5 < m_bytes.size() &&
                       (isAsciiSpace(m_bytes[m_at + 5]) || m_bytes[m_at + 5] == '/')) {
                m_at += 6;
                if (const auto found = meta()) {
                    return found;
                }
                if (m_ranOut) {
                    return std::nullopt;
                }
            } else if (m_bytes[m_at] == '<' && m_at + 1 < m_bytes.size() &&
                       (isLetter(m_bytes[m_at + 1]) ||
                        (m_bytes[m_at + 1] == '/' && m_at + 2 < m_bytes.size() && isLetter(m_bytes[m_at + 2])))) {
                // Another tag: its attributes are read only to step over them, quoted '>' included.
                while (m_at < m_bytes.size() && !isAsciiSpace(m_bytes[m_at]) && m_bytes[m_at] != '>') {
                    ++m_at;
                }
                std::string name;
                std::string value;
                while (attribute(name, value)) {
                }
                if (m_ranOut) {
                    return std::nullopt;
                }
            } else if (startsWithNoCase(m_bytes, m_at, "<!") || startsWithNoCase(m_bytes, m_at, "</") ||
                       startsWithNoCase(m_bytes, m_at, "<?")) {
                const size_t end = m_bytes.find('>', m_at + 2);
                if (end == std::string_view::npos) {
                    return std::nullopt;
                }
                m_at = end + 1;
            } else {
                ++m_at;
            }
        }
        return std::nullopt;
    }

private:
    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    // The attributes of one meta element, after "<meta" and the blank or slash that followed it.
    std::optional<TextEncoding> meta() {
        bool gotPragma = false;
        std::optional<bool> needPragma;
        std::optional<TextEncoding> charset;
        bool seenHttpEquiv = false;
        bool seenContent = false;
        bool seenCharset = false;
        std::string name;
        std::string value;
        while (attribute(name, value)) {
            if (name == "http-equiv" && !seenHttpEquiv) {
                seenHttpEquiv = true;
                gotPragma = value == "content-type";
            } else if (name == "content" && !seenContent) {
                seenContent = true;
                if (!charset) {
                    if (const auto label = charsetInContent(value)) {
                        if ((charset = EncodingOfLabel(*label))) {
                            needPragma = true;
                        }
                    }
                }
            } else if (name == "charset" && !seenCharset) {
                seenCharset = true;
                charset = EncodingOfLabel(value);
                needPragma = false;
            }
        }
        if (m_ranOut || !needPragma || (*needPragma && !gotPragma)) {
            return std::nullopt;
        }
        return charset;
    }

    // The next attribute of a tag as name and value, lower-cased; false at the tag's end or the bytes' end.
    bool attribute(std::string& name, std::string& value) {
        name.clear();
        value.clear();
        while (more() && (isAsciiSpace(peek()) || peek() == '/')) {
            ++m_at;
        }
        if (!more() || peek() == '>') {
            return false;
        }
        for (;;) {
            if (!more()) {
                return false;
            }
            const char c = peek();
            if (c == '=' && !name.empty()) {
                ++m_at;
                return attributeValue(value);
            }
            if (isAsciiSpace(c)) {
                break;
            }
            if (c == '/' || c == '>') {
                return true;
            }
            name += AsciiLower(c);
            ++m_at;
        }
        while (more() && isAsciiSpace(peek())) {
            ++m_at;
        }
        if (!more()) {
            return false;
        }
        if (peek() != '=') {
            return true;
        }
        ++m_at;
        return attributeValue(value);
    }

    bool attributeValue(std::string& value) {
        while (more() && isAsciiSpace(peek())) {
            ++m_at;
        }
        if (!more()) {
            return false;
        }
        if (const char quote = peek(); quote == '"' || quote == '\'') {
            for (++m_at; more(); ++m_at) {
                if (peek() == quote) {
                    ++m_at;
                    return true;
                }
                value += AsciiLower(peek());
            }
            return false;
        }
        if (peek() == '>') {
            return true;
        }
        for (; more(); ++m_at) {
            if (isAsciiSpace(peek()) || peek() == '>') {
                return true;
            }
            value += AsciiLower(peek());
        }
        return false;
    }

    // The label after "charset=" in a content attribute, as browsers extract it.
    static std::optional<std::string> charsetInContent(std::string_view content) {
        for (size_t at = 0;;) {
            const size_t found = content.find("charset", at);
            if (found == std::string_view::npos) {
                return std::nullopt;
            }
            at = found + 7;
            while (at < content.size() && isAsciiSpace(content[at])) {
                ++at;
            }
            if (at >= content.size() || content[at] != '=') {
                continue;
            }
            ++at;
            while (at < content.size() && isAsciiSpace(content[at])) {
                ++at;
            }
            if (at >= content.size()) {
                return std::nullopt;
            }
            if (const char quote = content[at]; quote == '"' || quote == '\'') {
                const size_t close = content.find(quote, at + 1);
                if (close == std::string_view::npos) {
                    return std::nullopt;
                }
                return std::string(content.substr(at + 1, close - at - 1));
            }
            size_t end = at;
            while (end < content.size() && !isAsciiSpace(content[end]) && content[end] != ';') {
                ++end;
            }
            return std::string(content.substr(at, end - at));
        }
    }

    bool more() {
        if (m_at < m_bytes.size()) {
            return true;
        }
        m_ranOut = true;
        return false;
    }
    char peek() const { return m_bytes[m_at]; }

    std::string_view m_bytes;
    size_t m_at = 0;
    bool m_ranOut = false;
};

} // namespace

std::string_view EncodingName(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8:
        return "UTF-8";
    case TextEncoding::Windows1252:
        return "Windows-1252";
    case TextEncoding::OtherCharset:
        break;
    }
    return "another charset";
}

bool IsValidUtf8(std::string_view bytes) {
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = utf8SequenceAt(bytes, at).length;
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

bool IsAscii(std::string_view bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

TextEncoding DetectEncoding(std::string_view bytes) {
    return IsValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
}

char32_t Windows1252ToCodePoint(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : byte;
}

std::optional<unsigned char> CodePointToWindows1252(char32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        return static_cast<unsigned char>(codePoint);
    }
    for (size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == codePoint) {
            return static_cast<unsigned char>(0x80 + i);
        }
    }
    return std::nullopt;
}

std::string DecodeText(std::string_view bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::OtherCharset) {
        return DecodeText(bytes);
    }
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    if (encoding == TextEncoding::Windows1252) {
        for (const char c : bytes) {
            appendUtf8(out, Windows1252ToCodePoint(static_cast<unsigned char>(c)));
        }
        return out;
    }
    forEachCharacter(bytes, [&](char32_t codePoint, std::string_view utf8) {
        if (utf8.empty()) {
            appendUtf8(out, codePoint);
        } else {
            out += utf8;
        }
    });
    return out;
}

std::string DecodeText(std::string_view bytes) {
    return IsValidUtf8(bytes) ? std::string(bytes) : DecodeText(bytes, TextEncoding::Windows1252);
}

bool CanEncode(std::string_view unicode, TextEncoding encoding) {
    return EncodeTextExactly(unicode, encoding).has_value();
}

std::optional<std::string> EncodeTextExactly(std::string_view unicode, TextEncoding encoding) {
    bool lost = false;
    std::string out = encodeWith(unicode, encoding, [&](std::string&, char32_t) { lost = true; });
    if (lost) {
        return std::nullopt;
    }
    return out;
}

std::string EncodeForHtml(std::string_view unicode, TextEncoding encoding) {
    return encodeWith(unicode, encoding, [](std::string& out, char32_t codePoint) {
        out += "&#";
        out += std::to_string(static_cast<std::uint32_t>(codePoint));
        out += ';';
    });
}

std::string EncodeForCss(std::string_view unicode, TextEncoding encoding) {
    return encodeWith(unicode, encoding, [](std::string& out, char32_t codePoint) {
        // Six digits end the escape by themselves, so a letter or blank after it is never taken into it.
        out += '\\';
        for (int shift = 20; shift >= 0; shift -= 4) {
            out += HexDigit(static_cast<unsigned>(codePoint >> shift));
        }
    });
}

std::optional<TextEncoding> EncodingOfLabel(std::string_view label) {
    label = TrimWhere(label, isAsciiSpace);
    if (label.empty()) {
        return std::nullopt;
    }
    const std::string lower = AsciiLowered(label);
    // A page that declares UTF-16 is read as UTF-8 by browsers (its bytes were ASCII-compatible to be found).
    static constexpr std::string_view kUtf8Labels[] = {
        "unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8",   "utf-8",       "utf8",
        "x-unicode20utf8",   "csunicode",     "iso-10646-ucs-2", "ucs-2",       "unicode",
        "unicodefeff",       "utf-16",        "utf-16le",        "unicodefffe", "utf-16be",
    };
    static constexpr std::string_view kWindows1252Labels[] = {
        "ansi_x3.4-1968", "ascii",        "cp1252",   "cp819",          "csisolatin1",     "ibm819", "iso-8859-1",
        "iso-ir-100",     "iso8859-1",    "iso88591", "iso_8859-1",     "iso_8859-1:1987", "l1",     "latin1",
        "us-ascii",       "windows-1252", "x-cp1252", "x-user-defined",
    };
    for (const std::string_view known : kUtf8Labels) {
        if (lower == known) {
            return TextEncoding::Utf8;
        }
    }
    for (const std::string_view known : kWindows1252Labels) {
        if (lower == known) {
            return TextEncoding::Windows1252;
        }
    }
    return TextEncoding::OtherCharset;
}

TextEncoding DetectPageEncoding(std::string_view page) {
    if (page.starts_with("\xEF\xBB\xBF")) {
        return TextEncoding::Utf8;
    }
    // A UTF-16 byte order mark: the page is not ASCII-compatible, so only what every charset shares goes in.
    if (page.starts_with("\xFE\xFF") || page.starts_with("\xFF\xFE")) {
        return TextEncoding::OtherCharset;
    }
    constexpr size_t kPrescanBytes = 1024;
    if (const auto declared = CharsetPrescan(page.substr(0, kPrescanBytes)).run()) {
        return *declared;
    }
    return DetectEncoding(page);
}

} // namespace optiloom

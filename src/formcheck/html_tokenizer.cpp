/*
 * Splits HTML into start tags, end tags, text and comments in one left-to-right pass, and gives
 * each its byte offset in the input. Tokenizer::run jumps from '<' to '<' and asks markup to read
 * a comment or tag there. It then inserts the text before that point ahead of the tokens markup
 * produced; a '<' that starts nothing stays in the text. After the start tag of a raw-text
 * element, rawText takes everything up to that element's end tag as a single text token. Tag and
 * attribute names are lowered, values pass through DecodeCharacterReferences, and input that ends
 * inside a tag drops that tag and all that follows.
 */
#include "formcheck/html_tokenizer.h"

#include "utils/conversions.h"
#include "utils/trim.h"

#include <array>
#include <cstdint>

namespace optiloom {

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Elements whose contents are read as raw text up to their own end tag.
bool isRawTextElement(std::string_view name) {
    static constexpr std::array<std::string_view, 8> kNames = {"script", "style",  "textarea", "title",
                                                               "xmp",    "iframe", "noembed",  "noframes"};
    for (std::string_view raw : kNames) {
        if (name == raw) {
            return true;
        }
    }
    return false;
}

// Invalid code points (0, surrogates, anything past 0x10FFFF) become U+FFFD; é, 0xE9, takes the
// two-byte branch and becomes 0xC3 0xA9.
void appendUtf8(std::string& out, std::uint32_t code) {
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        code = 0xFFFD;
    }
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

class Tokenizer {
public:
    explicit Tokenizer(std::string_view html) : m_html(html) {}

    std::vector<HtmlToken> run() {
        // textStart marks where the pending text began; it moves past each piece of markup that is
        // read.
        std::size_t textStart = 0;
        while (m_pos < m_html.size()) {
            const std::size_t lt = m_html.find('<', m_pos);
            if (lt == std::string_view::npos) {
                break;
            }
            m_pos = lt;
            const std::size_t before = m_tokens.size();
            // A '<' that opens no markup stays part of the text, and the search resumes right
            // after it, as in "a < b".
            if (!markup()) {
                m_pos = lt + 1;
                continue;
            }
            // The text before the markup goes in front of what the markup produced.
            if (lt > textStart) {
                HtmlToken text;
                text.kind = HtmlToken::Kind::Text;
                text.text = m_html.substr(textStart, lt - textStart);
                text.offset = textStart;
                m_tokens.insert(m_tokens.begin() + static_cast<std::ptrdiff_t>(before), std::move(text));
            }
            textStart = m_pos;
            // markup flagged a raw-text element, so its contents are read at once and no '<'
            // inside a script or style is taken as markup.
            if (m_rawEnd != std::string_view::npos) {
                rawText();
                textStart = m_pos;
            }
        }
        // Trailing text is dropped when a tag was cut off, together with the tag itself.
        if (textStart < m_html.size() && !m_cutOff) {
            HtmlToken text;
            text.kind = HtmlToken::Kind::Text;
            text.text = m_html.substr(textStart);
            text.offset = textStart;
            m_tokens.push_back(std::move(text));
        }
        return std::move(m_tokens);
    }

private:
    bool at(std::size_t position, char c) const { return position < m_html.size() && m_html[position] == c; }

    // Reads the markup starting at m_pos ('<'); false when the '<' starts none and is text.
    bool markup() {
        const std::size_t start = m_pos;
        if (m_html.compare(start, 4, "<!--") == 0) {
            // An unterminated comment runs to the end of the input.
            std::size_t end = m_html.find("-->", start + 4);
            // "<!-->" and "<!--->" end at once.
            if (m_html.compare(start + 4, 1, ">") == 0) {
                end = start + 2;
            } else if (m_html.compare(start + 4, 2, "->") == 0) {
                end = start + 3;
            }
            // For "<!-->" end is start + 2, so the content is empty and reading resumes after the
            // '>' at start + 5.
            const std::size_t contentEnd = end == std::string_view::npos ? m_html.size() : end;
            pushComment(start,
                        m_html.substr(std::min(start + 4, contentEnd), contentEnd - std::min(start + 4, contentEnd)));
            m_pos = end == std::string_view::npos ? m_html.size() : end + 3;
            return true;
        }
        // '<!', '<?', and '</' followed by anything other than a letter or '>', are read as bogus
        // comments up to the first '>', so "<?php ... ?>" becomes a comment.
        if (at(start + 1, '!') || at(start + 1, '?') ||
            (at(start + 1, '/') && !at(start + 2, '>') && start + 2 < m_html.size() &&
             !isAsciiLetter(m_html[start + 2]))) {
            const std::size_t end = m_html.find('>', start + 2);
            const std::size_t contentEnd = end == std::string_view::npos ? m_html.size() : end;
            pushComment(start, m_html.substr(start + 2, contentEnd - (start + 2)));
            m_pos = end == std::string_view::npos ? m_html.size() : end + 1;
            return true;
        }
        if (at(start + 1, '/') && at(start + 2, '>')) {
            // "</>" is dropped.
            m_pos = start + 3;
            return true;
        }
        const bool endTag = at(start + 1, '/');
        const std::size_t nameStart = start + (endTag ? 2 : 1);
        // A '<' not followed by a letter is not a tag and is left as text.
        if (nameStart >= m_html.size() || !isAsciiLetter(m_html[nameStart])) {
            return false;
        }
        HtmlToken tag;
        tag.kind = endTag ? HtmlToken::Kind::EndTag : HtmlToken::Kind::StartTag;
        tag.offset = start;
        std::size_t p = nameStart;
        while (p < m_html.size() && !IsHtmlSpace(m_html[p]) && m_html[p] != '/' && m_html[p] != '>') {
            ++p;
        }
        tag.name = AsciiLowered(m_html.substr(nameStart, p - nameStart));
        // End tags are read the same way, but their attributes are thrown away.
        if (!attributes(p, endTag ? nullptr : &tag.attributes)) {
            // Cut off by the end of the input: browsers drop the tag and everything after it.
            m_pos = m_html.size();
            m_cutOff = true;
            return true;
        }
        m_pos = p;
        if (!endTag && isRawTextElement(tag.name)) {
            // Any value other than npos only tells run to call rawText next.
            m_rawEnd = 0;
            m_rawName = tag.name;
        }
        m_tokens.push_back(std::move(tag));
        return true;
    }

    // Reads attributes from p up to and past the closing '>'; false when the input ends first.
    bool attributes(std::size_t& p, std::vector<HtmlAttribute>* out) {
        for (;;) {
            // '/' between attributes is skipped like a space, as in "<br/>".
            while (p < m_html.size() && (IsHtmlSpace(m_html[p]) || m_html[p] == '/')) {
                ++p;
            }
            if (p >= m_html.size()) {
                return false;
            }
            if (m_html[p] == '>') {
                ++p;
                return true;
            }
            const std::size_t nameStart = p;
            // A name may start with '='; it ends at a space, '/', '>' or '='.
            ++p;
            while (p < m_html.size() && !IsHtmlSpace(m_html[p]) && m_html[p] != '/' && m_html[p] != '>' &&
                   m_html[p] != '=') {
                ++p;
            }
            const std::string_view name = m_html.substr(nameStart, p - nameStart);
            std::size_t q = p;
            while (q < m_html.size() && IsHtmlSpace(m_html[q])) {
                ++q;
            }
            std::string_view value;
            // Without '=' the value stays empty, so "<input required>" gives required an empty
            // value.
            if (q < m_html.size() && m_html[q] == '=') {
                ++q;
                while (q < m_html.size() && IsHtmlSpace(m_html[q])) {
                    ++q;
                }
                if (q >= m_html.size()) {
                    return false;
                }
                // A quoted value may hold spaces and '>'; if its quote never closes, the whole tag
                // counts as cut off.
                if (m_html[q] == '"' || m_html[q] == '\'') {
                    const std::size_t close = m_html.find(m_html[q], q + 1);
                    if (close == std::string_view::npos) {
                        return false;
                    }
                    value = m_html.substr(q + 1, close - q - 1);
                    p = close + 1;
                } else {
                    // An unquoted value ends only at a space or '>', so "href=/x/" keeps both
                    // slashes.
                    const std::size_t valueStart = q;
                    while (q < m_html.size() && !IsHtmlSpace(m_html[q]) && m_html[q] != '>') {
                        ++q;
                    }
                    value = m_html.substr(valueStart, q - valueStart);
                    p = q;
                }
            }
            if (out != nullptr) {
                std::string lowerName = AsciiLowered(name);
                bool repeated = false;
                // Only the first of a repeated name is kept, compared after lowering, so NAME and
                // name are repeats.
                for (const HtmlAttribute& existing : *out) {
                    if (existing.name == lowerName) {
                        repeated = true;
                        break;
                    }
                }
                if (!repeated) {
                    out->push_back({std::move(lowerName), DecodeCharacterReferences(value)});
                }
            }
        }
    }

    // The contents of a raw-text element, up to "</name" followed by a space, '/' or '>'.
    void rawText() {
        m_rawEnd = std::string_view::npos;
        const std::size_t contentStart = m_pos;
        std::size_t search = m_pos;
        std::size_t end = m_html.size();
        while (search < m_html.size()) {
            const std::size_t lt = m_html.find("</", search);
            if (lt == std::string_view::npos) {
                break;
            }
            // The name is matched without case, so "</SCRIPT>" ends a script, but "</scripts" does
            // not, because the next character must be a space, '/' or '>'.
            const std::size_t after = lt + 2 + m_rawName.size();
            if (after <= m_html.size() && AsciiLowered(m_html.substr(lt + 2, m_rawName.size())) == m_rawName &&
                (after == m_html.size() || IsHtmlSpace(m_html[after]) || m_html[after] == '/' ||
                 m_html[after] == '>')) {
                end = lt;
                break;
            }
            search = lt + 2;
        }
        // With no end tag the contents run to the end of the input; empty contents make no token.
        if (end > contentStart) {
            HtmlToken text;
            text.kind = HtmlToken::Kind::Text;
            text.text = m_html.substr(contentStart, end - contentStart);
            text.offset = contentStart;
            m_tokens.push_back(std::move(text));
        }
        // Reading stops at the end tag itself, so run reads it next as an EndTag token.
        m_pos = end;
    }

    void pushComment(std::size_t start, std::string_view content) {
        HtmlToken comment;
        comment.kind = HtmlToken::Kind::Comment;
        comment.text = content;
        comment.offset = start;
        m_tokens.push_back(std::move(comment));
    }

    std::string_view m_html;
    std::size_t m_pos = 0;
    std::vector<HtmlToken> m_tokens;
    // Set after the start tag of a raw-text element: its contents come next.
    std::size_t m_rawEnd = std::string_view::npos;
    std::string m_rawName;
    bool m_cutOff = false;
};

} // namespace

bool IsHtmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string_view TrimHtmlSpace(std::string_view text) {
    return TrimWhere(text, IsHtmlSpace);
}

// Exact match on the stored name; names are stored lowered, so callers must pass lowercase.
const std::string* HtmlToken::attribute(std::string_view attributeName) const {
    for (const HtmlAttribute& entry : attributes) {
        if (entry.name == attributeName) {
            return &entry.value;
        }
    }
    return nullptr;
}

std::vector<HtmlToken> TokenizeHtml(std::string_view html) {
    return Tokenizer(html).run();
}

std::string DecodeCharacterReferences(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    std::size_t p = 0;
    while (p < value.size()) {
        const std::size_t amp = value.find('&', p);
        if (amp == std::string_view::npos) {
            out.append(value.substr(p));
            break;
        }
        out.append(value.substr(p, amp - p));
        p = amp + 1;
        // Numeric references are decimal, or hex after x or X, with the ';' optional.
        if (p < value.size() && value[p] == '#') {
            std::size_t q = p + 1;
            const bool hex = q < value.size() && (value[q] == 'x' || value[q] == 'X');
            if (hex) {
                ++q;
            }
            std::uint32_t code = 0;
            const std::size_t digitsStart = q;
            while (q < value.size()) {
                const char c = value[q];
                const int digit = hex ? HexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
                if (digit < 0) {
                    break;
                }
                // Once the code passes 0x10FFFF it stops growing, which keeps it inside 32 bits,
                // and appendUtf8 then writes U+FFFD.
                code = code > 0x10FFFF ? code : code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
                ++q;
            }
            // No digits, as in "&#;", keeps the '&' and leaves the rest to be copied as text.
            if (q == digitsStart) {
                out += '&';
                continue;
            }
            // "&#x41;" and "&#65" both give "A".
            appendUtf8(out, code);
            p = q < value.size() && value[q] == ';' ? q + 1 : q;
            continue;
        }
        static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kNamed = {
            {{"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"}}};
        bool matched = false;
        for (const auto& [name, text] : kNamed) {
            // Only these six names are known, matched as a prefix with the ';' optional, so "&ltx"
            // becomes "<x"; any other name keeps its '&'.
            if (value.compare(p, name.size(), name) == 0) {
                out.append(text);
                p += name.size();
                if (p < value.size() && value[p] == ';') {
                    ++p;
                }
                matched = true;
                break;
            }
        }
        if (!matched) {
            out += '&';
        }
    }
    return out;
}

} // namespace optiloom

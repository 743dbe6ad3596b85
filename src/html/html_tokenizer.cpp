/*
 * Splits HTML into tags, text and comments in one forward pass. ScanHtml runs a Tokenizer that
 * jumps from one '<' to the next, reads the markup there and hands each token to the caller's
 * visitor. The text between markup builds up from m_textStart and is handed on as one token just
 * before the next token. Script elements, raw-text elements and SVG or MathML content change how
 * what follows them is read. When the input ends inside a comment, tag, CDATA section or raw-text
 * element, the tokenizer records what was left open and stops; TokenizeHtml collects the tokens.
 */
#include "html/html_tokenizer.h"

#include "utils/conversions.h"
#include "utils/trim.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <unordered_set>

namespace optiloom {

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Elements whose contents the tokenizer reads as text up to their own end tag (scripting on, as in browsers).
bool isRawTextElement(std::string_view name) {
    // Script is not listed: scriptEnd finds its end with its own escape rules.
    return IsOneOf(name, {"style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "noscript"});
}

// Start tags that end SVG or MathML content and go back to HTML.
bool leavesForeignContent(std::string_view name) {
    return IsOneOf(name,
                   {"b",     "big",   "blockquote", "body",   "br",   "center", "code",  "dd", "div",  "dl",   "dt",
                    "em",    "embed", "h1",         "h2",     "h3",   "h4",     "h5",    "h6", "head", "hr",   "i",
                    "img",   "li",    "listing",    "menu",   "meta", "nobr",   "ol",    "p",  "pre",  "ruby", "s",
                    "small", "span",  "strong",     "strike", "sub",  "sup",    "table", "tt", "u",    "ul",   "var"});
}

// Encodes a code point as UTF-8; zero, values past U+10FFFF and surrogates become U+FFFD. Example:
// 0x20AC is written as the three bytes E2 82 AC.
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

// Holds the read position, the start of pending text, the SVG/MathML nesting depth and what was
// left open; one instance reads one input once.
class Tokenizer {
public:
    Tokenizer(std::string_view html, const HtmlTokenVisitor& visit) : m_html(html), m_visit(visit) {}

    HtmlLeftOpen run() {
        // Stops as soon as something is left open; leaveOpen also moves m_pos to the end.
        while (m_pos < m_html.size() && m_open.kind == HtmlLeftOpen::Kind::Nothing) {
            const std::size_t lt = m_html.find('<', m_pos);
            if (lt == std::string_view::npos) {
                break;
            }
            m_pos = lt;
            if (!markup()) {
                // The '<' stays in the pending text because m_textStart is not moved; scanning
                // resumes after it.
                m_pos = lt + 1;
            }
        }
        // Each leaveOpen path has already handed on the text before it, so the rest is flushed
        // only when the input ended cleanly.
        if (m_open.kind == HtmlLeftOpen::Kind::Nothing) {
            flushText(m_html.size());
        }
        return std::move(m_open);
    }

private:
    bool at(std::size_t position, char c) const { return position < m_html.size() && m_html[position] == c; }

    // The end of the input also ends a name, so a tag name can run to the last byte.
    bool endsName(std::size_t position) const {
        return position >= m_html.size() || IsHtmlSpace(m_html[position]) || m_html[position] == '/' ||
               m_html[position] == '>';
    }

    // Whether "</name" followed by a space, '/', '>' or the end of the input starts at position.
    bool endTagOf(std::size_t position, std::string_view name) const {
        // name must be lower case: the input is lowered character by character, so "</SCRIPT>"
        // matches "script".
        if (!at(position, '<') || !at(position + 1, '/') || position + 2 + name.size() > m_html.size()) {
            return false;
        }
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (AsciiLower(m_html[position + 2 + i]) != name[i]) {
                return false;
            }
        }
        return endsName(position + 2 + name.size());
    }

    // The text read since the last token, up to end, as one token.
    void flushText(std::size_t end) {
        // An empty range hands on nothing, but m_textStart still moves to end.
        if (end > m_textStart) {
            HtmlToken text;
            text.kind = HtmlToken::Kind::Text;
            text.text = m_html.substr(m_textStart, end - m_textStart);
            text.offset = m_textStart;
            m_visit(text);
        }
        m_textStart = end;
    }

    void leaveOpen(HtmlLeftOpen::Kind kind, std::string name, std::size_t offset) {
        // Moving m_pos to the end stops run's loop after this token.
        m_open = {kind, std::move(name), offset};
        m_pos = m_html.size();
    }

    // Hands on the text before start, then a comment whose text runs from contentStart to
    // contentEnd, and resumes at next.
    void comment(std::size_t start, std::size_t contentStart, std::size_t contentEnd, std::size_t next) {
        flushText(start);
        HtmlToken token;
        token.kind = HtmlToken::Kind::Comment;
        token.text = m_html.substr(contentStart, contentEnd - contentStart);
        token.offset = start;
        m_visit(token);
        m_pos = next;
        m_textStart = next;
    }

    // Reads the markup starting at m_pos ('<'); false when the '<' starts none and is text.
    bool markup() {
        const std::size_t start = m_pos;
        if (m_html.compare(start, 4, "<!--") == 0) {
            commentFrom(start);
            return true;
        }
        // CDATA sections exist only inside svg or math; elsewhere "<![CDATA[" falls through to the
        // bogus-comment branch below.
        if (m_foreignDepth > 0 && m_html.compare(start, 9, "<![CDATA[") == 0) {
            const std::size_t end = m_html.find("]]>", start + 9);
            if (end == std::string_view::npos) {
                flushText(start);
                // An unclosed section gives no token for its contents; only what was left open is
                // recorded.
                leaveOpen(HtmlLeftOpen::Kind::CData, {}, start);
                return true;
            }
            // The section's contents are text.
            flushText(start);
            // The text token holds the section's contents, without "<![CDATA[" and "]]>".
            m_textStart = start + 9;
            flushText(end);
            m_pos = end + 3;
            m_textStart = m_pos;
            return true;
        }
        const bool endTag = at(start + 1, '/');
        // "<!", "<?" and "</" followed by something other than a letter or '>' open a bogus
        // comment whose text runs from after those two characters to the next '>', so "<?xml v?>"
        // gives "xml v?".
        if (at(start + 1, '!') || at(start + 1, '?') ||
            (endTag && start + 2 < m_html.size() && !isAsciiLetter(m_html[start + 2]) && m_html[start + 2] != '>')) {
            const std::size_t end = m_html.find('>', start + 2);
            if (end == std::string_view::npos) {
                comment(start, start + 2, m_html.size(), m_html.size());
                // The left-open record names the two opening characters, such as "<!" or "</".
                leaveOpen(HtmlLeftOpen::Kind::BogusComment, std::string(m_html.substr(start, 2)), start);
                return true;
            }
            comment(start, start + 2, end, end + 1);
            return true;
        }
        if (endTag && at(start + 2, '>')) {
            // "</>" is dropped.
            flushText(start);
            m_pos = start + 3;
            m_textStart = m_pos;
            return true;
        }
        const std::size_t nameStart = start + (endTag ? 2 : 1);
        // No letter after "<" or "</": "a < b", and a "</" at the very end, stay text.
        if (nameStart >= m_html.size() || !isAsciiLetter(m_html[nameStart])) {
            return false;
        }
        tag(start, nameStart, endTag);
        return true;
    }

    void commentFrom(std::size_t start) {
        // "<!-->" and "<!--->" end at once.
        if (at(start + 4, '>')) {
            comment(start, start + 4, start + 4, start + 5);
            return;
        }
        if (at(start + 4, '-') && at(start + 5, '>')) {
            comment(start, start + 4, start + 4, start + 6);
            return;
        }
        // Ends at the first "-->" or "--!>".
        std::size_t dashes = m_html.find("--", start + 4);
        while (dashes != std::string_view::npos) {
            if (at(dashes + 2, '>')) {
                comment(start, start + 4, dashes, dashes + 3);
                return;
            }
            if (at(dashes + 2, '!') && at(dashes + 3, '>')) {
                comment(start, start + 4, dashes, dashes + 4);
                return;
            }
            // The search resumes one character on, so in "<!-- a --->" the match is the last two
            // dashes and the comment's text is " a -".
            dashes = m_html.find("--", dashes + 1);
        }
        comment(start, start + 4, m_html.size(), m_html.size());
        // An unclosed comment still hands on its text up to the end before recording that it was
        // left open.
        leaveOpen(HtmlLeftOpen::Kind::Comment, {}, start);
    }

    void tag(std::size_t start, std::size_t nameStart, bool endTag) {
        HtmlToken token;
        token.kind = endTag ? HtmlToken::Kind::EndTag : HtmlToken::Kind::StartTag;
        token.offset = start;
        std::size_t p = nameStart;
        // The name runs to a space, '/', '>' or the end, and may hold any other characters after
        // its first letter.
        while (!endsName(p)) {
            ++p;
        }
        token.name = AsciiLowered(m_html.substr(nameStart, p - nameStart));
        if (!attributes(p, token, endTag)) {
            // Cut off by the end of the input: browsers drop the tag, and on a page it takes in what follows.
            flushText(start);
            // An end tag is recorded as its name with a leading '/', as in "/div".
            leaveOpen(HtmlLeftOpen::Kind::Tag, endTag ? "/" + token.name : std::move(token.name), start);
            return;
        }
        flushText(start);
        // p is past the tag's '>' here, so text resumes right after it.
        m_pos = p;
        m_textStart = p;
        const std::string name = token.name;
        const bool selfClosing = token.selfClosing;
        m_visit(token);
        if (endTag) {
            // Only end tags of svg or math close foreign content, and the depth never drops below
            // zero.
            if ((name == "svg" || name == "math") && m_foreignDepth > 0) {
                --m_foreignDepth;
            }
            return;
        }
        // Inside svg or math, a start tag from leavesForeignContent drops all foreign nesting and
        // is then read as HTML; any other tag is not, so a <style> inside svg is not raw text.
        if (m_foreignDepth > 0) {
            if (leavesForeignContent(name)) {
                m_foreignDepth = 0;
            } else {
                // A nested svg or math deepens the nesting unless it is self-closing, as "<svg/>"
                // is.
                if ((name == "svg" || name == "math") && !selfClosing) {
                    ++m_foreignDepth;
                }
                return;
            }
        }
        if ((name == "svg" || name == "math") && !selfClosing) {
            ++m_foreignDepth;
        } else if (name == "script") {
            rawContents(start, name, scriptEnd(m_pos));
        } else if (isRawTextElement(name)) {
            // Tries each "</" until one is this element's end tag, so "<title>a</b></title>" has
            // the text "a</b>".
            std::size_t end = m_html.find("</", m_pos);
            while (end != std::string_view::npos && !endTagOf(end, name)) {
                end = m_html.find("</", end + 2);
            }
            rawContents(start, name, end);
        } else if (name == "plaintext") {
            // Nothing ends it: the rest of the input is text.
            m_textStart = m_pos;
            flushText(m_html.size());
            leaveOpen(HtmlLeftOpen::Kind::RawText, name, start);
        }
    }

    // The contents of the element that starts at start, up to end (its end tag, or npos when it has none).
    void rawContents(std::size_t start, const std::string& name, std::size_t end) {
        // No end tag: all the rest is the element's text, and the element is recorded as left
        // open.
        if (end == std::string_view::npos) {
            flushText(m_html.size());
            leaveOpen(HtmlLeftOpen::Kind::RawText, name, start);
            return;
        }
        // tag() set m_textStart just past the start tag, so the text token holds the contents
        // alone; m_pos stops at the end tag so that run reads it next as an ordinary end tag.
        flushText(end);
        m_pos = end;
    }

    // Where the script that starts at from ends ("</script" read in the script data states, with the "<!--"
    // escapes that let a script hold "<script>...</script>"), or npos.
    std::size_t scriptEnd(std::size_t from) const {
        // The states follow HTML's script data states: "<!--" enters the escaped states, "<script"
        // inside them enters the double-escaped ones, where "</script" only returns to escaped,
        // and "-->" returns to plain data. Example: in "<!-- w('<script></script>') -->x</script>"
        // the first "</script" only leaves double escaping, and the second ends the script.
        enum class State { Data, Escaped, EscapedDash, EscapedDashDash, Double, DoubleDash, DoubleDashDash };
        State state = State::Data;
        std::size_t p = from;
        const auto letters = [this](std::size_t q) {
            while (q < m_html.size() && isAsciiLetter(m_html[q])) {
                ++q;
            }
            return q;
        };
        const auto isScriptWord = [this](std::size_t begin, std::size_t end) {
            // "script" counts only when a space, '/' or '>' follows it, and not at the end of the
            // input.
            return end - begin == 6 && AsciiLowered(m_html.substr(begin, 6)) == "script" && end < m_html.size() &&
                   endsName(end);
        };
        while (p < m_html.size()) {
            const char c = m_html[p];
            if (state == State::Data) {
                // Plain data jumps from '<' to '<'; only "</script" and "<!--" matter there.
                const std::size_t lt = m_html.find('<', p);
                if (lt == std::string_view::npos) {
                    return std::string_view::npos;
                }
                if (endTagOf(lt, "script")) {
                    return lt;
                }
                if (m_html.compare(lt, 4, "<!--") == 0) {
                    // Entering at EscapedDashDash lets "<!-->" return to data at once.
                    state = State::EscapedDashDash;
                    p = lt + 4;
                } else {
                    p = lt + 1;
                }
                continue;
            }
            const bool doubled = state == State::Double || state == State::DoubleDash || state == State::DoubleDashDash;
            if (c == '<') {
                if (!doubled && endTagOf(p, "script")) {
                    return p;
                }
                if (doubled && at(p + 1, '/')) {
                    const std::size_t end = letters(p + 2);
                    // "</script" inside double escaping returns to escaped without ending the
                    // script; end + 1 skips the character after the word.
                    if (isScriptWord(p + 2, end)) {
                        state = State::Escaped;
                        p = end + 1;
                        continue;
                    }
                    state = State::Double;
                    // At least two characters are consumed, so the loop always advances.
                    p = end > p + 2 ? end : p + 2;
                    continue;
                }
                // Any other "</" in escaped script only skips its two characters.
                if (!doubled && at(p + 1, '/')) {
                    state = State::Escaped;
                    p += 2;
                    continue;
                }
                const std::size_t end = letters(p + 1);
                if (!doubled && isScriptWord(p + 1, end)) {
                    state = State::Double;
                    p = end + 1;
                    continue;
                }
                state = doubled ? State::Double : State::Escaped;
                p = end > p + 1 ? end : p + 1;
                continue;
            }
            // Dashes are counted up to two; a third keeps the DashDash state, so "--->" also ends
            // the escape.
            if (c == '-') {
                if (state == State::Escaped || state == State::Double) {
                    state = doubled ? State::DoubleDash : State::EscapedDash;
                } else if (state == State::EscapedDash || state == State::DoubleDash) {
                    state = doubled ? State::DoubleDashDash : State::EscapedDashDash;
                }
            } else if (c == '>' && (state == State::EscapedDashDash || state == State::DoubleDashDash)) {
                state = State::Data;
            } else {
                // Any other character resets the dash count.
                state = doubled ? State::Double : State::Escaped;
            }
            ++p;
        }
        return std::string_view::npos;
    }

    // Repeats of an attribute kept to name them; the rest are only skipped.
    static constexpr std::size_t kMaxRepeatedKept = 16;

    // Reads the attributes from p up to and past the closing '>'; false when the input ends first.
    bool attributes(std::size_t& p, HtmlToken& token, bool endTag) {
        std::unordered_set<std::string> seen;
        for (;;) {
            bool slash = false;
            // slash records only the last skipped character, so "<br/>" is self-closing but "<br/
            // >" is not.
            while (p < m_html.size() && (IsHtmlSpace(m_html[p]) || m_html[p] == '/')) {
                slash = m_html[p] == '/';
                ++p;
            }
            if (p >= m_html.size()) {
                // The input ended inside the tag; the caller then drops the whole tag.
                return false;
            }
            if (m_html[p] == '>') {
                token.selfClosing = slash;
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
            // A name with no '=' keeps an empty value, as "disabled" does.
            if (q < m_html.size() && m_html[q] == '=') {
                ++q;
                while (q < m_html.size() && IsHtmlSpace(m_html[q])) {
                    ++q;
                }
                if (q >= m_html.size()) {
                    return false;
                }
                if (m_html[q] == '"' || m_html[q] == '\'') {
                    // A quoted value runs to the next quote of the same kind and may hold '>' or
                    // the other quote; an unclosed quote makes the tag count as cut off.
                    const std::size_t close = m_html.find(m_html[q], q + 1);
                    if (close == std::string_view::npos) {
                        return false;
                    }
                    value = m_html.substr(q + 1, close - q - 1);
                    p = close + 1;
                } else {
                    const std::size_t valueStart = q;
                    // An unquoted value ends at a space or '>' and may hold quotes and '/'.
                    while (q < m_html.size() && !IsHtmlSpace(m_html[q]) && m_html[q] != '>') {
                        ++q;
                    }
                    value = m_html.substr(valueStart, q - valueStart);
                    p = q;
                }
            }
            // The attributes of end tags are read only to find where the tag ends, then discarded.
            if (!endTag) {
                std::string lowerName = AsciiLowered(name);
                // A repeated attribute keeps its first value; the set keeps one tag of many attributes linear.
                if (seen.insert(lowerName).second) {
                    token.attributes.push_back({std::move(lowerName), DecodeCharacterReferences(value)});
                } else if (token.repeatedAttributes.size() < kMaxRepeatedKept) {
                    token.repeatedAttributes.push_back({std::move(lowerName), DecodeCharacterReferences(value)});
                }
            }
        }
    }

    std::string_view m_html;
    // Held by reference: the visitor must outlive the Tokenizer, which ScanHtml keeps for one call
    // only.
    const HtmlTokenVisitor& m_visit;
    std::size_t m_pos = 0;
    // Where the text not yet handed on starts.
    std::size_t m_textStart = 0;
    // How many svg and math elements are open: their contents are not read as HTML's raw text.
    int m_foreignDepth = 0;
    HtmlLeftOpen m_open;
};

} // namespace

// Compares exactly, letter case included, with each entry; callers pass lower-case names.
bool IsOneOf(std::string_view text, std::initializer_list<std::string_view> entries) {
    for (std::string_view entry : entries) {
        if (text == entry) {
            return true;
        }
    }
    return false;
}

bool IsHtmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string_view TrimHtmlSpace(std::string_view text) {
    return TrimWhere(text, IsHtmlSpace);
}

// Linear search in attribute order with an exact match, so the name must be in lower case as
// stored.
const std::string* HtmlToken::attribute(std::string_view attributeName) const {
    for (const HtmlAttribute& entry : attributes) {
        if (entry.name == attributeName) {
            return &entry.value;
        }
    }
    return nullptr;
}

HtmlLeftOpen ScanHtml(std::string_view html, const HtmlTokenVisitor& visit) {
    return Tokenizer(html, visit).run();
}

std::vector<HtmlToken> TokenizeHtml(std::string_view html) {
    std::vector<HtmlToken> tokens;
    // Each token is copied, but its text view still points into html, which must outlive the
    // vector.
    ScanHtml(html, [&tokens](const HtmlToken& token) { tokens.push_back(token); });
    return tokens;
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
        if (p < value.size() && value[p] == '#') {
            std::size_t q = p + 1;
            // "&#x" or "&#X" switches to hex digits.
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
                // Once past U+10FFFF the value stops growing, which keeps a long run of digits
                // from wrapping; appendUtf8 then writes U+FFFD.
                code = code > 0x10FFFF ? code : code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
                ++q;
            }
            // "&#" with no digits keeps the '&' and leaves p at the '#', which the next round
            // copies as text.
            if (q == digitsStart) {
                out += '&';
                continue;
            }
            appendUtf8(out, code);
            // The ';' is optional: "&#65" and "&#x41;" both give "A".
            p = q < value.size() && value[q] == ';' ? q + 1 : q;
            continue;
        }
        static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kNamed = {
            {{"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"}}};
        bool matched = false;
        for (const auto& [name, text] : kNamed) {
            // Names match as a prefix and need no ';', so "&lt3" gives "<3".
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
            // An unknown name keeps its '&', and the next round copies the name itself as text.
            out += '&';
        }
    }
    return out;
}

} // namespace optiloom

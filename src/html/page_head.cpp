#include "html/page_head.h"

#include "html/html_tokenizer.h"
#include "utils/conversions.h"

#include <algorithm>
#include <array>
#include <vector>

namespace optiloom {

namespace {

// The start tags HTML's parser keeps inside a head.
bool belongsInHead(std::string_view name) {
    static constexpr std::array<std::string_view, 12> kHeadElements = {
        "base",     "basefont", "bgsound", "link",   "meta",     "title",
        "noscript", "noframes", "style",   "script", "template", "head",
    };
    for (std::string_view element : kHeadElements) {
        if (element == name) {
            return true;
        }
    }
    return false;
}

bool isRawTextElement(const HtmlToken& token) {
    static constexpr std::array<std::string_view, 8> kRawText = {"script", "style",  "title",   "noframes",
                                                                 "xmp",    "iframe", "noembed", "textarea"};
    return token.kind == HtmlToken::Kind::StartTag &&
           std::find(kRawText.begin(), kRawText.end(), token.name) != kRawText.end();
}

bool isBlank(std::string_view text) {
    return TrimHtmlSpace(text).empty();
}

std::string collapseSpace(std::string_view text) {
    std::string result;
    bool space = false;
    for (char c : TrimHtmlSpace(text)) {
        if (IsHtmlSpace(c)) {
            space = true;
            continue;
        }
        if (space) {
            result += ' ';
            space = false;
        }
        result += c;
    }
    return result;
}

// Walks the tokens as HTML's parser in its "in head" mode does. Returns the index of the token that ends the head
// (its own end tag included), or tokens.size() when nothing does.
size_t headEnd(const std::vector<HtmlToken>& tokens, size_t from) {
    for (size_t i = from; i < tokens.size(); ++i) {
        const HtmlToken& token = tokens[i];
        switch (token.kind) {
        case HtmlToken::Kind::Comment:
            break;
        case HtmlToken::Kind::Text:
            // The contents of a script, style or title are theirs, whatever they hold.
            if (!isBlank(token.text) && !(i > from && isRawTextElement(tokens[i - 1]))) {
                return i;
            }
            break;
        case HtmlToken::Kind::StartTag:
            if (token.name == "noscript") {
                // With scripts on, a noscript in the head is raw text up to its end tag.
                while (i + 1 < tokens.size() &&
                       !(tokens[i + 1].kind == HtmlToken::Kind::EndTag && tokens[i + 1].name == "noscript")) {
                    ++i;
                }
            } else if (token.name == "html") {
                break;
            } else if (!belongsInHead(token.name)) {
                return i;
            }
            break;
        case HtmlToken::Kind::EndTag:
            // Other end tags are ignored inside a head.
            if (token.name == "head" || token.name == "body" || token.name == "html" || token.name == "br") {
                return i;
            }
            break;
        }
    }
    return tokens.size();
}

} // namespace

PageHead ReadPageHead(std::string_view page) {
    const std::vector<HtmlToken> tokens = TokenizeHtml(page);
    // The head starts at its own tag, or where the first head element makes the parser open one.
    size_t start = 0;
    while (start < tokens.size()) {
        const HtmlToken& token = tokens[start];
        if (token.kind == HtmlToken::Kind::StartTag && token.name == "head") {
            ++start;
            break;
        }
        const bool skipped = token.kind == HtmlToken::Kind::Comment ||
                             (token.kind == HtmlToken::Kind::Text && isBlank(token.text)) ||
                             (token.kind == HtmlToken::Kind::StartTag && token.name == "html");
        if (!skipped) {
            break;
        }
        ++start;
    }
    const size_t end = headEnd(tokens, start);
    PageHead head;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const HtmlToken& token = tokens[i];
        if (token.kind != HtmlToken::Kind::StartTag) {
            continue;
        }
        if (token.name == "title" && !head.title) {
            const bool hasText = i + 1 < tokens.size() && tokens[i + 1].kind == HtmlToken::Kind::Text;
            head.title = hasText ? collapseSpace(DecodeCharacterReferences(tokens[i + 1].text)) : std::string();
        } else if (token.name == "meta") {
            const std::string* name = token.attribute("name");
            if (name == nullptr || AsciiLowered(*name) != "description") {
                continue;
            }
            if (i >= start && i < end) {
                if (!head.description) {
                    const std::string* content = token.attribute("content");
                    head.description = content == nullptr ? std::string() : *content;
                }
            } else if (i >= end) {
                head.descriptionAfterHead = true;
            }
        }
    }
    return head;
}

std::optional<NonHeadContent> FindNonHeadContent(std::string_view html) {
    const std::vector<HtmlToken> tokens = TokenizeHtml(html);
    const size_t end = headEnd(tokens, 0);
    if (end == tokens.size()) {
        return std::nullopt;
    }
    const HtmlToken& token = tokens[end];
    NonHeadContent found;
    found.offset = token.offset;
    if (token.kind == HtmlToken::Kind::Text) {
        // Where the text itself starts, not the line break before it.
        size_t skipped = 0;
        while (skipped < token.text.size() && IsHtmlSpace(token.text[skipped])) {
            ++skipped;
        }
        found.offset += skipped;
        std::string text = collapseSpace(token.text);
        if (text.size() > 40) {
            size_t cut = 37;
            // Never inside a UTF-8 sequence.
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u) {
                --cut;
            }
            text = text.substr(0, cut) + "...";
        }
        found.what = "the text \"" + text + "\"";
    } else if (token.kind == HtmlToken::Kind::StartTag) {
        found.what = "the <" + token.name + "> tag";
    } else {
        found.what = "the </" + token.name + "> tag";
    }
    return found;
}

} // namespace optiloom

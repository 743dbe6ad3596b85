/*
 * Finds what in pasted code fixes an element wider than a phone's screen. PhoneWidthReader is fed
 * start tags and style-sheet text, reads their CSS declarations with readDeclarations, turns
 * lengths into pixels with CssPixels, and stores at most one message per offending tag or rule
 * until kMaxListed are held. A width counts only when no max-width among the same declarations
 * keeps it within the phone, while a min-width over kPhoneWidth counts regardless. Style sheets
 * have their comments blanked first and are then read rule by rule, descending into @media blocks
 * that do not test min-width.
 */
#include "formcheck/phone_width.h"

#include "formcheck/form_checker.h"
#include "utils/conversions.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>

namespace optiloom::form_checking {

namespace {

struct Declaration {
    std::string property; // lower case
    std::string value;    // lower case, trimmed, without !important
};

// Splits a declaration block at each ';' and each piece at its first ':'. Pieces with no colon are
// dropped, and the value loses '!important' and what follows it. Example: "Width: 600PX
// !important; color" gives one declaration, width with the value "600px".
std::vector<Declaration> readDeclarations(std::string_view block) {
    std::vector<Declaration> list;
    std::size_t at = 0;
    while (at < block.size()) {
        // A last piece with no ';' runs to the block's end; at = end + 1 then passes the size and
        // ends the loop.
        const std::size_t end = std::min(block.find(';', at), block.size());
        const std::string_view piece = block.substr(at, end - at);
        const std::size_t colon = piece.find(':');
        if (colon != std::string_view::npos) {
            std::string value = AsciiLowered(TrimHtmlSpace(piece.substr(colon + 1)));
            if (const std::size_t important = value.find("!important"); important != std::string::npos) {
                value = std::string(TrimHtmlSpace(std::string_view(value).substr(0, important)));
            }
            list.push_back({AsciiLowered(TrimHtmlSpace(piece.substr(0, colon))), std::move(value)});
        }
        at = end + 1;
    }
    return list;
}

// Rounds to whole pixels for messages: a width of 12cm is 453.54 px and shows as "454 px".
std::string pixelsText(double pixels) {
    return std::to_string(std::lround(pixels)) + " px";
}

// Whether a max-width keeps an element within a phone's screen: a percentage up to 100, or a length a phone holds.
bool capsWidth(std::string_view value) {
    // strtod reads the number before the '%', so "80%" caps and "120%" does not.
    if (value.ends_with('%')) {
        return std::strtod(std::string(value).c_str(), nullptr) <= 100;
    }
    if (value.ends_with("vw")) {
        return true;
    }
    // Lengths CssPixels cannot read give -1 and so never cap: "auto" or "none" leave a width
    // uncapped.
    const double pixels = CssPixels(value);
    return pixels >= 0 && pixels <= kPhoneWidth;
}

// Text without CSS comments.
std::string withoutComments(std::string_view css) {
    std::string text;
    std::size_t at = 0;
    while (at < css.size()) {
        const std::size_t open = css.find("/*", at);
        if (open == std::string_view::npos) {
            text.append(css.substr(at));
            break;
        }
        text.append(css.substr(at, open - at));
        // The comment becomes one space so the text on its two sides does not join into one word;
        // an unclosed comment drops the rest of the sheet.
        text += ' ';
        const std::size_t close = css.find("*/", open + 2);
        at = close == std::string_view::npos ? css.size() : close + 2;
    }
    return text;
}

// Where the block that opens at text[open] ('{') closes, after its '}' (the end of the text when it never does).
std::size_t blockEnd(std::string_view text, std::size_t open) {
    // Depth starts at zero and the first character read is the '{', so the count reaches zero
    // again only at its matching '}', nested blocks included.
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '{') {
            ++depth;
        } else if (text[i] == '}' && --depth == 0) {
            return i + 1;
        }
    }
    return text.size();
}

// The tag as the message names it: its name with its id, else its class.
std::string tagName(const HtmlToken& tag) {
    std::string name = "<" + tag.name;
    // The first of id, class and name with a non-blank value is shown, trimmed; a tag with none of
    // them is shown by its name alone, as "<table>".
    for (const char* attribute : {"id", "class", "name"}) {
        if (const std::string* value = tag.attribute(attribute); value != nullptr && !TrimHtmlSpace(*value).empty()) {
            name += " " + std::string(attribute) + "=\"" + std::string(TrimHtmlSpace(*value)) + "\"";
            break;
        }
    }
    return name + ">";
}

// The elements whose width attribute browsers honour as a size.
bool takesWidthAttribute(std::string_view name) {
    return IsOneOf(name, {"table", "td", "th", "col", "iframe", "embed", "object", "video", "canvas"});
}

const std::string kPhoneTrouble = ": a phone's screen is 360 to 430 px wide, so the page scrolls sideways there and "
                                  "cuts off its headline and bullets.";

} // namespace

// Reads the leading number with strtod and looks up the rest, trimmed and in lower case, as a
// unit; a number with no unit is accepted only when it is zero. Examples: "12pt" gives 16, "2in"
// gives 192, "0" gives 0, while "50%" and "10" give -1.
double CssPixels(std::string_view text) {
    const std::string value = AsciiLowered(TrimHtmlSpace(text));
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    // No number at all, as in "auto" or "calc(...)".
    if (end == value.c_str()) {
        return -1;
    }
    const std::string_view unit = TrimHtmlSpace(std::string_view(end));
    const struct {
        std::string_view unit;
        double pixels;
    } units[] = {{"px", 1},  {"pt", 4.0 / 3.0}, {"pc", 16},
                 {"in", 96}, {"cm", 96 / 2.54}, {"mm", 9.6 / 2.54},
                 {"em", 16}, {"rem", 16},       {"", number == 0 ? 1.0 : -1.0}};
    for (const auto& known : units) {
        if (unit == known.unit) {
            return known.pixels < 0 ? -1 : number * known.pixels;
        }
    }
    return -1;
}

bool PhoneWidthReader::full() const {
    return m_findings.size() >= kMaxListed;
}

bool PhoneWidthReader::declarations(std::string_view block, const std::function<std::string()>& what,
                                    std::string_view widthFix) {
    // max-width is gathered over the whole list first, so it caps a width written either before or
    // after it.
    const std::vector<Declaration> list = readDeclarations(block);
    bool capped = false;
    for (const Declaration& declaration : list) {
        capped = capped || (declaration.property == "max-width" && capsWidth(declaration.value));
    }
    for (const Declaration& declaration : list) {
        const double pixels = CssPixels(declaration.value);
        // Values CssPixels cannot read are -1 and are skipped here along with every length that
        // fits, so percentages and viewport units never give a finding.
        if (pixels <= kPhoneWidth) {
            continue;
        }
        // A min-width is reported even when a max-width is present, because the element then can
        // never be narrower than it.
        if (declaration.property == "min-width") {
            m_findings.push_back(what() + " has min-width: " + declaration.value + ", so it is never narrower than " +
                                 pixelsText(pixels) + kPhoneTrouble +
                                 " Remove the min-width, or write \"width: 100%; "
                                 "max-width: " +
                                 declaration.value + "\" instead.");
            // Returning at the first finding keeps to one message per element or rule.
            return true;
        }
        if (declaration.property == "width" && !capped) {
            m_findings.push_back(what() + " is " + pixelsText(pixels) + " wide (width: " + declaration.value + ")" +
                                 kPhoneTrouble + " " + std::string(widthFix) +
                                 " \"width: 100%; max-width: " + declaration.value + "\".");
            return true;
        }
    }
    return false;
}

void PhoneWidthReader::startTag(const HtmlToken& tag) {
    if (full()) {
        return;
    }
    // The position is counted only for a finding: most tags have none.
    const auto where = [&] { return "The code's " + tagName(tag) + " (" + positionInCode(m_code, tag.offset) + ")"; };
    const std::string* style = tag.attribute("style");
    // A finding from the style attribute ends the tag, so its width attribute is not reported as
    // well.
    if (style != nullptr && declarations(*style, where, "Change its style to")) {
        return;
    }
    const std::string* width = tag.attribute("width");
    // The attribute counts only on elements that take it as a size, and a percentage always fits.
    if (width == nullptr || !takesWidthAttribute(tag.name) || TrimHtmlSpace(*width).ends_with('%')) {
        return;
    }
    // "px" is appended so that a bare number reads as pixels: width="600" gives 600.
    const double pixels = CssPixels(std::string(TrimHtmlSpace(*width)) + "px");
    bool capped = false;
    // The style is read again for a max-width, which caps the attribute's width just as it caps a
    // CSS width.
    for (const Declaration& declaration : style == nullptr ? std::vector<Declaration>() : readDeclarations(*style)) {
        capped = capped || (declaration.property == "max-width" && capsWidth(declaration.value));
    }
    if (pixels > kPhoneWidth && !capped) {
        m_findings.push_back(
            where() + " is " + pixelsText(pixels) + " wide (width=\"" + std::string(TrimHtmlSpace(*width)) + "\")" +
            kPhoneTrouble +
            " Change it to width=\"100%\" and add style=\"max-width: " + std::to_string(std::lround(pixels)) + "px\".");
    }
}

void PhoneWidthReader::styleSheet(std::string_view css, std::size_t offset) {
    const std::string text = withoutComments(css);
    std::size_t at = 0;
    // Stops early once the reader holds kMaxListed findings.
    while (at < text.size() && !full()) {
        const std::size_t open = text.find('{', at);
        if (open == std::string::npos) {
            break;
        }
        const std::string prelude(TrimHtmlSpace(std::string_view(text).substr(at, open - at)));
        const std::size_t close = blockEnd(text, open);
        // The closing '}' is left out of the block's inside when it is there; an unclosed block
        // runs to the end of the text.
        const std::size_t insideEnd = text[close - 1] == '}' ? close - 1 : close;
        const std::string_view inside = std::string_view(text).substr(open + 1, insideEnd - open - 1);
        if (prelude.starts_with('@')) {
            const std::string rule = AsciiLowered(prelude);
            // Rules for screens wider than some size do not apply on phones; other at-rules hold no layout.
            if (rule.starts_with("@media") && rule.find("min-width") == std::string::npos) {
                // Nested rules are read recursively with the same offset, so their findings name
                // the position of the whole style sheet.
                styleSheet(inside, offset);
            }
        } else {
            // Any other prelude is a selector list, and the message names it as written.
            declarations(
                inside,
                [&] {
                    return "The code's style rule for " + prelude + " (the style sheet at " +
                           positionInCode(m_code, offset) + ")";
                },
                "Change it to");
        }
        // Reading resumes after the block's '}', where the next rule's prelude begins.
        at = close;
    }
}

} // namespace optiloom::form_checking

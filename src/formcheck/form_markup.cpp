// What the markup of one tag says: hidden or not, a honeypot's trap name, an e-mail field's name.
#include "formcheck/form_checker.h"

#include "utils/conversions.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace optiloom::form_checking {

// Lower-case letters and digits only: "E-Mail", "fields[email]" and "mce-EMAIL" all read as ...email...
std::string lettersAndDigits(std::string_view text) {
    // Keeps only ASCII letters and digits, lower-cased, so differently punctuated names compare
    // equal.
    std::string result;
    for (char c : text) {
        c = AsciiLower(c);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            result += c;
        }
    }
    return result;
}

// Lower-cases and drops every HTML space, so "Display : None" becomes "display:none" and style
// values can be matched as plain substrings.
std::string withoutHtmlSpace(std::string_view text) {
    std::string result;
    for (char c : text) {
        if (!IsHtmlSpace(c)) {
            result += AsciiLower(c);
        }
    }
    return result;
}

bool isVoidElement(std::string_view name) {
    return IsOneOf(name, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track",
                          "wbr", "param", "keygen", "frame"});
}

// Where a byte of the code is in the code box: line and column, both from 1, a column counting characters.
std::string positionInCode(std::string_view code, std::size_t offset) {
    std::size_t line = 1;
    std::size_t column = 1;
    // Stops at the offset or at the end of the code, whichever comes first, so an offset past the
    // end gives the position after the last character.
    for (std::size_t i = 0; i < offset && i < code.size(); ++i) {
        const char c = code[i];
        // "\r\n" counts as one line break: the '\r' is skipped and the '\n' starts the line. A
        // lone '\r' counts as a line break of its own.
        if (c == '\n' || (c == '\r' && (i + 1 >= code.size() || code[i + 1] != '\n'))) {
            ++line;
            column = 1;
        } else if (c != '\r' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

bool hasText(const HtmlToken& tag, std::string_view attributeName) {
    const std::string* value = tag.attribute(attributeName);
    return value != nullptr && !TrimHtmlSpace(*value).empty();
}

std::string trimmedAttribute(const HtmlToken& tag, std::string_view attributeName) {
    const std::string* value = tag.attribute(attributeName);
    return value == nullptr ? std::string() : std::string(TrimHtmlSpace(*value));
}

// Whether a style keeps an element from the visitor: not displayed, invisible, or pushed far off the screen.
bool styleHides(std::string_view style) {
    // The trailing ';' lets "opacity:0" at the end of the style match "opacity:0;" while
    // "opacity:0.5" does not, and the same holds for the zero heights and widths.
    const std::string compact = withoutHtmlSpace(style) + ";";
    for (std::string_view hiding : {"display:none", "visibility:hidden", "opacity:0;", "clip:rect(0", "height:0;",
                                    "height:0px", "width:0;", "width:0px", "max-height:0"}) {
        if (compact.find(hiding) != std::string::npos) {
            return true;
        }
    }
    // "left:-5000px" hides, "left:-1px" does not.
    for (std::string_view offScreen : {"left:-", "top:-", "text-indent:-"}) {
        std::size_t at = compact.find(offScreen);
        while (at != std::string::npos) {
            std::size_t digits = at + offScreen.size();
            while (digits < compact.size() && compact[digits] >= '0' && compact[digits] <= '9') {
                ++digits;
            }
            // A negative offset needs at least three digits: "left:-5000px" has four and hides the
            // element, while "left:-1px" has one and does not. Every occurrence is tried in turn.
            if (digits - (at + offScreen.size()) >= 3) {
                return true;
            }
            at = compact.find(offScreen, at + 1);
        }
    }
    return false;
}

// Whether an element keeps its contents from the visitor.
bool hidesContent(const HtmlToken& tag) {
    // The hidden attribute counts by its presence alone, whatever its value, while aria-hidden
    // counts only when its trimmed value is "true" in any letter case.
    if (AsciiLowered(trimmedAttribute(tag, "aria-hidden")) == "true" || tag.attribute("hidden") != nullptr) {
        return true;
    }
    if (const std::string* style = tag.attribute("style"); style != nullptr && styleHides(*style)) {
        return true;
    }
    const std::string className = AsciiLowered(trimmedAttribute(tag, "class"));
    for (std::string_view hiding : {"hidden", "honeypot", "_hp_", "-hp-", "hp-field", "screen-reader"}) {
        // The first pattern found in the class decides. "screen-reader" hides only an input, so a
        // span with class "screen-reader-text" returns false, but a class holding "hidden" matches
        // first and returns true.
        if (className.find(hiding) != std::string::npos) {
            return hiding != "screen-reader" || tag.name == "input";
        }
    }
    return false;
}

bool closesPageContainer(std::string_view name) {
    return IsOneOf(name, {"div",   "section", "article", "aside",      "main",     "header", "footer", "nav",
                          "table", "tbody",   "thead",   "tfoot",      "tr",       "td",     "th",     "ul",
                          "ol",    "dl",      "center",  "blockquote", "fieldset", "figure", "details"});
}

bool endsImplicitly(std::string_view name) {
    return IsOneOf(name,
                   {"p",     "li",       "dt",      "dd", "option", "optgroup", "tr",  "td",   "th",   "thead", "tbody",
                    "tfoot", "colgroup", "caption", "rb", "rp",     "rt",       "rtc", "html", "head", "body"});
}

// The trap fields the services name their honeypots with.
bool hasTrapName(std::string_view name) {
    const std::string lower = AsciiLowered(name);
    // Example: "b_abc_def" starts with "b_" and has two underscores, so it matches.
    if (lower.starts_with("b_") && std::count(lower.begin(), lower.end(), '_') >= 2) {
        return true; // Mailchimp: b_<user>_<list>
    }
    // Apart from "hp" itself, a name starting with "hp" needs more than 20 characters, so short
    // names like "hpx" do not match.
    if (lower == "hp" || (lower.starts_with("hp") && lower.size() > 20)) {
        return true; // Sendy, EmailOctopus (hp<id>)
    }
    // The remaining trap words are matched inside the letters-and-digits form, so "Bot-Check" and
    // "bot_check" both match "botcheck".
    const std::string letters = lettersAndDigits(name);
    for (std::string_view trap :
         {"honeypot", "hpot", "botcheck", "nobots", "emailaddresscheck", "confirmemailaddress", "nonce"}) {
        if (letters.find(trap) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool isEmailName(std::string_view value) {
    // Matches "email" anywhere in the name, or else one of the short whole names, which must match
    // exactly: "mail" matches, but "mailbox" does not.
    const std::string letters = lettersAndDigits(value);
    return letters.find("email") != std::string::npos ||
           IsOneOf(letters, {"ea", "from", "mail", "emailaddress", "courriel", "epost"});
}
} // namespace optiloom::form_checking

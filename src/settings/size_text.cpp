/*
 * Character filtering and whole-number reading for the size boxes.
 */
#include "size_text.h"

#include "utils/conversions.h"

namespace optiloom {

bool IsSizeCharAccepted(char typed, std::string_view currentText) {
    if (typed >= '0' && typed <= '9') {
        return true;
    }
    // The minus may be typed anywhere, so "12-" can appear; SizeTextValue then returns nothing for
    // it.
    return typed == '-' && currentText.find('-') == std::string_view::npos;
}

std::optional<SizeValue> SizeTextValue(std::string_view text) {
    const std::string_view digits = (!text.empty() && text.front() == '-') ? text.substr(1) : text;
    if (digits.empty()) {
        return std::nullopt;
    }
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    // The full text, minus included, goes to StrToInt: "-12" gives -12.
    return StrToInt(text);
}

} // namespace optiloom

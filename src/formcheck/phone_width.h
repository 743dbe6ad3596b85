// What in pasted code forces a page wider than a phone's screen: fixed widths and minimum widths over 360 px in
// style attributes, style sheets and width attributes. Only the form check includes it.
#pragma once

#include "html/html_tokenizer.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom::form_checking {

// The narrowest phone screens in use are 360 CSS pixels wide; anything fixed wider scrolls sideways there.
inline constexpr double kPhoneWidth = 360;

// A CSS length in CSS pixels (px, pt, pc, in, cm, mm; em and rem at 16 px), or a negative number for anything else
// (percentages, viewport units, auto, calc(...)).
double CssPixels(std::string_view value);

// Reads the code's tags and style sheets as the form check visits them and says what is too wide for a phone.
class PhoneWidthReader {
public:
    explicit PhoneWidthReader(std::string_view code) : m_code(code) {}

    void startTag(const HtmlToken& tag);
    // The contents of a <style> element that starts at offset in the code.
    void styleSheet(std::string_view css, std::size_t offset);

    // One message per element or rule that is too wide, in the order found, the first kMaxListed of them.
    const std::vector<std::string>& findings() const { return m_findings; }

private:
    bool full() const;
    // Whether the declarations make what (named only for a finding) too wide; says so when they do.
    bool declarations(std::string_view block, const std::function<std::string()>& what, std::string_view widthFix);

    std::string_view m_code;
    std::vector<std::string> m_findings;
};

} // namespace optiloom::form_checking

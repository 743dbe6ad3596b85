// Fuzzes the colour, number and truth-value conversions and the line-break normaliser.
#include "settings/size_text.h"
#include "utils/conversions.h"
#include "utils/errors.h"
#include "utils/text_lines.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace optiloom;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const TColor color = HtmlToColor(text);
        // A parsed colour must have nothing above its low 24 bits, and writing it as HTML and
        // reading it back must give the same value.
        if ((color >> 24) != 0 || HtmlToColor(ColorToHtml(color)) != color) {
            std::abort();
        }
    } catch (const ConversionError&) {
    }
    // Integer, truth-value and size parsing are only checked for not crashing; a ConversionError
    // counts as an accepted outcome.
    try {
        StrToInt(text);
    } catch (const ConversionError&) {
    }
    try {
        StrToBool(text);
    } catch (const ConversionError&) {
    }
    try {
        SizeTextValue(text);
    } catch (const ConversionError&) {
    }
    const std::string normalized = NormalizeLineBreaks(text);
    // Normalising a second time must change nothing.
    if (NormalizeLineBreaks(normalized) != normalized) {
        std::abort();
    }
    const std::string stripped = StripTrailingLineBreak(text);
    // Stripping must leave the text whole or remove exactly two bytes, so a lone trailing CR or LF
    // fails this check.
    if (stripped.size() != text.size() && stripped.size() + 2 != text.size()) {
        std::abort();
    }
    return 0;
}

/*
 * Holds the 50 named colour entries and the rules that map a stored colour value to a choice: an
 * entry's value, a custom colour kept as it is, or kNoColorSelected for anything else.
 * ParseColorChoice reads command-line text, trying entry names before six hexadecimal digits.
 */
#include "colors.h"

#include <algorithm>

namespace optiloom {

// The order is the order the colour choices list; ColorIndexOf returns positions in it, so
// reordering the rows changes every index it reports.
const std::array<ColorEntry, kColorEntryCount> kColorEntries = {{
    {"clBlack", 0x00000000u},
    {"clMaroon", 0x00000080u},
    {"clGreen", 0x00008000u},
    {"clOlive", 0x00008080u},
    {"clNavy", 0x00800000u},
    {"clPurple", 0x00800080u},
    {"clTeal", 0x00808000u},
    {"clGray", 0x00808080u},
    {"clSilver", 0x00C0C0C0u},
    {"clRed", 0x000000FFu},
    {"clLime", 0x0000FF00u},
    {"clYellow", 0x0000FFFFu},
    {"clBlue", 0x00FF0000u},
    {"clFuchsia", 0x00FF00FFu},
    {"clAqua", 0x00FFFF00u},
    {"clWhite", 0x00FFFFFFu},
    {"clMoneyGreen", 0x00C0DCC0u},
    {"clSkyBlue", 0x00F0CAA6u},
    {"clCream", 0x00F0FBFFu},
    {"clMedGray", 0x00A4A0A0u},
    {"clActiveBorder", 0xFF00000Au},
    {"clActiveCaption", 0xFF000002u},
    {"clAppWorkSpace", 0xFF00000Cu},
    {"clBackground", 0xFF000001u},
    {"clBtnFace", 0xFF00000Fu},
    {"clBtnHighlight", 0xFF000014u},
    {"clBtnShadow", 0xFF000010u},
    {"clBtnText", 0xFF000012u},
    {"clCaptionText", 0xFF000009u},
    {"clGradientActiveCaption", 0xFF00001Bu},
    {"clGradientInactiveCaption", 0xFF00001Cu},
    {"clGrayText", 0xFF000011u},
    {"clHighlight", 0xFF00000Du},
    {"clHighlightText", 0xFF00000Eu},
    {"clHotLight", 0xFF00001Au},
    {"clInactiveBorder", 0xFF00000Bu},
    {"clInactiveCaption", 0xFF000003u},
    {"clInactiveCaptionText", 0xFF000013u},
    {"clInfoBk", 0xFF000018u},
    {"clInfoText", 0xFF000017u},
    {"clMenu", 0xFF000004u},
    {"clMenuBar", 0xFF00001Eu},
    {"clMenuHighlight", 0xFF00001Du},
    {"clMenuText", 0xFF000007u},
    {"clScrollBar", 0xFF000000u},
    {"cl3DDkShadow", 0xFF000015u},
    {"cl3DLight", 0xFF000016u},
    {"clWindow", 0xFF000005u},
    {"clWindowFrame", 0xFF000006u},
    {"clWindowText", 0xFF000008u},
}};

int ColorIndexOf(TColor value) {
    for (int i = 0; i < kColorEntryCount; ++i) {
        if (kColorEntries[static_cast<size_t>(i)].value == value) {
            return i;
        }
    }
    return -1;
}

bool IsCustomColor(TColor value) {
    // Both tests are needed: 0x00123456 has top byte 0 and no entry, so it is custom; an entry
    // value such as clNavy's is not, and a value with any top byte other than 0 never is.
    return (value >> 24) == 0 && ColorIndexOf(value) < 0;
}

TColor ColorChoiceValue(TColor value) {
    // For example 0xFF0000FF has top byte FF but no entry, so the choice reads kNoColorSelected,
    // while 0x00123456 reads back unchanged.
    return ColorIndexOf(value) >= 0 || IsCustomColor(value) ? value : kNoColorSelected;
}

std::optional<TColor> ParseColorChoice(std::string_view text) {
    for (const ColorEntry& entry : kColorEntries) {
        if (EqualsIgnoreAsciiCase(text, entry.name)) {
            return entry.value;
        }
    }
    // Names are tried first; after that a leading '#' is optional, so "#FF8000" and "ff8000" both
    // hand the same six digits, without the '#', to HtmlToColor.
    const std::string_view digits = text.starts_with('#') ? text.substr(1) : text;
    if (digits.size() != 6 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return HexDigitValue(c) >= 0; })) {
        return std::nullopt;
    }
    return HtmlToColor(digits);
}

} // namespace optiloom

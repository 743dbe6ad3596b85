// The 50 colours the colour choices offer, in the order they are listed.
#pragma once

#include "utils/conversions.h"

#include <array>
#include <optional>
#include <string_view>

namespace optiloom {

struct ColorEntry {
    std::string_view name;
    TColor value;
};

inline constexpr TColor kNoColorSelected = 0xFF000000u;
inline constexpr int kColorEntryCount = 50;

extern const std::array<ColorEntry, kColorEntryCount> kColorEntries;

// The index of the first entry with exactly this value, or -1 when no entry has it.
int ColorIndexOf(TColor value);

// True for the thirty system colours (top byte FF), whose swatch comes from the desktop's palette.
inline bool IsSystemColor(TColor value) {
    return (value >> 24) == 0xFFu;
}

// A plain colour (top byte 0) that none of the 50 entries has: a brand colour, "#RRGGBB", used as it is.
bool IsCustomColor(TColor value);

// What a colour choice set to this value reads back: the value when an entry has it or it is a custom colour, else
// kNoColorSelected.
TColor ColorChoiceValue(TColor value);

// The colour a colour text of the command line names: "#RRGGBB" or "RRGGBB" (six hexadecimal digits, either case),
// or the name of one of the 50 entries in any letter case ("clNavy"); nothing for any other text.
std::optional<TColor> ParseColorChoice(std::string_view text);

} // namespace optiloom

// The 50 colours the colour choices offer, in the order they are listed.
#pragma once

#include "utils/conversions.h"

#include <array>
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

// What a colour choice set to this value reads back: the value when an entry has it, else kNoColorSelected.
TColor ColorChoiceValue(TColor value);

// True for the thirty system colours (top byte FF), whose swatch comes from the desktop's palette.
inline bool IsSystemColor(TColor value) {
    return (value >> 24) == 0xFFu;
}

} // namespace optiloom

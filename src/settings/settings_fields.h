// The keyed fields of the page settings as the settings file and the command line name them,
// with the one implementation of how each kind is written as text and read back.
#pragma once

#include "font_list.h"
#include "page_settings.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom {

enum class FieldKind { Line, Text, Colour, Font, Size, Flag };

struct SettingsField {
    std::string_view key;
    FieldKind kind;
    std::string TPageSettings::*text = nullptr; // Line, Text, Font
    TColor TPageSettings::*colour = nullptr;
    SizeValue TPageSettings::*size = nullptr;
    bool TPageSettings::*flag = nullptr;
    // What the value means where its kind does not say it all, for the command line's help.
    std::string_view help = {};
};

inline constexpr size_t kSettingsFieldCount = 30;

// The 30 keys in the order the settings file holds them.
extern const std::array<SettingsField, kSettingsFieldCount> kSettingsFields;

// The keys added after the 30, in the order a save writes them after the 30. A load finds each by its name
// wherever it stands after the 30, and a file without it leaves the input as it was; readers that know only the
// 30 skip them. An input joins the settings file and --set by a row in this table.
std::span<const SettingsField> AddedSettingsFields();

// Every key: the 30, then the added ones.
const std::vector<const SettingsField*>& AllSettingsFields();

// The field with this key among all of them, letter case of a-z ignored; nullptr when there is none.
const SettingsField* FindSettingsField(std::string_view key);

// Whether a and b hold the same value in each keyed field but the template, compared as held (a text ending in a
// line break differs from the same text without it). The output choice has no key; the template is left out
// because a window starts with the first template it lists, which the defaults of a record cannot name.
bool SameKeyedValues(const TPageSettings& a, const TPageSettings& b);

// The value as the settings file writes it: texts of kind Text lose one trailing CR LF, colours as
// "#RRGGBB" of what the choice reads, sizes in decimal, flags as "-1" or "0".
std::string EncodeFieldValue(const TPageSettings& settings, const SettingsField& field);

// Applies a value by the field's kind: colour text through HtmlToColor (a colour no entry has is a custom
// colour, used as it is), font through the font list (the shown name stays when
// nothing matches), size as a whole number then the size rule, flag as a number or True/False.
// Throws ConversionError, leaving settings unchanged.
void ApplyFieldValue(TPageSettings& settings, const SettingsField& field, std::string_view value,
                     const FontList& fonts);

} // namespace optiloom

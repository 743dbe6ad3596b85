/*
 * Tells which font family a visitor's system shows for a font name, using three fixed tables.
 * ShownFont tries them in order: the families each system ships (one bit per system), then
 * Android's name mappings, then the per-system defaults for the generic families.
 * SplitFontFamilies turns a CSS font-family value into the single names that ShownFont takes. All
 * name matching ignores ASCII letter case.
 */
#include "pagecheck/visitor_fonts.h"

#include "html/html_tokenizer.h"
#include "utils/conversions.h"

namespace optiloom {

namespace {

// One bit per VisitorSystem, by its position in the enum: Windows 1, macOS 2, Android 4, iOS 8.
constexpr unsigned kWin = 1u << static_cast<unsigned>(VisitorSystem::Windows);
constexpr unsigned kMac = 1u << static_cast<unsigned>(VisitorSystem::MacOs);
constexpr unsigned kAnd = 1u << static_cast<unsigned>(VisitorSystem::Android);
constexpr unsigned kIos = 1u << static_cast<unsigned>(VisitorSystem::Ios);

// A family and the OR of the bits of the systems that ship it. For example, Arial's kWin | kMac |
// kIos is 1|2|8 = 11, with no Android bit.
struct FontEntry {
    std::string_view family;
    unsigned systems;
};

// The fonts installed with Windows 10 and 11 (Microsoft's Windows 10 font list, without the optional language
// packs), macOS 13 and later (Apple's list of fonts included with macOS, the fonts installed with the system),
// iOS 16 and later (Apple's system font list for iOS) and Android (AOSP's fonts.xml, the families themselves).
constexpr FontEntry kFonts[] = {
    {"American Typewriter", kMac | kIos},
    {"Andale Mono", kMac},
    {"Apple Chancery", kMac},
    {"Arial", kWin | kMac | kIos},
    {"Arial Black", kWin | kMac},
    {"Arial Narrow", kMac},
    {"Arial Rounded MT Bold", kMac | kIos},
    {"Avenir", kMac | kIos},
    {"Avenir Next", kMac | kIos},
    {"Avenir Next Condensed", kMac | kIos},
    {"Bahnschrift", kWin},
    {"Baskerville", kMac | kIos},
    {"Big Caslon", kMac},
    {"Bodoni 72", kMac | kIos},
    {"Bradley Hand", kMac | kIos},
    {"Brush Script MT", kMac},
    {"Calibri", kWin},
    {"Cambria", kWin},
    {"Cambria Math", kWin},
    {"Candara", kWin},
    {"Carrois Gothic SC", kAnd},
    {"Chalkboard", kMac},
    {"Chalkboard SE", kMac | kIos},
    {"Chalkduster", kMac | kIos},
    {"Charter", kMac | kIos},
    {"Cochin", kMac | kIos},
    {"Comic Sans MS", kWin | kMac},
    {"Coming Soon", kAnd},
    {"Consolas", kWin},
    {"Constantia", kWin},
    {"Copperplate", kMac | kIos},
    {"Corbel", kWin},
    {"Courier", kMac | kIos},
    {"Courier New", kWin | kMac | kIos},
    {"Cutive Mono", kAnd},
    {"Dancing Script", kAnd},
    {"Didot", kMac | kIos},
    {"DIN Alternate", kMac | kIos},
    {"DIN Condensed", kMac | kIos},
    {"Droid Sans Mono", kAnd},
    {"Ebrima", kWin},
    {"Franklin Gothic Medium", kWin},
    {"Futura", kMac | kIos},
    {"Gabriola", kWin},
    {"Gadugi", kWin},
    {"Geneva", kMac},
    {"Georgia", kWin | kMac | kIos},
    {"Gill Sans", kMac | kIos},
    {"Helvetica", kMac | kIos},
    {"Helvetica Neue", kMac | kIos},
    {"Herculanum", kMac},
    {"Hoefler Text", kMac | kIos},
    {"Impact", kWin | kMac},
    {"Ink Free", kWin},
    {"Javanese Text", kWin},
    {"Leelawadee UI", kWin},
    {"Lucida Console", kWin},
    {"Lucida Grande", kMac},
    {"Lucida Sans Unicode", kWin},
    {"Luminari", kMac},
    {"Malgun Gothic", kWin},
    {"Marker Felt", kMac | kIos},
    {"Menlo", kMac | kIos},
    {"Microsoft Sans Serif", kWin | kMac},
    {"Microsoft YaHei", kWin},
    {"Monaco", kMac},
    {"MS Gothic", kWin},
    {"MV Boli", kWin},
    {"Myanmar Text", kWin},
    {"Nirmala UI", kWin},
    {"Noteworthy", kMac | kIos},
    {"Noto Serif", kAnd},
    {"Optima", kMac | kIos},
    {"Palatino", kMac | kIos},
    {"Palatino Linotype", kWin},
    {"Papyrus", kMac | kIos},
    {"Party LET", kIos},
    {"Phosphate", kMac},
    {"PT Mono", kMac},
    {"PT Sans", kMac},
    {"PT Serif", kMac},
    {"Roboto", kAnd},
    {"Rockwell", kMac | kIos},
    {"Savoye LET", kMac | kIos},
    {"Segoe Print", kWin},
    {"Segoe Script", kWin},
    {"Segoe UI", kWin},
    {"SignPainter", kMac},
    {"SimSun", kWin},
    {"Sitka", kWin},
    {"Skia", kMac},
    {"Snell Roundhand", kMac | kIos},
    {"Sylfaen", kWin},
    {"Symbol", kWin | kMac | kIos},
    {"Tahoma", kWin | kMac},
    {"Times", kMac},
    {"Times New Roman", kWin | kMac | kIos},
    {"Trattatello", kMac},
    {"Trebuchet MS", kWin | kMac | kIos},
    {"Verdana", kWin | kMac | kIos},
    {"Webdings", kWin | kMac},
    {"Wingdings", kWin | kMac},
    {"Yu Gothic", kWin},
    {"Zapfino", kMac | kIos},
};

// A name Android does not ship and the family Android shows in its place. It is looked at only for
// Android, and only after kFonts.
struct AndroidAlias {
    std::string_view family;
    std::string_view shownAs;
};

// The names Android's fonts.xml maps to its own families, so a page asking for them gets a close substitute.
constexpr AndroidAlias kAndroidAliases[] = {
    {"Arial", "Roboto"},           {"Helvetica", "Roboto"},    {"Tahoma", "Roboto"},
    {"Verdana", "Roboto"},         {"Times", "Noto Serif"},    {"Times New Roman", "Noto Serif"},
    {"Palatino", "Noto Serif"},    {"Georgia", "Noto Serif"},  {"Baskerville", "Noto Serif"},
    {"Goudy", "Noto Serif"},       {"Courier", "Cutive Mono"}, {"Courier New", "Cutive Mono"},
    {"Monaco", "Droid Sans Mono"},
};

// A generic CSS family and the family each system's browser shows for it. shownAs has one entry
// per element of kVisitorSystems, so it is indexed by the system's enum value.
struct GenericFamily {
    std::string_view family;
    std::array<std::string_view, kVisitorSystems.size()> shownAs; // Windows, macOS, Android, iOS
};

// What the browsers' default settings show for the generic families.
constexpr GenericFamily kGenericFamilies[] = {
    {"sans-serif", {"Arial", "Helvetica", "Roboto", "Helvetica"}},
    {"serif", {"Times New Roman", "Times", "Noto Serif", "Times New Roman"}},
    {"monospace", {"Courier New", "Courier", "Droid Sans Mono", "Courier"}},
    {"system-ui", {"Segoe UI", "San Francisco", "Roboto", "San Francisco"}},
};

} // namespace

// The empty return after the switch is reached only for a value outside the four enumerators.
std::string_view VisitorSystemName(VisitorSystem system) {
    switch (system) {
    case VisitorSystem::Windows:
        return "Windows";
    case VisitorSystem::MacOs:
        return "macOS";
    case VisitorSystem::Android:
        return "Android";
    case VisitorSystem::Ios:
        return "iOS";
    }
    return {};
}

std::string ShownFont(std::string_view family, VisitorSystem system) {
    // The system's bit, built the same way as in kFonts; Android gives 1u<<2 = 4.
    const auto bit = 1u << static_cast<unsigned>(system);
    // The first case-insensitive match in kFonts settles this step. If the system ships the font,
    // the listed spelling is returned, so "arial" on Windows gives "Arial". If it is listed but
    // not shipped, the search stops and falls through to the alias and generic steps.
    for (const FontEntry& entry : kFonts) {
        if (EqualsIgnoreAsciiCase(entry.family, family)) {
            if ((entry.systems & bit) != 0) {
                return std::string(entry.family);
            }
            break;
        }
    }
    // Example: "Arial" on Android is in kFonts without the Android bit, so it reaches this loop
    // and returns "Roboto".
    if (system == VisitorSystem::Android) {
        for (const AndroidAlias& alias : kAndroidAliases) {
            if (EqualsIgnoreAsciiCase(alias.family, family)) {
                return std::string(alias.shownAs);
            }
        }
    }
    // Generic names are not in kFonts, so they always reach this loop. "serif" on macOS gives
    // shownAs[1], which is "Times".
    for (const GenericFamily& generic : kGenericFamilies) {
        if (EqualsIgnoreAsciiCase(generic.family, family)) {
            return std::string(generic.shownAs[static_cast<size_t>(system)]);
        }
    }
    // Empty when no table names the family for this system. For example, "Calibri" on macOS is
    // kWin only, has no alias step on macOS and is not generic.
    return {};
}

std::vector<std::string> SplitFontFamilies(std::string_view value) {
    std::vector<std::string> families;
    size_t start = 0;
    // The test is <= so that the text after the last comma is read too. An empty value runs the
    // loop once and yields nothing.
    while (start <= value.size()) {
        // With no further comma, end becomes the value's size and the rest of the value is taken.
        const size_t end = std::min(value.find(',', start), value.size());
        std::string_view family = TrimHtmlSpace(value.substr(start, end - start));
        // A quote pair is stripped only when it encloses the whole trimmed part. "'Times New
        // Roman'" gives Times New Roman, while "'Arial" keeps its quote.
        if (family.size() >= 2 && (family.front() == '\'' || family.front() == '"') &&
            family.back() == family.front()) {
            family = family.substr(1, family.size() - 2);
        }
        // Empty parts, such as those from "a,,b" or a trailing comma, are skipped.
        if (!family.empty()) {
            families.emplace_back(family);
        }
        // After the last part, end equals the size, so start moves past it and the loop ends.
        start = end + 1;
    }
    return families;
}

} // namespace optiloom

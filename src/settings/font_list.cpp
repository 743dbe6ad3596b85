/*
 * Builds a sorted list of font family names, either from given names or from fontconfig's TrueType
 * fonts, and matches requested names against it without regard to letter case, returning the
 * list's own spelling.
 */
#include "font_list.h"

#include "utils/conversions.h"

#include <algorithm>
#include <fontconfig/fontconfig.h>
#include <memory>

namespace optiloom {

FontList::FontList(std::vector<std::string> names) : m_names(std::move(names)) {
    // std::unique removes only names exactly equal to their neighbour, so names differing only in
    // letter case both stay.
    std::sort(m_names.begin(), m_names.end(), LessIgnoreAsciiCase);
    m_names.erase(std::unique(m_names.begin(), m_names.end()), m_names.end());
}

FontList FontList::installed(Configuration configuration) {
    std::vector<std::string> names;
    // Declared before the other owners so it is destroyed after them, and the font set is freed
    // while its configuration still exists. For Shared it holds nullptr and so destroys nothing.
    const std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> own(
        configuration == Configuration::Own ? FcInitLoadConfigAndFonts() : nullptr, FcConfigDestroy);
    FcConfig* config = configuration == Configuration::Own ? own.get() : FcConfigGetCurrent();
    // No configuration gives an empty list rather than an error.
    if (config == nullptr) {
        return FontList(std::move(names));
    }
    // An empty pattern matches every font; the object set keeps only family and format in each
    // result.
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
        FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, nullptr), FcObjectSetDestroy);
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(FcFontList(config, pattern.get(), objects.get()),
                                                                  FcFontSetDestroy);
    if (fonts) {
        for (int i = 0; i < fonts->nfont; ++i) {
            FcChar8* format = nullptr;
            FcChar8* family = nullptr;
            if (FcPatternGetString(fonts->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch ||
                std::string_view(reinterpret_cast<const char*>(format)) != "TrueType") {
                continue;
            }
            // Only a font's first family name (index 0) is taken.
            if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch) {
                names.emplace_back(reinterpret_cast<const char*>(family));
            }
        }
    }
    return FontList(std::move(names));
}

std::optional<size_t> FontList::find(std::string_view name) const {
    for (size_t i = 0; i < m_names.size(); ++i) {
        if (EqualsIgnoreAsciiCase(m_names[i], name)) {
            return i;
        }
    }
    return std::nullopt;
}

std::string FontList::select(std::string_view requested, std::string_view shown) const {
    const auto index = find(requested);
    return index ? m_names[*index] : std::string(shown);
}

} // namespace optiloom

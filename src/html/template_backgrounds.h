// The backgrounds a template declares behind the texts the user colours, read from the page it makes.
#pragma once

#include "html/css_colour.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom {

// The texts whose colour, font and size the user chooses.
enum class TextPart { Headline, Introduction, Bullets };
inline constexpr std::array<TextPart, 3> kTextParts = {TextPart::Headline, TextPart::Introduction, TextPart::Bullets};

// "headline", "introduction", "bullets": the part's name in the declaration.
std::string_view TextPartKey(TextPart part);

// The name of the declaration's meta element.
inline constexpr std::string_view kBackgroundsMetaName = "optiloom:backgrounds";

struct BackgroundDeclaration {
    // False when the page holds no declaration.
    bool found = false;
    // Why a declaration found cannot be read; empty when it can.
    std::string problem;
    // The colours each part may stand on (empty: the declaration names none for it).
    std::array<std::vector<Rgb>, kTextParts.size()> colours;

    const std::vector<Rgb>& of(TextPart part) const { return colours[static_cast<size_t>(part)]; }
};

// Reads the first <meta name="optiloom:backgrounds" content="headline: #fff; introduction: #fff; bullets: #fff">
// of the page: each part once at most, one or more "#RRGGBB" or "#RGB" colours after its name (the text may
// stand on any of them), entries separated by ";".
BackgroundDeclaration ReadBackgroundDeclaration(std::string_view page);

} // namespace optiloom

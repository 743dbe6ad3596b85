/*
 * Reads a template's background declaration from the first meta element whose trimmed,
 * case-insensitive name is kBackgroundsMetaName. Its content is split on ';' into "part: colours"
 * entries, and readContent fills the colour lists of each named part as it goes. The first problem
 * found stops the read, and the caller then empties every list, so a declaration is either read
 * whole or yields no colours.
 */
#include "html/template_backgrounds.h"

#include "html/html_tokenizer.h"
#include "utils/conversions.h"

namespace optiloom {

namespace {

// Keeps empty pieces: "a;;b" gives "a", "" and "b"; a trailing separator adds a final empty piece;
// an empty text gives one empty piece.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(separator, start), text.size());
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// The part names are matched in any letter case: "Headline" finds TextPart::Headline.
std::optional<TextPart> partNamed(std::string_view name) {
    for (TextPart part : kTextParts) {
        if (AsciiLowered(name) == TextPartKey(part)) {
            return part;
        }
    }
    return std::nullopt;
}

// Fills the declaration from the content text; returns why it cannot be read, or nothing.
std::string readContent(std::string_view content, BackgroundDeclaration& declaration) {
    // Indexed by the part's enum value, to reject a part named in two entries.
    std::array<bool, kTextParts.size()> seen = {};
    for (std::string_view entry : split(content, ';')) {
        entry = TrimHtmlSpace(entry);
        if (entry.empty()) {
            continue;
        }
        const size_t colon = entry.find(':');
        if (colon == std::string_view::npos) {
            return "\"" + std::string(entry) + "\" has no \":\" after the part's name";
        }
        const std::string_view name = TrimHtmlSpace(entry.substr(0, colon));
        const std::optional<TextPart> part = partNamed(name);
        if (!part) {
            return "\"" + std::string(name) + "\" is not headline, introduction or bullets";
        }
        const auto index = static_cast<size_t>(*part);
        if (seen[index]) {
            return "\"" + std::string(name) + "\" is named twice";
        }
        seen[index] = true;
        // Each HTML white-space character becomes a plain space, so a single split on ' '
        // separates the colours; the empty pieces from runs of spaces are skipped.
        std::string colours(entry.substr(colon + 1));
        for (char& c : colours) {
            c = IsHtmlSpace(c) ? ' ' : c;
        }
        for (std::string_view colourText : split(colours, ' ')) {
            if (colourText.empty()) {
                continue;
            }
            const std::optional<Rgb> colour = ParseHexColor(colourText);
            if (!colour) {
                return "\"" + std::string(colourText) + "\" for the " + std::string(TextPartKey(*part)) +
                       " is not a colour written #RRGGBB";
            }
            declaration.colours[index].push_back(*colour);
        }
        // An entry such as "bullets:" names the part but gives it no colour.
        if (declaration.colours[index].empty()) {
            return "the " + std::string(TextPartKey(*part)) + " has no colour";
        }
    }
    return {};
}

} // namespace

std::string_view TextPartKey(TextPart part) {
    switch (part) {
    case TextPart::Headline:
        return "headline";
    case TextPart::Introduction:
        return "introduction";
    case TextPart::Bullets:
        return "bullets";
    }
    // Reached only for a value outside the enum's three parts.
    return {};
}

BackgroundDeclaration ReadBackgroundDeclaration(std::string_view page) {
    BackgroundDeclaration declaration;
    for (const HtmlToken& token : TokenizeHtml(page)) {
        if (token.kind != HtmlToken::Kind::StartTag || token.name != "meta") {
            continue;
        }
        const std::string* name = token.attribute("name");
        if (name == nullptr || AsciiLowered(TrimHtmlSpace(*name)) != kBackgroundsMetaName) {
            continue;
        }
        declaration.found = true;
        const std::string* content = token.attribute("content");
        declaration.problem =
            content == nullptr ? std::string("it has no content attribute") : readContent(*content, declaration);
        if (!declaration.problem.empty()) {
            // Entries read before the failing one already filled their lists: "headline: #fff;
            // foo: #000" leaves headline filled until this reset.
            declaration.colours = {};
        }
        // Only the first matching meta is read; later ones are ignored, even when this one has a
        // problem.
        break;
    }
    return declaration;
}

} // namespace optiloom

/*
 * Turns a page's picture inputs into prepared files and hands them on. The template's PICTURE
 * slots, the thank-you layout's included, give the size of the cover, and the template's headline
 * background gives the colour for the share card and the icons. PreparePageAssets prepares every
 * picture first and calls add only afterwards, so a bad picture stops the page before any file is
 * handed on; add returns the address each file is referred to by, and EmbedPreparedFile gives a
 * data: address. MissingPicturesMessage checks the same paths, resolved against base, for
 * existence only.
 */
#include "compose/page_assets.h"

#include "compose/template_slots.h"
#include "html/template_backgrounds.h"
#include "imaging/picture_preparation.h"
#include "utils/file_io.h"

#include <algorithm>
#include <array>
#include <optional>

namespace optiloom {

std::string DataAddress(std::string_view mediaType, std::string_view bytes) {
    static constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string address = "data:" + std::string(mediaType) + ";base64,";
    address.reserve(address.size() + (bytes.size() + 2) / 3 * 4);
    // Each group of up to three bytes fills 24 bits, zero-padded, and gives count + 1 digits
    // followed by '=' for the rest: one byte gives two digits and "==", two bytes give three
    // digits and "=", and empty input gives only the prefix.
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - at);
        std::uint32_t group = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            group = (group << 8) | (i < count ? static_cast<unsigned char>(bytes[at + i]) : 0u);
        }
        for (std::size_t i = 0; i < 4; ++i) {
            address += i <= count ? kDigits[(group >> (18 - 6 * i)) & 0x3F] : '=';
        }
    }
    return address;
}

PagePictureInputs PictureInputsOf(const TPageSettings& settings) {
    PagePictureInputs inputs;
    inputs.picture = settings.edtPicture;
    inputs.pictureAlt = settings.edtPictureAlt;
    inputs.pictureDecorative = settings.chkPictureDecorative;
    inputs.cardPicture = settings.edtCardPicture;
    inputs.icon = settings.edtIcon;
    inputs.pageAddress = settings.edtPageAddress;
    return inputs;
}

std::string MissingPicturesMessage(const TPageSettings& settings, const std::filesystem::path& base) {
    const struct {
        const char* input;
        const std::string& path;
    } chosen[] = {
        {"The picture", settings.edtPicture},
        {"The share card picture", settings.edtCardPicture},
        {"The icon picture", settings.edtIcon},
    };
    std::string message;
    for (const auto& [input, path] : chosen) {
        // An input left empty counts as not chosen and is never reported.
        if (path.empty()) {
            continue;
        }
        const std::filesystem::path file(path);
        if (!IsExistingFile(file.is_absolute() ? file : base / file)) {
            message += std::string(input) + " \"" + path + "\" was not found.\n";
        }
    }
    if (!message.empty()) {
        message += "Choose it again on step 5, or remove it there: Finish stops at a picture it cannot read.";
    }
    return message;
}

// The name is not used: a data: address carries only the media type and the bytes.
std::string EmbedPreparedFile(std::string_view /*name*/, std::string_view mediaType, std::string bytes) {
    return DataAddress(mediaType, bytes);
}

std::pair<int, int> PictureSlotSize(std::string_view templateText) {
    int width = 0;
    int height = 0;
    std::vector<TemplateSlot> slots = ReadTemplateSlots(templateText).found;
    // The thank-you layout's own picture slot is read from its content.
    for (const TemplateSlot& slot : std::vector<TemplateSlot>(slots)) {
        if (slot.name == "THANKS") {
            for (TemplateSlot& inner :
                 ReadTemplateSlots(templateText.substr(slot.fallbackBegin, slot.fallbackEnd - slot.fallbackBegin))
                     .found) {
                slots.push_back(std::move(inner));
            }
        }
    }
    for (const TemplateSlot& slot : slots) {
        if (slot.name != "PICTURE") {
            continue;
        }
        // Only one to five ASCII digits count, so stoi can neither throw nor overflow; the value
        // is capped at kMaxPictureSlotSide, and a missing or other value gives 0.
        const auto side = [&](const char* name) {
            const std::string value = slot.attribute(name).value_or("0");
            const bool digits = !value.empty() && value.size() <= 5 &&
                                std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
            return digits ? std::min(std::stoi(value), kMaxPictureSlotSide) : 0;
        };
        // Width and height are maxima taken separately, so they may come from different PICTURE
        // slots.
        width = std::max(width, side("width"));
        height = std::max(height, side("height"));
    }
    return {width, height};
}

std::uint32_t CardBackground(std::string_view templateText) {
    const BackgroundDeclaration declaration = ReadBackgroundDeclaration(templateText);
    const std::vector<Rgb>& colours = declaration.of(TextPart::Headline);
    if (colours.empty()) {
        return 0xFFFFFF;
    }
    // Packs the first colour as 0xRRGGBB; the 0xFFFFFF above is white.
    return (std::uint32_t{colours.front().r} << 16) | (std::uint32_t{colours.front().g} << 8) | colours.front().b;
}

PageAssets PreparePageAssets(const PagePictureInputs& inputs, std::string_view templateText,
                             const std::filesystem::path& base, const AddPreparedFile& add) {
    const auto resolved = [&](const std::filesystem::path& path) { return path.is_absolute() ? path : base / path; };
    const auto [slotWidth, slotHeight] = PictureSlotSize(templateText);
    const std::uint32_t background = CardBackground(templateText);

    // Every picture is read and prepared before any file is handed on.
    std::optional<SourcePicture> picture;
    // Each chosen path is resolved against base and turned into a SourcePicture here, before
    // anything is prepared or any add call is made.
    if (!inputs.picture.empty()) {
        picture.emplace(resolved(inputs.picture));
    }
    std::optional<SourcePicture> card;
    if (!inputs.cardPicture.empty()) {
        card.emplace(resolved(inputs.cardPicture));
    }
    std::optional<SourcePicture> icon;
    if (!inputs.icon.empty()) {
        icon.emplace(resolved(inputs.icon));
    }
    std::optional<PreparedFile> cover;
    // No cover when the template has no picture slot with both sides above 0; the picture can
    // still serve as the share card.
    if (picture && slotWidth > 0 && slotHeight > 0) {
        cover = picture->cover(slotWidth, slotHeight);
    }
    std::optional<PreparedFile> cardFile;
    if (card) {
        cardFile = card->shareCard(background);
    } else if (picture) {
        cardFile = picture->shareCard(background);
    }
    std::optional<PreparedIcons> icons;
    if (icon) {
        icons = icon->icons(background);
    }

    PageAssets assets;
    assets.head.pageAddress = inputs.pageAddress;
    if (cover) {
        PagePicture shown;
        shown.file.width = cover->width;
        shown.file.height = cover->height;
        // The address add returns is what the page refers to the cover by, together with the
        // cover's width and height.
        shown.file.address = add(cover->name, cover->mediaType, std::move(cover->bytes));
        shown.alt = inputs.pictureAlt;
        shown.decorative = inputs.pictureDecorative;
        assets.picture = std::move(shown);
    }
    if (cardFile) {
        assets.head.cardWidth = cardFile->width;
        assets.head.cardHeight = cardFile->height;
        assets.head.cardAddress = add(cardFile->name, cardFile->mediaType, std::move(cardFile->bytes));
    }
    if (icons) {
        assets.head.tabIconAddress = add(icons->tab.name, icons->tab.mediaType, std::move(icons->tab.bytes));
        assets.head.touchIconAddress = add(icons->touch.name, icons->touch.mediaType, std::move(icons->touch.bytes));
    }
    return assets;
}

} // namespace optiloom

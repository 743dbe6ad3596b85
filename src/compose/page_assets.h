// The pictures a page's inputs name, prepared for its template and handed to the generator: the picture for the
// template's picture slot, the share card, the icons, with the addresses the page refers to them by.
#pragma once

#include "compose/page_generator.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace optiloom {

// The picture inputs as the user chose them (paths as typed).
struct PagePictureInputs {
    std::filesystem::path picture;
    std::string pictureAlt;
    bool pictureDecorative = false;
    std::filesystem::path cardPicture;
    std::filesystem::path icon;
    std::string pageAddress;

    bool empty() const { return !namesFiles() && pageAddress.empty(); }
    // Whether a picture, a card picture or an icon is chosen.
    bool namesFiles() const { return !picture.empty() || !cardPicture.empty() || !icon.empty(); }
};

// The picture inputs of the settings; the description as held (put into the page's encoding by the caller).
PagePictureInputs PictureInputsOf(const TPageSettings& settings);

// What Load says of the picture inputs whose file is not there (relative paths read from base): a line naming
// each such input and its path as typed, and what to do; empty when every chosen picture is there. The inputs load
// all the same.
std::string MissingPicturesMessage(const TPageSettings& settings, const std::filesystem::path& base);

// A file handed on as a data: address, for a page that travels alone (the clipboard).
std::string EmbedPreparedFile(std::string_view name, std::string_view mediaType, std::string bytes);

// The data: address of a file: "data:" + mediaType + ";base64," + its bytes in base64.
std::string DataAddress(std::string_view mediaType, std::string_view bytes);

// The largest width and height of the template's picture slots, the thank-you layout's too (none: 0 x 0, and no
// picture is prepared).
std::pair<int, int> PictureSlotSize(std::string_view templateText);

// The colour the share card and the touch icon stand on: the first background the template declares for its
// headline (optiloom:backgrounds), white without one.
std::uint32_t CardBackground(std::string_view templateText);

// Prepares what the inputs name (the picture at twice the slot's size, the card from the card picture or else the
// picture, the icons) and hands each file to add, in that order, before anything else happens; so a picture that
// cannot be read (DecodeError, LimitError, FileError naming the file) stops the page before any file is added.
// Relative paths are read from base.
PageAssets PreparePageAssets(const PagePictureInputs& inputs, std::string_view templateText,
                             const std::filesystem::path& base, const AddPreparedFile& add);

} // namespace optiloom

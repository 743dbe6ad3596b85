// The complete set of wizard inputs for one squeeze page, each field named after the control that edits it.
#pragma once

#include "utils/conversions.h"

#include <array>
#include <cstdint>
#include <string>

namespace optiloom {

// Sizes are whole numbers of pixels; the wizard keeps them at 1 or more.
using SizeValue = std::int64_t;

struct TPageSettings {
    // Step 1: the template name as the template list shows it.
    std::string cbxTemplates = "Template 1";

    // Step 2: header texts and the look of the headline (H) and the introduction (I).
    std::string edtTitle;
    std::string memMetatags;
    std::string memHeadline;
    std::string memIntroduction;
    // A colour value that no entry of the colour list has stands for a choice without a selection;
    // read it through ColorChoiceValue.
    TColor cbxHColor = 0x00000000u;
    std::string cbxHFont = "Arial";
    SizeValue cbxHSize = 34;
    bool chkHBold = false;
    bool chkHUnderline = false;
    bool chkHItalic = false;
    TColor cbxIColor = 0x00000000u;
    std::string cbxIFont = "Arial";
    SizeValue cbxISize = 13;
    bool chkIBold = false;
    bool chkIUnderline = false;
    bool chkIItalic = false;

    // Step 3: the bullets and their look (B).
    TColor cbxBColor = 0x00000000u;
    std::string cbxBFont = "Arial";
    bool chkBBold = false;
    bool chkBUnderline = false;
    bool chkBItalic = false;
    std::string memBullet1;
    std::string memBullet2;
    std::string memBullet3;
    std::string memBullet4;
    std::string memBullet5;
    std::string memBullet6;
    SizeValue cbxBSize = 13;

    // Step 4: the autoresponder's form code.
    std::string memAutoresponder;

    // Step 5: the page's picture with its description, the share card's own picture, the icon's picture (paths as
    // the user chose them), and the page's public address for the share card.
    std::string edtPicture;
    std::string edtPictureAlt;
    bool chkPictureDecorative = false;
    std::string edtCardPicture;
    std::string edtIcon;
    std::string edtPageAddress;

    // Step 6: the thank-you page written beside the page, for the moment the visitor's address is accepted (single
    // opt-in) or confirmed (double opt-in). Empty headline and text stand for the defaults of the opt-in
    // ("Double" or "Single"); the download and the "back to" link are left out when empty.
    bool chkThanks = true;
    std::string cbxThanksOptIn = "Double";
    std::string memThanksHeadline;
    std::string memThanksText;
    std::string edtDownload;
    std::string edtDownloadText;
    std::string edtThanksLink;
    std::string edtThanksLinkText;

    // The last page: what to do with the finished page. Exactly one of the two choices is set.
    bool rbtSaveWeb = true;
    std::string edtFilename = "squeeze.htm";
    bool rbtClipboard = false;

    std::array<const std::string*, 6> bullets() const {
        return {&memBullet1, &memBullet2, &memBullet3, &memBullet4, &memBullet5, &memBullet6};
    }

    bool operator==(const TPageSettings&) const = default;
};

// The size rule of the wizard: a size below 1 becomes 1; larger sizes stay.
inline SizeValue ApplySizeRule(SizeValue value) {
    return value < 1 ? 1 : value;
}

} // namespace optiloom

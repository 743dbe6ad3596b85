// The look of one block of text on the page (the headline, the introduction, the bullets): the controls that
// choose its colour, font, size, bold, underline and italic, and the fields of the inputs they edit.
#pragma once

#include "settings/page_settings.h"

#include <QString>

#include <string>

class QCheckBox;

namespace optiloom {

class ColorBox;
class FontBox;
class SizeBox;

struct TextStyleFields {
    TColor TPageSettings::*colour;
    std::string TPageSettings::*font;
    SizeValue TPageSettings::*size;
    bool TPageSettings::*bold;
    bool TPageSettings::*underline;
    bool TPageSettings::*italic;
};

inline constexpr TextStyleFields kHeadlineStyle{&TPageSettings::cbxHColor,     &TPageSettings::cbxHFont,
                                                &TPageSettings::cbxHSize,      &TPageSettings::chkHBold,
                                                &TPageSettings::chkHUnderline, &TPageSettings::chkHItalic};
inline constexpr TextStyleFields kIntroductionStyle{&TPageSettings::cbxIColor,     &TPageSettings::cbxIFont,
                                                    &TPageSettings::cbxISize,      &TPageSettings::chkIBold,
                                                    &TPageSettings::chkIUnderline, &TPageSettings::chkIItalic};
inline constexpr TextStyleFields kBulletStyle{&TPageSettings::cbxBColor,     &TPageSettings::cbxBFont,
                                              &TPageSettings::cbxBSize,      &TPageSettings::chkBBold,
                                              &TPageSettings::chkBUnderline, &TPageSettings::chkBItalic};

struct TextStyleControls {
    ColorBox* colour;
    FontBox* font;
    SizeBox* size;
    QCheckBox* bold;
    QCheckBox* underline;
    QCheckBox* italic;

    void read(TPageSettings& settings, const TextStyleFields& fields) const;
    // A size runs the size rule, a colour that no entry has leaves its choice without a selection, a font that
    // is not installed leaves its choice showing the name it showed.
    void apply(const TPageSettings& settings, const TextStyleFields& fields) const;
    // The controls share their labels with the other blocks ("Color:", "Bold"): their description tells a
    // screen reader's user which block they style.
    void describe(const QString& block) const;
};

} // namespace optiloom

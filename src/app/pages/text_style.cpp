/*
 * Copies one text block's six style values between TPageSettings and its controls through the
 * member pointers of a TextStyleFields, so the same three methods serve the headline, introduction
 * and bullet blocks; read and apply touch only the six fields the pointers name and leave every
 * other field alone.
 */
#include "pages/text_style.h"

#include "color_box.h"
#include "font_box.h"
#include "pages/placer.h"
#include "size_box.h"

#include <QCheckBox>

namespace optiloom {

// Each control's value lands in the field its pointer names, so a caller that passes the wrong
// TextStyleFields overwrites another block's style.
void TextStyleControls::read(TPageSettings& s, const TextStyleFields& fields) const {
    s.*fields.colour = colour->value();
    s.*fields.font = font->value();
    s.*fields.size = size->value();
    s.*fields.bold = bold->isChecked();
    s.*fields.underline = underline->isChecked();
    s.*fields.italic = italic->isChecked();
}

void TextStyleControls::apply(const TPageSettings& s, const TextStyleFields& fields) const {
    colour->setValue(s.*fields.colour);
    font->setValue(s.*fields.font);
    size->setValue(static_cast<double>(s.*fields.size)); // a change runs the size rule
    bold->setChecked(s.*fields.bold);
    underline->setChecked(s.*fields.underline);
    italic->setChecked(s.*fields.italic);
}

void TextStyleControls::describe(const QString& block) const {
    DescribeBlock(block, {colour, font, size, bold, underline, italic});
}

} // namespace optiloom

// A colour choice: the 50 colours of the colour list, each with a swatch and its name, or none selected.
#pragma once

#include "utils/conversions.h"

#include "choice_box.h"

namespace optiloom {

class ColorBox : public ChoiceBox {
    Q_OBJECT
public:
    explicit ColorBox(QWidget* parent = nullptr);

    // The selected entry's colour value, or kNoColorSelected when no entry is selected.
    TColor value() const;
    // Selects the first entry with exactly this value; with no such entry nothing is selected.
    void setValue(TColor value);

    // The colour a swatch shows for a colour value: plain colours as they are, system colours from the palette.
    static QColor SwatchColor(TColor value, const QPalette& palette);
};

} // namespace optiloom

// A colour choice: the 50 colours of the colour list, each with a swatch and its name, any other colour the user
// chose ("#RRGGBB" with its swatch), and "Custom..." last, which opens the colour dialog; or none selected.
#pragma once

#include "utils/conversions.h"

#include "choice_box.h"

namespace optiloom {

class ColorBox : public ChoiceBox {
    Q_OBJECT
public:
    explicit ColorBox(QWidget* parent = nullptr);

    // The selected colour's value, or kNoColorSelected when none is selected.
    TColor value() const;
    // Selects the first entry with exactly this value; a plain colour no entry has is shown as "#RRGGBB" after the
    // 50 and selected; any other value (a system colour the list lacks) selects nothing.
    void setValue(TColor value);

    // The colour a swatch shows for a colour value: plain colours as they are, system colours from the palette.
    static QColor SwatchColor(TColor value, const QPalette& palette);

    // The entry "Custom..." (always the last) and the entry of a colour not among the 50 (-1 while there is none).
    int customDialogIndex() const { return count() - 1; }
    int customColorIndex() const { return m_hasCustom ? kCustomColorIndex : -1; }

    void showPopup() override;
    void hidePopup() override;

private:
    static constexpr int kCustomColorIndex = 50;

    // "Custom..." chosen from the open list: the colour dialog, starting from the colour shown.
    void chooseCustomColor();
    // The colour of the entry at index; kNoColorSelected for none and for "Custom...".
    TColor valueAt(int index) const;
    void showCustomColor(TColor value);
    void entryChanged(int index);

    bool m_hasCustom = false;
    TColor m_customValue = 0;
    bool m_popupOpen = false;
    // The entry shown before "Custom..." was reached: what the box goes back to when no colour is chosen.
    int m_lastIndex = 0;
};

} // namespace optiloom

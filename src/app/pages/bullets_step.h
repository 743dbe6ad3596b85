// Step 3: the six bullets and their look.
#pragma once

#include "pages/text_style.h"
#include "pages/wizard_page.h"

#include <array>

class QCheckBox;

namespace optiloom {

class ColorBox;
class FontBox;
class Memo;

class BulletsStep : public WizardPage {
    Q_OBJECT
public:
    explicit BulletsStep(QWidget* page);

    void read(TPageSettings& settings) const override;
    void apply(const TPageSettings& settings) override;

private:
    TextStyleControls style() const;
    // The bullets' boxes with the fields they edit, in the order of the numbers.
    std::array<std::pair<Memo*, std::string TPageSettings::*>, 6> bullets() const;

    ColorBox* cbxBColor = nullptr;
    FontBox* cbxBFont = nullptr;
    QCheckBox* chkBBold = nullptr;
    QCheckBox* chkBUnderline = nullptr;
    QCheckBox* chkBItalic = nullptr;
    Memo* memBullet1 = nullptr;
    Memo* memBullet2 = nullptr;
    Memo* memBullet3 = nullptr;
    Memo* memBullet4 = nullptr;
    Memo* memBullet5 = nullptr;
    Memo* memBullet6 = nullptr;
    SizeBox* cbxBSize = nullptr;
};

} // namespace optiloom

// Step 2: the header texts (title, meta tags, headline, introduction) and the look of the headline and the
// introduction.
#pragma once

#include "pages/text_style.h"
#include "pages/wizard_page.h"

class QCheckBox;
class QLineEdit;

namespace optiloom {

class ColorBox;
class FontBox;
class Memo;

class HeaderStep : public WizardPage {
    Q_OBJECT
public:
    explicit HeaderStep(QWidget* page);

    void read(TPageSettings& settings) const override;
    void apply(const TPageSettings& settings) override;

private:
    // Each returns the six controls of one style set, built from the members below on every call.
    TextStyleControls headlineStyle() const;
    TextStyleControls introductionStyle() const;

    // Each stays null until the constructor places its control.
    QLineEdit* edtTitle = nullptr;
    Memo* memMetatags = nullptr;
    Memo* memHeadline = nullptr;
    Memo* memIntroduction = nullptr;
    ColorBox* cbxHColor = nullptr;
    FontBox* cbxHFont = nullptr;
    SizeBox* cbxHSize = nullptr;
    QCheckBox* chkHBold = nullptr;
    QCheckBox* chkHUnderline = nullptr;
    QCheckBox* chkHItalic = nullptr;
    ColorBox* cbxIColor = nullptr;
    FontBox* cbxIFont = nullptr;
    SizeBox* cbxISize = nullptr;
    QCheckBox* chkIBold = nullptr;
    QCheckBox* chkIUnderline = nullptr;
    QCheckBox* chkIItalic = nullptr;
};

} // namespace optiloom

/*
 * Builds step 2's page: a one-line title box and three multi-line boxes for the meta tags,
 * headline and introduction. Next to them are two sets of color, font and size boxes with bold,
 * underline and italic flags, one set for the headline and one for the introduction. headlineStyle
 * and introductionStyle each wrap one set as TextStyleControls. read and apply use those under
 * kHeadlineStyle and kIntroductionStyle and copy the four texts field by field.
 */
#include "pages/header_step.h"

#include "color_box.h"
#include "font_box.h"
#include "memo.h"
#include "pages/placer.h"
#include "pages/text_style.h"
#include "qt_text.h"
#include "size_box.h"

#include <QCheckBox>
#include <QLineEdit>

namespace optiloom {

HeaderStep::HeaderStep(QWidget* page) : WizardPage(page) {
    const Placer on(page);
    on.title(QStringLiteral("Step 2: Specify the header information  "));
    edtTitle = on.labelled(QStringLiteral("Title:"), 16, 48, [&] { return on.lineBox("edtTitle", 56, 45, 460, 18); });
    memMetatags =
        on.labelled(QStringLiteral("Metatags:"), 16, 72, [&] { return on.memo("memMetatags", 16, 88, 504, 57); });
    memHeadline =
        on.labelled(QStringLiteral("Headline:"), 16, 151, [&] { return on.memo("memHeadline", 16, 167, 504, 75); });
    memIntroduction = on.labelled(QStringLiteral("Introduction:"), 16, 249,
                                  [&] { return on.memo("memIntroduction", 18, 267, 504, 78); });

    // A single default-constructed TPageSettings supplies both size boxes' starting sizes; the two
    // size-box lambdas below capture it by reference.
    const TPageSettings defaults;
    cbxHColor =
        on.labelled(QStringLiteral("Color:"), 539, 169, [&] { return on.colorBox("cbxHColor", 570, 165, 130); });
    cbxHFont = on.labelled(QStringLiteral("Font:"), 539, 198, [&] { return on.fontBox("cbxHFont", 570, 193, 130); });
    cbxHSize = on.labelled(QStringLiteral("Size:"), 540, 225,
                           [&] { return on.sizeBox("cbxHSize", 570, 221, defaults.cbxHSize); });
    on.label(QStringLiteral("pixels"), 630, 225);
    chkHBold = on.flag("chkHBold", QStringLiteral("Bold"), 706, 163, 57);
    chkHUnderline = on.flag("chkHUnderline", QStringLiteral("Underline"), 706, 191, 73);
    chkHItalic = on.flag("chkHItalic", QStringLiteral("Italic"), 706, 219, 73);

    cbxIColor =
        on.labelled(QStringLiteral("Color:"), 539, 269, [&] { return on.colorBox("cbxIColor", 570, 265, 130); });
    cbxIFont = on.labelled(QStringLiteral("Font:"), 539, 299, [&] { return on.fontBox("cbxIFont", 570, 295, 130); });
    cbxISize = on.labelled(QStringLiteral("Size:"), 540, 329,
                           [&] { return on.sizeBox("cbxISize", 570, 325, defaults.cbxISize); });
    on.label(QStringLiteral("pixels"), 630, 329);
    chkIBold = on.flag("chkIBold", QStringLiteral("Bold"), 708, 264, 57);
    chkIUnderline = on.flag("chkIUnderline", QStringLiteral("Underline"), 708, 292, 73);
    chkIItalic = on.flag("chkIItalic", QStringLiteral("Italic"), 708, 320, 73);

    // Both sets carry the same labels (Color:, Font:, Size:, Bold, Underline, Italic), so each set
    // is described by a name of its own.
    headlineStyle().describe(QStringLiteral("Headline style"));
    introductionStyle().describe(QStringLiteral("Introduction style"));

    // Tab runs down the four texts, then through the headline's set and then the introduction's,
    // each set's boxes before its flags.
    ChainTabOrder({edtTitle, memMetatags, memHeadline, memIntroduction, cbxHColor, cbxHFont, cbxHSize, chkHBold,
                   chkHUnderline, chkHItalic, cbxIColor, cbxIFont, cbxISize, chkIBold, chkIUnderline, chkIItalic});

    followSizeRule(cbxHSize, "cbxHSizeChange");
    followSizeRule(cbxISize, "cbxISizeChange");
}

TextStyleControls HeaderStep::headlineStyle() const {
    return {cbxHColor, cbxHFont, cbxHSize, chkHBold, chkHUnderline, chkHItalic};
}

TextStyleControls HeaderStep::introductionStyle() const {
    return {cbxIColor, cbxIFont, cbxISize, chkIBold, chkIUnderline, chkIItalic};
}

void HeaderStep::read(TPageSettings& s) const {
    // The title sits in a QLineEdit, so its QString is turned into the settings' byte string with
    // ToBytes; the Memo boxes hand over their text with no conversion here.
    s.edtTitle = ToBytes(edtTitle->text());
    s.memMetatags = memMetatags->text();
    s.memHeadline = memHeadline->text();
    s.memIntroduction = memIntroduction->text();
    headlineStyle().read(s, kHeadlineStyle);
    introductionStyle().read(s, kIntroductionStyle);
}

// Mirrors read field for field, with ToQString turning the stored title back into the line box's
// text.
void HeaderStep::apply(const TPageSettings& s) {
    edtTitle->setText(ToQString(s.edtTitle));
    memMetatags->setText(s.memMetatags);
    memHeadline->setText(s.memHeadline);
    memIntroduction->setText(s.memIntroduction);
    headlineStyle().apply(s, kHeadlineStyle);
    introductionStyle().apply(s, kIntroductionStyle);
}

} // namespace optiloom

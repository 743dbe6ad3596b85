/*
 * Builds step 3's page: a color, font and size box with bold, underline and italic flags for the
 * bullets' look, and six text boxes, one per bullet, each at a fixed position. read and apply move
 * values between these controls and TPageSettings along two routes. The style controls go through
 * a single TextStyleControls under kBulletStyle. The bullet texts go through bullets(), which
 * pairs each box with the settings field it edits.
 */
#include "pages/bullets_step.h"

#include "color_box.h"
#include "font_box.h"
#include "memo.h"
#include "pages/placer.h"
#include "pages/text_style.h"
#include "size_box.h"

#include <QCheckBox>

namespace optiloom {

BulletsStep::BulletsStep(QWidget* page) : WizardPage(page) {
    const Placer on(page);
    on.title(QStringLiteral("Step 3: Enter the text for bullets "));
    cbxBColor = on.labelled(QStringLiteral("Color:"), 19, 47, [&] { return on.colorBox("cbxBColor", 59, 43, 167); });
    cbxBFont = on.labelled(QStringLiteral("Font:"), 244, 45, [&] { return on.fontBox("cbxBFont", 277, 41, 167); });
    chkBBold = on.flag("chkBBold", QStringLiteral("Bold"), 597, 19, 57);
    chkBUnderline = on.flag("chkBUnderline", QStringLiteral("Underline"), 597, 39, 73);
    chkBItalic = on.flag("chkBItalic", QStringLiteral("Italic"), 597, 58, 73);
    memBullet1 =
        on.labelled(QStringLiteral("Bullet 1:"), 17, 73, [&] { return on.memo("memBullet1", 17, 90, 351, 65); });
    memBullet2 =
        on.labelled(QStringLiteral("Bullet 2:"), 17, 161, [&] { return on.memo("memBullet2", 17, 178, 351, 65); });
    memBullet3 =
        on.labelled(QStringLiteral("Bullet 3:"), 17, 249, [&] { return on.memo("memBullet3", 17, 266, 351, 65); });
    memBullet4 =
        on.labelled(QStringLiteral("Bullet 4:"), 402, 73, [&] { return on.memo("memBullet4", 402, 90, 351, 65); });
    memBullet5 =
        on.labelled(QStringLiteral("Bullet 5:"), 402, 161, [&] { return on.memo("memBullet5", 402, 178, 351, 65); });
    memBullet6 =
        on.labelled(QStringLiteral("Bullet 6:"), 402, 249, [&] { return on.memo("memBullet6", 402, 266, 351, 65); });
    // The size box is given the bullet size held by a default-constructed TPageSettings.
    cbxBSize = on.labelled(QStringLiteral("Size:"), 460, 45,
                           [&] { return on.sizeBox("cbxBSize", 493, 41, TPageSettings{}.cbxBSize); });
    on.label(QStringLiteral("pixels"), 553, 45);

    style().describe(QStringLiteral("Bullet style"));

    // The bullets' size box comes last although it stands in the top row.
    ChainTabOrder({cbxBColor, cbxBFont, chkBBold, chkBUnderline, chkBItalic, memBullet1, memBullet2, memBullet3,
                   memBullet4, memBullet5, memBullet6, cbxBSize});

    followSizeRule(cbxBSize, "cbxISizeChange");
}

// Built anew on each call from the six member pointers, in color, font, size, bold, underline,
// italic order, so it only holds real controls once the constructor has set them.
TextStyleControls BulletsStep::style() const {
    return {cbxBColor, cbxBFont, cbxBSize, chkBBold, chkBUnderline, chkBItalic};
}

// Pairing each box with a pointer to its member lets read and apply handle all six bullets in one
// loop; another bullet would need a member, a pair here and a larger array size.
std::array<std::pair<Memo*, std::string TPageSettings::*>, 6> BulletsStep::bullets() const {
    return {{{memBullet1, &TPageSettings::memBullet1},
             {memBullet2, &TPageSettings::memBullet2},
             {memBullet3, &TPageSettings::memBullet3},
             {memBullet4, &TPageSettings::memBullet4},
             {memBullet5, &TPageSettings::memBullet5},
             {memBullet6, &TPageSettings::memBullet6}}};
}

// Stores the bullet style under kBulletStyle, then copies each box's text into its field through
// the member pointer; for example, memBullet3's text goes into s.memBullet3.
void BulletsStep::read(TPageSettings& s) const {
    style().read(s, kBulletStyle);
    for (const auto& [box, field] : bullets()) {
        s.*field = box->text();
    }
}

// The reverse of read: the style controls take the stored bullet style, and each box shows its own
// field's text.
void BulletsStep::apply(const TPageSettings& s) {
    style().apply(s, kBulletStyle);
    for (const auto& [box, field] : bullets()) {
        box->setText(s.*field);
    }
}

} // namespace optiloom

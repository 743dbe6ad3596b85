// Reads the wizard's inputs from the controls into a TPageSettings and puts one back into the controls.
#include "color_box.h"
#include "font_box.h"
#include "main_window.h"
#include "memo.h"
#include "qt_text.h"
#include "size_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace optiloom {

TPageSettings TfrmMain::readSettings() const {
    // Building the pages changes no input: the new controls hold their design values.
    const_cast<TfrmMain*>(this)->ensurePages();
    TPageSettings s;
    s.cbxTemplates = shownTemplate();

    s.edtTitle = ToBytes(edtTitle->text());
    s.memMetatags = memMetatags->text();
    s.memHeadline = memHeadline->text();
    s.memIntroduction = memIntroduction->text();
    s.cbxHColor = cbxHColor->value();
    s.cbxHFont = cbxHFont->value();
    s.cbxHSize = cbxHSize->value();
    s.chkHBold = chkHBold->isChecked();
    s.chkHUnderline = chkHUnderline->isChecked();
    s.chkHItalic = chkHItalic->isChecked();
    s.cbxIColor = cbxIColor->value();
    s.cbxIFont = cbxIFont->value();
    s.cbxISize = cbxISize->value();
    s.chkIBold = chkIBold->isChecked();
    s.chkIUnderline = chkIUnderline->isChecked();
    s.chkIItalic = chkIItalic->isChecked();

    s.cbxBColor = cbxBColor->value();
    s.cbxBFont = cbxBFont->value();
    s.chkBBold = chkBBold->isChecked();
    s.chkBUnderline = chkBUnderline->isChecked();
    s.chkBItalic = chkBItalic->isChecked();
    s.memBullet1 = memBullet1->text();
    s.memBullet2 = memBullet2->text();
    s.memBullet3 = memBullet3->text();
    s.memBullet4 = memBullet4->text();
    s.memBullet5 = memBullet5->text();
    s.memBullet6 = memBullet6->text();
    s.cbxBSize = cbxBSize->value();

    s.memAutoresponder = memAutoresponder->text();

    s.rbtSaveWeb = rbtSaveWeb->isChecked();
    s.edtFilename = ToBytes(edtFilename->text());
    s.rbtClipboard = rbtClipboard->isChecked();
    return s;
}

void TfrmMain::applySettings(const TPageSettings& s) {
    ensurePages();
    // Only a template the list holds can be chosen; the template list itself is never changed here. The
    // template shown stays selected as it is, even when an earlier entry bears the same name.
    if (s.cbxTemplates != shownTemplate()) {
        const int templateIndex = findTemplate(s.cbxTemplates);
        if (templateIndex >= 0) {
            cbxTemplates->setCurrentIndex(templateIndex);
        }
    }

    edtTitle->setText(ToQString(s.edtTitle));
    memMetatags->setText(s.memMetatags);
    memHeadline->setText(s.memHeadline);
    memIntroduction->setText(s.memIntroduction);
    cbxHColor->setValue(s.cbxHColor);
    cbxHFont->setValue(s.cbxHFont);
    cbxHSize->setValue(static_cast<double>(s.cbxHSize)); // a change runs the size rule
    chkHBold->setChecked(s.chkHBold);
    chkHUnderline->setChecked(s.chkHUnderline);
    chkHItalic->setChecked(s.chkHItalic);
    cbxIColor->setValue(s.cbxIColor);
    cbxIFont->setValue(s.cbxIFont);
    cbxISize->setValue(static_cast<double>(s.cbxISize));
    chkIBold->setChecked(s.chkIBold);
    chkIUnderline->setChecked(s.chkIUnderline);
    chkIItalic->setChecked(s.chkIItalic);

    cbxBColor->setValue(s.cbxBColor);
    cbxBFont->setValue(s.cbxBFont);
    chkBBold->setChecked(s.chkBBold);
    chkBUnderline->setChecked(s.chkBUnderline);
    chkBItalic->setChecked(s.chkBItalic);
    memBullet1->setText(s.memBullet1);
    memBullet2->setText(s.memBullet2);
    memBullet3->setText(s.memBullet3);
    memBullet4->setText(s.memBullet4);
    memBullet5->setText(s.memBullet5);
    memBullet6->setText(s.memBullet6);
    cbxBSize->setValue(static_cast<double>(s.cbxBSize));

    memAutoresponder->setText(s.memAutoresponder);

    // The two output choices are one radio group: exactly one is set. A record with both or neither set
    // falls back to saving as a web page unless only the clipboard is asked for.
    if (s.rbtClipboard && !s.rbtSaveWeb) {
        rbtClipboard->setChecked(true);
    } else {
        rbtSaveWeb->setChecked(true);
    }
    edtFilename->setText(ToQString(s.edtFilename));
}

} // namespace optiloom

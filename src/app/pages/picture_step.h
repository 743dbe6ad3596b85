// Step 5: the page's picture (the cover of what is given away, or a photo) with its description, the share card's
// own picture, the icon's picture and the page's public address. Every input is optional: with none the page is
// the template's as it always was. The window only names the files; the core reads and prepares them.
#pragma once

#include "pages/wizard_page.h"

#include <QFileDialog>
#include <QList>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace optiloom {

class PictureStep : public WizardPage {
    Q_OBJECT
public:
    explicit PictureStep(QWidget* page);

    void read(TPageSettings& settings) const override;
    void apply(const TPageSettings& settings) override;

    // Makes path the page's picture, as Browse... and a drop do, and shows its thumbnail.
    void setPicture(const QString& path);
    // The page has no picture any more; its description stays for the next one.
    void removePicture();

    // The file chooser a Browse... button opened (window-modal, its choice put into that button's line box when
    // accepted); null while none is open.
    QFileDialog* openChooser() const { return m_chooser; }

protected:
    // A picture file dropped anywhere on the step becomes the page's picture.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void browse(QLineEdit* box, const QString& caption);
    // The thumbnail of the file edtPicture names, or why there is none; and the description's state.
    void showPicture();
    void chkPictureDecorativeClick();

    QLineEdit* edtPicture = nullptr;
    QPushButton* btnPictureBrowse = nullptr;
    QPushButton* btnPictureRemove = nullptr;
    QLabel* imgPicture = nullptr;
    QLineEdit* edtPictureAlt = nullptr;
    QCheckBox* chkPictureDecorative = nullptr;
    QLineEdit* edtCardPicture = nullptr;
    QPushButton* btnCardPictureBrowse = nullptr;
    QLineEdit* edtIcon = nullptr;
    QPushButton* btnIconBrowse = nullptr;
    QLineEdit* edtPageAddress = nullptr;
    QPointer<QFileDialog> m_chooser;
    // The line boxes whose drops of files the step takes.
    QList<QObject*> m_dropBoxes;
};

} // namespace optiloom

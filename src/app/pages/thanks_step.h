// Step 6: the thank-you page Finish writes beside the page, for the moment the visitor's address is accepted or
// confirmed: whether to write it, the opt-in it follows, its headline and text (empty: the opt-in's defaults), the
// download it offers with the link's words, and its "back to" link. Every input is optional.
#pragma once

#include "pages/wizard_page.h"

#include <QFileDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace optiloom {

class Memo;

class ThanksStep : public WizardPage {
    Q_OBJECT
public:
    explicit ThanksStep(QWidget* page);

    void read(TPageSettings& settings) const override;
    void apply(const TPageSettings& settings) override;

    // The file chooser Browse... opened (window-modal, its choice put into the download's box when accepted);
    // null while none is open.
    QFileDialog* openChooser() const { return m_chooser; }

private:
    void browse();
    // The defaults the empty boxes stand for, the controls a page without a thank-you page leaves unused and the
    // service's redirect setting the opt-in takes.
    void showState();

    QCheckBox* chkThanks = nullptr;
    QComboBox* cbxThanksOptIn = nullptr;
    Memo* memThanksHeadline = nullptr;
    Memo* memThanksText = nullptr;
    QLineEdit* edtDownload = nullptr;
    QPushButton* btnDownloadBrowse = nullptr;
    QPushButton* btnDownloadRemove = nullptr;
    QLineEdit* edtDownloadText = nullptr;
    QLineEdit* edtThanksLink = nullptr;
    QLineEdit* edtThanksLinkText = nullptr;
    QLabel* lblThanksRedirect = nullptr;
    QPointer<QFileDialog> m_chooser;
};

} // namespace optiloom

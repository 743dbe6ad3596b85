/*
 * Builds step 6's controls at fixed places through a Placer and keeps them in step with
 * TPageSettings. Each change of the check box, the opt-in choice or the download box runs
 * showState through guarded, which recomputes the placeholders, the enabled controls and the
 * redirect hint; apply also ends with its own showState call. The opt-in choice keeps the settings
 * value as each entry's data, so read writes back what apply loaded, even an unknown value kept as
 * a third entry. Browse... opens a file chooser whose selection fills the download box.
 */
#include "pages/thanks_step.h"

#include "compose/thanks_page.h"
#include "memo.h"
#include "pages/placer.h"
#include "qt_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace optiloom {

namespace {

// Qt filter syntax: groups are separated by ";;" and the first group is the one preselected in the
// chooser.
const QString kDownloadFilter =
    QStringLiteral("Downloads (*.pdf *.epub *.mobi *.zip *.mp3 *.m4a *.mp4 *.docx *.xlsx *.pptx *.txt);;All files (*)");

// The opt-in's values in settings.dat, in the choice box's order.
const char* const kOptInValues[] = {"Double", "Single"};

} // namespace

ThanksStep::ThanksStep(QWidget* page) : WizardPage(page) {
    const Placer on(page);
    on.title(QStringLiteral("Step 6: Thank the visitor after the sign-up (optional)"));

    chkThanks = on.flag("chkThanks", QStringLiteral("Write a thank-you page beside the page"), 14, 42, 372);
    cbxThanksOptIn = on.labelled(QStringLiteral("Sign-up:"), 16, 72,
                                 [&] { return on.place(new QComboBox(page), "cbxThanksOptIn", 150, 68, 370, 22); });
    // The entry's data, not its text, is what read saves, and showState treats index 1 as single
    // opt-in, so the entry order must follow kOptInValues.
    cbxThanksOptIn->addItem(QStringLiteral("Double opt-in: visitors confirm their address"),
                            QString::fromLatin1(kOptInValues[0]));
    cbxThanksOptIn->addItem(QStringLiteral("Single opt-in: visitors are on the list at once"),
                            QString::fromLatin1(kOptInValues[1]));

    memThanksHeadline = on.labelled(QStringLiteral("Headline:"), 16, 100,
                                    [&] { return on.memo("memThanksHeadline", 150, 97, 370, 36); });
    memThanksText =
        on.labelled(QStringLiteral("Text:"), 16, 141, [&] { return on.memo("memThanksText", 150, 138, 370, 60); });

    edtDownload =
        on.labelled(QStringLiteral("Download:"), 16, 209, [&] { return on.lineBox("edtDownload", 150, 206, 370, 18); });
    edtDownload->setPlaceholderText(QStringLiteral("The file you give away: PDF, EPUB, ZIP, MP3..."));
    btnDownloadBrowse = on.browseButton("btnDownloadBrowse", QStringLiteral("download"), 203);
    btnDownloadRemove = on.removeButton("btnDownloadRemove", QStringLiteral("download"), 203);
    edtDownloadText = on.labelled(QStringLiteral("Download link text:"), 16, 237,
                                  [&] { return on.lineBox("edtDownloadText", 150, 234, 370, 18); });
    edtDownloadText->setPlaceholderText(ToQString(kDefaultDownloadText));

    edtThanksLink = on.labelled(QStringLiteral("Back to address:"), 16, 265,
                                [&] { return on.lineBox("edtThanksLink", 150, 262, 370, 18); });
    edtThanksLink->setPlaceholderText(QStringLiteral("https://example.com/"));
    edtThanksLinkText = on.labelled(QStringLiteral("Back to link text:"), 16, 293,
                                    [&] { return on.lineBox("edtThanksLinkText", 150, 290, 370, 18); });
    edtThanksLinkText->setPlaceholderText(QStringLiteral("Back to the site"));

    lblThanksRedirect = on.label(QString(), 16, 322);
    lblThanksRedirect->setObjectName(QStringLiteral("lblThanksRedirect"));

    HintLook({memThanksHeadline, memThanksText, edtDownload, edtDownloadText, edtThanksLink, edtThanksLinkText});
    ChainTabOrder({chkThanks, cbxThanksOptIn, memThanksHeadline, memThanksText, edtDownload, btnDownloadBrowse,
                   btnDownloadRemove, edtDownloadText, edtThanksLink, edtThanksLinkText});

    // Each handler runs under its own action name, so an error that escapes it is reported with
    // that name and the rest of the handler is skipped.
    connect(chkThanks, &QCheckBox::toggled, this, [this] { guarded("chkThanksClick", [this] { showState(); }); });
    connect(cbxThanksOptIn, &QComboBox::currentIndexChanged, this,
            [this] { guarded("cbxThanksOptInChange", [this] { showState(); }); });
    connect(edtDownload, &QLineEdit::textChanged, this,
            [this] { guarded("edtDownloadChange", [this] { showState(); }); });
    connect(btnDownloadBrowse, &QPushButton::clicked, this,
            [this] { guarded("btnDownloadBrowseClick", [this] { browse(); }); });
    connect(btnDownloadRemove, &QPushButton::clicked, this,
            [this] { guarded("btnDownloadRemoveClick", [this] { edtDownload->clear(); }); });
    // toggled fires only when the state really changes, so showState is also called directly to
    // set the placeholders and enabled controls whatever the default is.
    chkThanks->setChecked(TPageSettings{}.chkThanks);
    showState();
}

void ThanksStep::read(TPageSettings& settings) const {
    settings.chkThanks = chkThanks->isChecked();
    settings.cbxThanksOptIn = ToBytes(cbxThanksOptIn->currentData().toString());
    settings.memThanksHeadline = memThanksHeadline->text();
    settings.memThanksText = memThanksText->text();
    settings.edtDownload = ToBytes(edtDownload->text());
    settings.edtDownloadText = ToBytes(edtDownloadText->text());
    settings.edtThanksLink = ToBytes(edtThanksLink->text());
    settings.edtThanksLinkText = ToBytes(edtThanksLinkText->text());
}

void ThanksStep::apply(const TPageSettings& settings) {
    chkThanks->setChecked(settings.chkThanks);
    // A loaded value that is neither is kept as it is, as a third entry: the page check names it and leads here.
    while (cbxThanksOptIn->count() > 2) {
        cbxThanksOptIn->removeItem(2);
    }
    if (IsKnownOptIn(settings.cbxThanksOptIn)) {
        cbxThanksOptIn->setCurrentIndex(IsSingleOptIn(settings) ? 1 : 0);
    } else {
        const QString value = ToQString(settings.cbxThanksOptIn);
        // The raw value is the entry's data, so read saves it back byte for byte. Example: "X"
        // shows as Neither: "X" and read returns "X".
        cbxThanksOptIn->addItem(QStringLiteral("Neither: \"%1\"").arg(value), value);
        cbxThanksOptIn->setCurrentIndex(2);
    }
    memThanksHeadline->setText(settings.memThanksHeadline);
    memThanksText->setText(settings.memThanksText);
    edtDownload->setText(ToQString(settings.edtDownload));
    edtDownloadText->setText(ToQString(settings.edtDownloadText));
    edtThanksLink->setText(ToQString(settings.edtThanksLink));
    edtThanksLinkText->setText(ToQString(settings.edtThanksLinkText));
    // Each setter signals only when its value changes, so this call keeps the shown state right
    // even when apply changed nothing.
    showState();
}

void ThanksStep::browse() {
    m_chooser = OpenFileChooser(edtDownload, QStringLiteral("Download"), kDownloadFilter, "dlgDownload");
    connect(m_chooser, &QFileDialog::fileSelected, this, [this](const QString& file) {
        guarded("dlgDownloadSelect", [this, &file] {
            // The box shows the path with the platform's separators; the chooser reports it with
            // forward slashes.
            edtDownload->setText(QDir::toNativeSeparators(file));
            edtDownload->setFocus(Qt::OtherFocusReason);
        });
    });
}

void ThanksStep::showState() {
    // Only the second entry counts as single: a kept third entry gets the double opt-in
    // placeholders and hint.
    const bool single = cbxThanksOptIn->currentIndex() == 1;
    memThanksHeadline->setPlaceholderText(ToQString(single ? kSingleOptInHeadline : kDoubleOptInHeadline));
    memThanksText->setPlaceholderText(ToQString(single ? kSingleOptInText : kDoubleOptInText));
    const bool written = chkThanks->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{cbxThanksOptIn, memThanksHeadline, memThanksText,
                                                            edtDownload, btnDownloadBrowse, edtDownloadText,
                                                            edtThanksLink, edtThanksLinkText, lblThanksRedirect}) {
        // Disabled controls keep their text, and read still saves it, so unchecking and checking
        // again loses nothing.
        control->setEnabled(written);
    }
    // A box holding only spaces counts as empty. The download box's textChanged reruns showState,
    // so Remove follows typing.
    btnDownloadRemove->setEnabled(written && !edtDownload->text().trimmed().isEmpty());
    lblThanksRedirect->setText(
        single ? QStringLiteral("Put its address in your service's \"page after sign-up\" (redirect) setting.")
               : QStringLiteral("Put its address in your service's \"page after confirmation\" setting."));
    // The hint's text differs by opt-in, so the label is resized to fit the new text.
    lblThanksRedirect->adjustSize();
}

} // namespace optiloom

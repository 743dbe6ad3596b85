/*
 * Builds step 5's controls and keeps the picture's thumbnail, the Remove button and the
 * description box in step with the picture's path. The path reaches edtPicture by typing (acted on
 * once editing finishes), by Browse..., by a drop on the step, or through setPicture, apply and
 * removePicture, and each of these then calls showPicture, which decodes a small thumbnail from
 * the file. One event filter, installed on the page and on every line box, catches drops: it sends
 * a file to the card's or the icon's box when dropped there, and to the picture's box anywhere
 * else. read and apply copy the six inputs to and from the settings field of the same name.
 */
#include "pages/picture_step.h"

#include "pages/placer.h"
#include "qt_text.h"

#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

namespace optiloom {

namespace {

// The thumbnail label is a square of this many pixels, and every picture shown in it fits inside
// that square.
constexpr int kThumbnailSide = 140;

// Used by every Browse... chooser; the last entry lets a file of any other type be chosen.
const QString kPictureFilter =
    QStringLiteral("Pictures (*.jpg *.jpeg *.png *.webp *.gif *.heic *.heif *.avif);;All files (*)");

// The first local file a drag carries; empty when it carries none.
QString droppedFile(const QMimeData* data) {
    // A null drag, or one carrying only text, yields the empty string, which every caller takes as
    // no file.
    if (data == nullptr || !data->hasUrls()) {
        return {};
    }
    // Remote URLs are skipped: a drag carrying a web address and then a file gives the file's
    // path, with the platform's separators.
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            return QDir::toNativeSeparators(url.toLocalFile());
        }
    }
    return {};
}

} // namespace

PictureStep::PictureStep(QWidget* page) : WizardPage(page) {
    const Placer on(page);
    on.title(QStringLiteral("Step 5: Show your offer with a picture (optional)"));

    edtPicture =
        on.labelled(QStringLiteral("Picture:"), 16, 48, [&] { return on.lineBox("edtPicture", 150, 45, 370, 18); });
    btnPictureBrowse = on.browseButton("btnPictureBrowse", QStringLiteral("picture"), 42);
    btnPictureRemove = on.removeButton("btnPictureRemove", QStringLiteral("picture"), 42);

    edtPictureAlt = on.labelled(QStringLiteral("Description:"), 16, 76,
                                [&] { return on.lineBox("edtPictureAlt", 150, 73, 370, 18); });
    edtPictureAlt->setPlaceholderText(QStringLiteral("What the picture shows, for people who cannot see it"));
    chkPictureDecorative =
        on.flag("chkPictureDecorative", QStringLiteral("Decoration only: it needs no description"), 148, 96, 372);
    on.label(QStringLiteral("Drop a picture here or choose one: JPEG, PNG, WebP, GIF or HEIC. It is made smaller"), 16,
             128);
    on.label(QStringLiteral("for the web, turned upright and stripped of its metadata; your file is not changed."), 16,
             145);

    edtCardPicture = on.labelled(QStringLiteral("Share card picture:"), 16, 184,
                                 [&] { return on.lineBox("edtCardPicture", 150, 181, 370, 18); });
    edtCardPicture->setPlaceholderText(QStringLiteral("The picture above, unless you choose another"));
    btnCardPictureBrowse = on.browseButton("btnCardPictureBrowse", QStringLiteral("share card picture"), 178);
    edtIcon =
        on.labelled(QStringLiteral("Icon picture:"), 16, 212, [&] { return on.lineBox("edtIcon", 150, 209, 370, 18); });
    edtIcon->setPlaceholderText(QStringLiteral("The template's icon, unless you choose a picture"));
    btnIconBrowse = on.browseButton("btnIconBrowse", QStringLiteral("icon picture"), 206);
    edtPageAddress = on.labelled(QStringLiteral("Page address:"), 16, 240,
                                 [&] { return on.lineBox("edtPageAddress", 150, 237, 370, 18); });
    edtPageAddress->setPlaceholderText(QStringLiteral("https://example.com/offer/squeeze.htm"));
    on.label(QStringLiteral("Where the page will be on the web: shared links show its card only with this address."),
             16, 262);

    // The thumbnail sits to the right of the line boxes, which end at 520. Word wrap lets the
    // messages that replace it ("File not found") break within its 140 pixels.
    imgPicture = on.place(new QLabel(page), "imgPicture", 628, 72, kThumbnailSide, kThumbnailSide);
    imgPicture->setAlignment(Qt::AlignCenter);
    imgPicture->setWordWrap(true);
    imgPicture->setFrameShape(QFrame::StyledPanel);
    imgPicture->setAccessibleName(QStringLiteral("Picture preview"));

    // edtPicture has no placeholder, so only these four boxes need hint colours.
    HintLook({edtPictureAlt, edtCardPicture, edtIcon, edtPageAddress});
    ChainTabOrder({edtPicture, btnPictureBrowse, btnPictureRemove, edtPictureAlt, chkPictureDecorative, edtCardPicture,
                   btnCardPictureBrowse, edtIcon, btnIconBrowse, edtPageAddress});

    // Without accepting drops the page gets no drag events, so the filter could not see a file
    // dropped on its bare background.
    page->setAcceptDrops(true);
    page->installEventFilter(this);
    // A line box takes a dragged file's address as text; on this step a dropped file is a picture.
    m_dropBoxes = {edtPicture, edtPictureAlt, edtCardPicture, edtIcon, edtPageAddress};
    for (QObject* box : m_dropBoxes) {
        box->installEventFilter(this);
    }

    connect(btnPictureBrowse, &QPushButton::clicked, this,
            [this] { guarded("btnPictureBrowseClick", [this] { browse(edtPicture, QStringLiteral("Picture")); }); });
    connect(btnCardPictureBrowse, &QPushButton::clicked, this, [this] {
        guarded("btnCardPictureBrowseClick", [this] { browse(edtCardPicture, QStringLiteral("Share card picture")); });
    });
    connect(btnIconBrowse, &QPushButton::clicked, this,
            [this] { guarded("btnIconBrowseClick", [this] { browse(edtIcon, QStringLiteral("Icon picture")); }); });
    connect(btnPictureRemove, &QPushButton::clicked, this,
            [this] { guarded("btnPictureRemoveClick", [this] { removePicture(); }); });
    // The thumbnail follows a typed path once the typing is done, not at each key: a large photo takes a moment.
    connect(edtPicture, &QLineEdit::editingFinished, this,
            [this] { guarded("edtPictureChange", [this] { showPicture(); }); });
    connect(chkPictureDecorative, &QCheckBox::toggled, this,
            [this] { guarded("chkPictureDecorativeClick", [this] { chkPictureDecorativeClick(); }); });
    // Run once, so a new step shows "No picture", with Remove disabled, before any settings are
    // applied.
    showPicture();
}

// Each box's text is stored as typed, untrimmed, and the decorative flag is stored even while no
// picture is chosen.
void PictureStep::read(TPageSettings& settings) const {
    settings.edtPicture = ToBytes(edtPicture->text());
    settings.edtPictureAlt = ToBytes(edtPictureAlt->text());
    settings.chkPictureDecorative = chkPictureDecorative->isChecked();
    settings.edtCardPicture = ToBytes(edtCardPicture->text());
    settings.edtIcon = ToBytes(edtIcon->text());
    settings.edtPageAddress = ToBytes(edtPageAddress->text());
}

void PictureStep::apply(const TPageSettings& settings) {
    edtPicture->setText(ToQString(settings.edtPicture));
    edtPictureAlt->setText(ToQString(settings.edtPictureAlt));
    chkPictureDecorative->setChecked(settings.chkPictureDecorative);
    edtCardPicture->setText(ToQString(settings.edtCardPicture));
    edtIcon->setText(ToQString(settings.edtIcon));
    edtPageAddress->setText(ToQString(settings.edtPageAddress));
    // setText does not emit editingFinished, so the thumbnail is refreshed here by hand;
    // setPicture and removePicture do the same.
    showPicture();
}

void PictureStep::setPicture(const QString& path) {
    edtPicture->setText(path);
    showPicture();
}

void PictureStep::removePicture() {
    edtPicture->clear();
    showPicture();
}

bool PictureStep::eventFilter(QObject* watched, QEvent* event) {
    // A file dropped on the card's or the icon's box is that picture; anywhere else on the step, the page's.
    QLineEdit* target = edtPicture;
    if (watched == edtCardPicture || watched == edtIcon) {
        target = static_cast<QLineEdit*>(watched);
    } else if (watched != widget() && !m_dropBoxes.contains(watched)) {
        return WizardPage::eventFilter(watched, event);
    }
    // A drag must be accepted on entering and at each move, or the drop is never delivered. A drag
    // with no local file falls through to the base filter, so a line box still takes dragged text
    // as usual.
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!droppedFile(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            // Returning true keeps the line box's own drag handling from also seeing the event.
            return true;
        }
    } else if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString file = droppedFile(drop->mimeData());
        if (!file.isEmpty()) {
            drop->acceptProposedAction();
            guarded("imgPictureDrop", [this, target, &file] {
                target->setText(file);
                // Only edtPicture's file has a thumbnail, so a drop on the card's or the icon's
                // box just fills that box.
                if (target == edtPicture) {
                    showPicture();
                }
            });
            return true;
        }
    }
    return WizardPage::eventFilter(watched, event);
}

void PictureStep::browse(QLineEdit* box, const QString& caption) {
    // Each Browse... replaces m_chooser. OpenFileChooser makes the dialog delete itself on close,
    // so the QPointer turns null then, which is what openChooser reports.
    m_chooser = OpenFileChooser(box, caption, kPictureFilter, "dlgPicture");
    connect(m_chooser, &QFileDialog::fileSelected, this, [this, box](const QString& file) {
        guarded("dlgPictureSelect", [this, box, &file] {
            // Focus goes back to the filled box after the window-modal chooser closes, so the
            // keyboard lands where the choice went.
            box->setText(QDir::toNativeSeparators(file));
            box->setFocus(Qt::OtherFocusReason);
            if (box == edtPicture) {
                showPicture();
            }
        });
    });
}

void PictureStep::showPicture() {
    const QString path = edtPicture->text();
    // A path of only spaces counts as none: "   " shows "No picture" and disables Remove.
    const bool chosen = !path.trimmed().isEmpty();
    btnPictureRemove->setEnabled(chosen);
    // The description box's enabled state is refreshed on every change of the path as well.
    chkPictureDecorativeClick();
    if (!chosen) {
        imgPicture->setText(QStringLiteral("No picture"));
        return;
    }
    // A path that names a folder, or nothing at all, shows "File not found" without the file being
    // read.
    if (!QFileInfo(path).isFile()) {
        imgPicture->setText(QStringLiteral("File not found"));
        return;
    }
    // For display only: the page's picture is read and prepared by the page's own image library.
    QImageReader reader(path);
    // A picture stored sideways with an orientation tag is shown upright, as the page's copy will
    // be.
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.isValid()) {
        // The thumbnail is decoded at its final size and never enlarged. A 4000x3000 photo scales
        // to 140x105. A 100x50 picture scales to 140x70, which boundedTo brings back to 100x50.
        reader.setScaledSize(size.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio).boundedTo(size));
    }
    const QImage thumbnail = reader.read();
    // A format no installed image plugin reads, or a damaged file, leaves a message in place of a
    // picture.
    if (thumbnail.isNull()) {
        imgPicture->setText(QStringLiteral("No preview of this file"));
        return;
    }
    // When the reader could not tell the size beforehand, no scaled size was set and the full
    // image arrives; it is shrunk here with smooth scaling, keeping its proportions.
    const bool tooLarge = thumbnail.width() > kThumbnailSide || thumbnail.height() > kThumbnailSide;
    imgPicture->setPixmap(QPixmap::fromImage(
        tooLarge ? thumbnail.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                 : thumbnail));
}

void PictureStep::chkPictureDecorativeClick() {
    // A decorative picture gets alt="": a description typed before is kept, but not used.
    edtPictureAlt->setEnabled(!chkPictureDecorative->isChecked());
}

} // namespace optiloom

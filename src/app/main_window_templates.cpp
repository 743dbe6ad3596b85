// The template list and the preview of the chosen template.
#include "bitmap_image.h"
#include "compose/template_catalogue.h"
#include "imaging/jpeg_decoder.h"
#include "main_window.h"
#include "qt_text.h"
#include "utils/file_io.h"

#include <QComboBox>
#include <QLabel>
#include <QPixmap>

namespace optiloom {

namespace {

// Each entry keeps the template's name as its file has it: the entry shows the name decoded, and a name that is
// not UTF-8 still finds its own file.
constexpr int kFileNameRole = Qt::UserRole;

} // namespace

std::string TfrmMain::shownTemplate() const {
    // Until an entry is selected the box shows its placeholder: the design text, or the text it kept.
    if (cbxTemplates->currentIndex() < 0) {
        return ToBytes(cbxTemplates->placeholderText());
    }
    const QVariant fileName = cbxTemplates->currentData(kFileNameRole);
    return fileName.isValid() ? fileName.toByteArray().toStdString() : ToBytes(cbxTemplates->currentText());
}

int TfrmMain::findTemplate(const std::string& name) const {
    const int index =
        cbxTemplates->findData(QByteArray(name.data(), static_cast<qsizetype>(name.size())), kFileNameRole);
    return index >= 0 ? index : cbxTemplates->findText(ToQString(name), Qt::MatchFixedString | Qt::MatchCaseSensitive);
}

void TfrmMain::ListTemplates() {
    // Removing the entries leaves the shown text as it was: the placeholder takes it over.
    cbxTemplates->setPlaceholderText(cbxTemplates->currentIndex() < 0 ? cbxTemplates->placeholderText()
                                                                      : cbxTemplates->currentText());
    cbxTemplates->clear();
    for (const std::string& name : ListTemplateNames(TemplatesOf(m_folders))) {
        cbxTemplates->addItem(ToQString(name), QByteArray(name.data(), static_cast<qsizetype>(name.size())));
    }
    if (cbxTemplates->count() > 0) {
        // Runs cbxTemplatesChange when the shown text changes (templateSelectionChanged).
        cbxTemplates->setCurrentIndex(0);
    }
}

void TfrmMain::templateSelectionChanged() {
    // The box's change event: only when the shown text changes, whoever selected the entry. Another entry
    // of the same name, or the entry already shown, raises nothing.
    std::string shown = shownTemplate();
    if (shown == m_templateShown) {
        return;
    }
    m_templateShown = std::move(shown);
    guarded("cbxTemplatesChange", [this] { cbxTemplatesChange(); });
}

void TfrmMain::cbxTemplatesChange() {
    // What a screen reader says of the picture.
    const QString description = QStringLiteral("Preview of the template %1").arg(ToQString(shownTemplate()));
    Image1->setAccessibleName(description);
    Image1->setAccessibleDescription(description);
    Image1->setVisible(true);
    const std::filesystem::path preview = PreviewFilePath(TemplatesOf(m_folders), shownTemplate());
    if (IsExistingFile(preview)) {
        // Our own decoder, not Qt's image plugins; a damaged file throws before the shown picture is replaced.
        Bitmap picture = DecodeJpegFile(preview);
        Image1->setPixmap(QPixmap::fromImage(AdoptQImage(picture, QImage::Format_RGB32)));
    } else {
        // The picture stays in the control while it is hidden.
        Image1->setVisible(false);
    }
}

} // namespace optiloom

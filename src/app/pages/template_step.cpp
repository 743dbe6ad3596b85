#include "pages/template_step.h"

#include "bitmap_image.h"
#include "compose/template_catalogue.h"
#include "desktop/app_folders.h"
#include "imaging/jpeg_decoder.h"
#include "pages/placer.h"
#include "qt_text.h"
#include "utils/file_io.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace optiloom {

namespace {

// Each entry keeps the template's name as its file has it: the entry shows the name decoded, and a name that is
// not UTF-8 still finds its own file.
constexpr int kFileNameRole = Qt::UserRole;

} // namespace

TemplateStep::TemplateStep(QWidget* page, const PageHost& host) : WizardPage(page), m_host(host) {
    const Placer on(page);
    on.title(QStringLiteral("Step 1: Select a template to customize"));
    cbxTemplates = on.labelled(QStringLiteral("Template:"), 16, 52,
                               [&] { return on.place(new QComboBox(page), "cbxTemplates", 72, 48, 193, 20); });
    cbxTemplates->setEditable(false);
    // The template list fills the box; until it has entries the box shows the design text.
    cbxTemplates->setPlaceholderText(ToQString(TPageSettings{}.cbxTemplates));
    cbxTemplates->setCurrentIndex(-1);
    BoxLook(cbxTemplates);

    bsSkinGroupBox1 = on.place(new QGroupBox(QStringLiteral("Preview"), page), "bsSkinGroupBox1", 288, 48, 400, 290);
    Image1 = Named(new QLabel(bsSkinGroupBox1), "Image1");
    // The preview is shown at its own size, centred and cut off at the box's edges, never scaled.
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setScaledContents(false);
    Image1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto* fill = new QVBoxLayout(bsSkinGroupBox1);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(Image1);

    // The list raises its change event when its shown text changes, by the user's choice or by a selection of
    // the program (the list selecting its first entry at start-up).
    connect(cbxTemplates, &QComboBox::currentIndexChanged, this, [this] { templateSelectionChanged(); });
    cbxTemplates->installEventFilter(this);
    page->installEventFilter(this);
}

void TemplateStep::read(TPageSettings& settings) const {
    settings.cbxTemplates = shownTemplate();
}

void TemplateStep::apply(const TPageSettings& settings) {
    // The template shown stays selected as it is, even when an earlier entry bears the same name.
    if (settings.cbxTemplates != shownTemplate()) {
        const int templateIndex = findTemplate(settings.cbxTemplates);
        if (templateIndex >= 0) {
            cbxTemplates->setCurrentIndex(templateIndex);
        }
    }
}

std::string TemplateStep::shownTemplate() const {
    // Until an entry is selected the box shows its placeholder: the design text, or the text it kept.
    if (cbxTemplates->currentIndex() < 0) {
        return ToBytes(cbxTemplates->placeholderText());
    }
    const QVariant fileName = cbxTemplates->currentData(kFileNameRole);
    return fileName.isValid() ? fileName.toByteArray().toStdString() : ToBytes(cbxTemplates->currentText());
}

int TemplateStep::findTemplate(const std::string& name) const {
    const int index =
        cbxTemplates->findData(QByteArray(name.data(), static_cast<qsizetype>(name.size())), kFileNameRole);
    return index >= 0 ? index : cbxTemplates->findText(ToQString(name), Qt::MatchFixedString | Qt::MatchCaseSensitive);
}

void TemplateStep::ListTemplates() {
    // Removing the entries leaves the shown text as it was: the placeholder takes it over.
    cbxTemplates->setPlaceholderText(cbxTemplates->currentIndex() < 0 ? cbxTemplates->placeholderText()
                                                                      : cbxTemplates->currentText());
    cbxTemplates->clear();
    for (const std::string& name : ListTemplateNames(TemplatesOf(m_host.folders()))) {
        cbxTemplates->addItem(ToQString(name), QByteArray(name.data(), static_cast<qsizetype>(name.size())));
    }
    if (cbxTemplates->count() > 0) {
        // Runs cbxTemplatesChange when the shown text changes (templateSelectionChanged).
        cbxTemplates->setCurrentIndex(0);
    }
}

void TemplateStep::refreshTemplates() {
    std::vector<std::string> names = ListTemplateNames(TemplatesOf(m_host.folders()));
    std::vector<std::string> listed;
    for (int i = 0; i < cbxTemplates->count(); ++i) {
        listed.push_back(cbxTemplates->itemData(i, kFileNameRole).toByteArray().toStdString());
    }
    if (names == listed) {
        return;
    }
    const std::string shown = shownTemplate();
    {
        // Rebuilt out of sight: the change event runs once, afterwards, and only when the shown template changed.
        const QSignalBlocker quiet(cbxTemplates);
        cbxTemplates->clear();
        for (const std::string& name : names) {
            cbxTemplates->addItem(ToQString(name), QByteArray(name.data(), static_cast<qsizetype>(name.size())));
        }
        const int kept = findTemplate(shown);
        cbxTemplates->setCurrentIndex(kept >= 0 ? kept : (cbxTemplates->count() > 0 ? 0 : -1));
    }
    templateSelectionChanged();
}

bool TemplateStep::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == cbxTemplates && event->type() == QEvent::FocusIn) ||
        (watched == cbxTemplates->parentWidget() && event->type() == QEvent::Show)) {
        guarded("ListTemplates", [this] { refreshTemplates(); });
    }
    return WizardPage::eventFilter(watched, event);
}

void TemplateStep::templateSelectionChanged() {
    // The box's change event: only when the shown text changes, whoever selected the entry. Another entry
    // of the same name, or the entry already shown, raises nothing.
    std::string shown = shownTemplate();
    if (shown == m_templateShown) {
        return;
    }
    m_templateShown = std::move(shown);
    guarded("cbxTemplatesChange", [this] { cbxTemplatesChange(); });
}

void TemplateStep::cbxTemplatesChange() {
    // What a screen reader says of the picture.
    const QString description = QStringLiteral("Preview of the template %1").arg(ToQString(shownTemplate()));
    Image1->setAccessibleName(description);
    Image1->setAccessibleDescription(description);
    Image1->setVisible(true);
    const std::filesystem::path preview = PreviewFilePath(TemplatesOf(m_host.folders()), shownTemplate());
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

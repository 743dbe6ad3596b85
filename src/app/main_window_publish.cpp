// Publish: the page Finish would write, made once and handed to the publish flow, which sends it to the user's web
// host through the publishing helper; the destination line under the buttons.
#include "compose/page_output.h"
#include "main_window.h"
#include "publish/publish_flow.h"
#include "qt_text.h"

#include <QLabel>
#include <QLineEdit>

namespace optiloom {

void TfrmMain::setLauncher(Launcher& launcher) {
    m_launcher = &launcher;
    m_publish->setLauncher(launcher);
}

void TfrmMain::setPublishProgram(std::filesystem::path program) {
    m_publish->setProgram(std::move(program));
}

void TfrmMain::showPublishDestination() {
    // The final page is built when first needed, and shows the destination then.
    if (lblPublishDestination == nullptr) {
        return;
    }
    lblPublishDestination->setText(ToQString(m_publish->destinationLine(ToBytes(edtFilename->text()))));
}

TPageSettings TfrmMain::pageInputs() const {
    TPageSettings inputs = readSettings();
    if (inputs.edtPageAddress.empty()) {
        inputs.edtPageAddress = m_publish->publicPageAddress(inputs.edtFilename);
    }
    return inputs;
}

void TfrmMain::btnPublishClick() {
    if (m_publish->running()) {
        return;
    }
    // Whatever the output choice: the page set Finish would write, never the Output folder or the clipboard.
    const TPageSettings inputs = pageInputs();
    PublishPage page;
    page.set = PageSetFromFolder(TemplatesOf(m_folders), inputs);
    page.bytes = page.set->page().bytes;
    page.fileName = inputs.edtFilename;
    page.emptyMessage = EmptyPageMessage(inputs.cbxTemplates);
    if (!confirmPublishDespiteFindings(page.bytes, inputs)) {
        return;
    }
    m_publish->publish(std::move(page));
}

void TfrmMain::btnPublishChangeClick() {
    m_publish->changeSettings();
}

} // namespace optiloom

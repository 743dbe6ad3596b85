// Finish: producing the page as a file or on the clipboard.
#include "compose/page_output.h"
#include "main_window.h"
#include "message_box.h"
#include "qt_text.h"

#include <QClipboard>
#include <QGuiApplication>

namespace optiloom {

void TfrmMain::btnFinishClick() {
    // A file error (the template unreadable, the page file not written) escapes to the error reporter,
    // so no confirmation is shown.
    const PageOutputResult result = FinishPage(TemplatesOf(m_folders), m_folders.userDir, readSettings());
    if (result.outcome == OutputOutcome::Produced) {
        // Plain text, the page read in its template's encoding, replacing whatever the clipboard held; an empty
        // page too.
        QGuiApplication::clipboard()->setText(ToQString(result.page, result.pageEncoding));
    }
    msgMain->show(result.kind == MessageKind::Error ? MessageBox::Kind::Error : MessageBox::Kind::Information,
                  ToQString(result.message));
}

} // namespace optiloom

// The findings about the pasted autoresponder code, listed below the code box.
#include "formcheck/form_check.h"
#include "main_window.h"
#include "memo.h"
#include "qt_text.h"

#include <QListWidget>

namespace optiloom {

void TfrmMain::memAutoresponderCheck() {
    const std::vector<FormFinding> findings = CheckFormCode(memAutoresponder->text());
    lstFormCheck->clear();
    for (const FormFinding& finding : findings) {
        lstFormCheck->addItem(ToQString(finding.message));
    }
}

} // namespace optiloom

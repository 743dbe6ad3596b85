// The template list and the preview of the chosen template.
#include "main_window.h"

namespace optiloom {

// Without a template catalogue the list keeps its design text.
void TfrmMain::ListTemplates() {}

void TfrmMain::cbxTemplatesChange() {}

} // namespace optiloom

// Finish: producing the page as a file or on the clipboard.
#include "main_window.h"

namespace optiloom {

void TfrmMain::btnFinishClick() {}

} // namespace optiloom

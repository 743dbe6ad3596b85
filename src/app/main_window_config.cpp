// Saving the wizard's inputs to the configuration file and loading them back.
#include "main_window.h"

namespace optiloom {

void TfrmMain::btnLoadClick() {}

void TfrmMain::btnSaveClick() {}

} // namespace optiloom

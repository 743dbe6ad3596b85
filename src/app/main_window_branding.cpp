// The distributor's branding, applied once while the window is created.
#include "main_window.h"

namespace optiloom {

// Without branding support the window keeps its design-time look.
void TfrmMain::LoadBranding() {}

} // namespace optiloom

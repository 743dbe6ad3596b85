// The toolbar's web pages and the banner's click-through.
#include "main_window.h"

namespace optiloom {

void TfrmMain::btnHelpClick() {}

void TfrmMain::btnMakeMoneyClick() {}

void TfrmMain::imgBannerClick() {}

void TfrmMain::gifBannerClick() {}

} // namespace optiloom

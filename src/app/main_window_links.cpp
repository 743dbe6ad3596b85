// The toolbar's web pages and the banner's click-through, opened in the browser registered for HTML files.
#include "main_window.h"

#include "branding/link_actions.h"
#include "utils/browser.h"

namespace optiloom {

void TfrmMain::btnHelpClick() {
    OpenInBrowser(HelpAddress());
}

void TfrmMain::btnMakeMoneyClick() {
    OpenInBrowser(MakeMoneyAddress(FAffiliateID));
}

void TfrmMain::imgBannerClick() {
    if (!FBannerURL.empty()) {
        OpenInBrowser(FBannerURL);
    }
}

void TfrmMain::gifBannerClick() {
    imgBannerClick();
}

} // namespace optiloom

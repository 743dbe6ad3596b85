// The toolbar's web pages and the banner's click-through, opened in the desktop's web browser.
#include "main_window.h"

#include "branding/link_actions.h"
#include "desktop/launcher.h"

namespace optiloom {

void TfrmMain::btnHelpClick() {
    m_launcher->openInBrowser(HelpAddress());
}

void TfrmMain::btnMakeMoneyClick() {
    m_launcher->openInBrowser(MakeMoneyAddress(FAffiliateID));
}

void TfrmMain::imgBannerClick() {
    if (!FBannerURL.empty()) {
        m_launcher->openInBrowser(FBannerURL);
    }
}

void TfrmMain::gifBannerClick() {
    imgBannerClick();
}

} // namespace optiloom

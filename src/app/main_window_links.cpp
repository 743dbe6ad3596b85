// The toolbar's web pages and the banner's click-through, opened in the desktop's web browser.
#include "main_window.h"

#include "branding/link_addresses.h"
#include "desktop/launcher.h"
#include "desktop/local_page_server.h"
#include "message_box.h"
#include "qt_text.h"
#include "utils/file_io.h"

namespace optiloom {

void TfrmMain::btnHelpClick() {
    if (const std::string address = HelpAddress(); !address.empty()) {
        m_launcher->openInBrowser(address);
        return;
    }
    // No online help configured: the manual built with the program, through the local page server, since
    // sandboxed browsers cannot read files under /usr/share or in hidden folders.
    if (m_manualAddress.empty()) {
        m_manualAddress = pageServer().addPage(kManualFileName, ReadFileBytes(ManualFile(m_folders)));
    }
    if (!m_launcher->openInBrowser(m_manualAddress)) {
        msgMain->showAddress(QStringLiteral("No web browser could be started to show the manual. Open this address "
                                            "in your browser to read it:"),
                             ToQString(m_manualAddress));
    }
}

void TfrmMain::btnMakeMoneyClick() {
    m_launcher->openInBrowser(MakeMoneyAddress(m_affiliateId));
}

void TfrmMain::imgBannerClick() {
    if (!m_bannerUrl.empty()) {
        m_launcher->openInBrowser(m_bannerUrl);
    }
}

void TfrmMain::gifBannerClick() {
    imgBannerClick();
}

} // namespace optiloom

// Preview: the page Finish would write, shown in the browser through the local page server.
#include "compose/page_output.h"
#include "desktop/launcher.h"
#include "desktop/local_page_server.h"
#include "main_window.h"
#include "message_box.h"
#include "qt_text.h"

#include <chrono>

namespace optiloom {

namespace {

// Other local users can read the address while it is served (a browser's command line is public); a preview
// nobody fetched in this time is taken down. A fetched one stays until the next preview replaces it, so the
// browser can reload it.
constexpr std::chrono::seconds kUnfetchedPreviewLifetime{60};

} // namespace

LocalPageServer& TfrmMain::pageServer() {
    if (!m_pageServer) {
        m_pageServer = std::make_unique<LocalPageServer>();
    }
    return *m_pageServer;
}

void TfrmMain::btnPreviewClick() {
    // Whatever the output choice: the page file's bytes, never the Output folder or the clipboard.
    const TPageSettings settings = readSettings();
    std::string page = PageFileFromFolder(TemplatesOf(m_folders), settings);
    if (page.empty()) {
        msgMain->show(MessageBox::Kind::Information, ToQString(EmptyPreviewMessage(settings.cbxTemplates)));
        return;
    }
    LocalPageServer& server = pageServer();
    if (!m_previewAddress.empty()) {
        server.removePages(m_previewAddress);
        m_previewAddress.clear();
    }
    m_previewAddress = server.addPage("preview.html", std::move(page), "text/html", kUnfetchedPreviewLifetime);
    if (!m_launcher->openInBrowser(m_previewAddress)) {
        msgMain->show(MessageBox::Kind::Information,
                      ToQString("No web browser could be started to show the preview. Open this address in your "
                                "browser to see it:\n" +
                                m_previewAddress));
    }
}

} // namespace optiloom

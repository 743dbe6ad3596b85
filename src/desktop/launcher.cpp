#include "desktop/launcher.h"

#include "utils/browser.h"

namespace optiloom {

namespace {

class DesktopLauncher final : public Launcher {
public:
    bool openInBrowser(const std::string& address) override { return OpenInBrowser(address); }
    bool openWithDefaultHandler(const std::string& address) override { return OpenWithDesktop(address); }
};

} // namespace

Launcher& SystemLauncher() {
    static DesktopLauncher launcher;
    return launcher;
}

} // namespace optiloom

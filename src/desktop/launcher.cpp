#include "desktop/launcher.h"

#include "desktop/openable_address.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <memory>

namespace optiloom {

namespace {

struct GObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using AppInfo = std::unique_ptr<GAppInfo, GObjectRelease>;

struct ErrorRelease {
    void operator()(GError* error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorRelease>;

// The desktop's default application for a content type, or none. A hidden desktop entry counts as deleted, as
// the desktop-entry rules say, although GIO still hands it out as a default.
AppInfo defaultApplicationFor(const char* contentType) {
    AppInfo application(g_app_info_get_default_for_type(contentType, FALSE));
    if (application && G_IS_DESKTOP_APP_INFO(application.get()) &&
        g_desktop_app_info_get_is_hidden(G_DESKTOP_APP_INFO(application.get())) != FALSE) {
        return {};
    }
    return application;
}

// GIO expands the entry's whole Exec line (quoting, escapes, field codes, wrappers such as env or flatpak) and
// starts the program directly, never through a shell.
bool launch(GAppInfo* application, const std::string& address) {
    std::string uri = address;
    GList uris = {uri.data(), nullptr, nullptr};
    GError* raw = nullptr;
    const gboolean started = g_app_info_launch_uris(application, &uris, nullptr, &raw);
    const Error error(raw);
    return started != FALSE;
}

class DesktopLauncher final : public Launcher {
public:
    bool openInBrowser(const std::string& address) override {
        if (!IsOpenableAddress(address, AddressSchemes::Web)) {
            return false;
        }
        AppInfo browser = defaultApplicationFor("text/html");
        if (!browser) {
            browser = defaultApplicationFor("x-scheme-handler/http");
        }
        return browser && launch(browser.get(), address);
    }

    bool openWithDefaultHandler(const std::string& address) override {
        if (!IsOpenableAddress(address, AddressSchemes::WebAndMail)) {
            return false;
        }
        GError* raw = nullptr;
        const gboolean started = g_app_info_launch_default_for_uri(address.c_str(), nullptr, &raw);
        const Error error(raw);
        return started != FALSE;
    }
};

} // namespace

Launcher& SystemLauncher() {
    static DesktopLauncher launcher;
    return launcher;
}

} // namespace optiloom

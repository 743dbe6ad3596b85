#include "desktop/launcher.h"

#include "desktop/openable_address.h"
#include "utils/dynamic_library.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <dlfcn.h>

#include <memory>

namespace optiloom {

namespace {

// The GIO functions the launcher calls, looked up when a page is first opened: linking GIO would load it,
// GObject and their own dependencies at every start of the window, which most runs never need.
struct Gio {
    decltype(&g_object_unref) objectUnref = nullptr;
    decltype(&g_error_free) errorFree = nullptr;
    decltype(&g_type_check_instance_is_a) typeCheckInstanceIsA = nullptr;
    decltype(&g_app_info_get_default_for_type) appInfoGetDefaultForType = nullptr;
    decltype(&g_app_info_launch_uris) appInfoLaunchUris = nullptr;
    decltype(&g_app_info_launch_default_for_uri) appInfoLaunchDefaultForUri = nullptr;
    decltype(&g_desktop_app_info_get_type) desktopAppInfoGetType = nullptr;
    decltype(&g_desktop_app_info_get_is_hidden) desktopAppInfoGetIsHidden = nullptr;
    bool loaded = false;
};

// GIO, loaded once and kept; without it (not installed, a symbol missing) nothing can be opened.
const Gio& gio() {
    static const Gio functions = [] {
        Gio loaded;
        void* library = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            return loaded;
        }
        bool found = true;
        LookUpSymbol(library, "g_object_unref", loaded.objectUnref, found);
        LookUpSymbol(library, "g_error_free", loaded.errorFree, found);
        LookUpSymbol(library, "g_type_check_instance_is_a", loaded.typeCheckInstanceIsA, found);
        LookUpSymbol(library, "g_app_info_get_default_for_type", loaded.appInfoGetDefaultForType, found);
        LookUpSymbol(library, "g_app_info_launch_uris", loaded.appInfoLaunchUris, found);
        LookUpSymbol(library, "g_app_info_launch_default_for_uri", loaded.appInfoLaunchDefaultForUri, found);
        LookUpSymbol(library, "g_desktop_app_info_get_type", loaded.desktopAppInfoGetType, found);
        LookUpSymbol(library, "g_desktop_app_info_get_is_hidden", loaded.desktopAppInfoGetIsHidden, found);
        loaded.loaded = found;
        return loaded;
    }();
    return functions;
}

struct GObjectRelease {
    void operator()(GAppInfo* object) const { gio().objectUnref(object); }
};
using AppInfo = std::unique_ptr<GAppInfo, GObjectRelease>;

struct ErrorRelease {
    void operator()(GError* error) const { gio().errorFree(error); }
};
using Error = std::unique_ptr<GError, ErrorRelease>;

// The desktop's default application for a content type, or none. A hidden desktop entry counts as deleted, as
// the desktop-entry rules say, although GIO still hands it out as a default.
AppInfo defaultApplicationFor(const char* contentType) {
    AppInfo application(gio().appInfoGetDefaultForType(contentType, FALSE));
    if (!application) {
        return {};
    }
    auto* instance = reinterpret_cast<GTypeInstance*>(application.get());
    if (gio().typeCheckInstanceIsA(instance, gio().desktopAppInfoGetType()) != FALSE &&
        gio().desktopAppInfoGetIsHidden(reinterpret_cast<GDesktopAppInfo*>(application.get())) != FALSE) {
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
    const gboolean started = gio().appInfoLaunchUris(application, &uris, nullptr, &raw);
    const Error error(raw);
    return started != FALSE;
}

class DesktopLauncher final : public Launcher {
public:
    bool openInBrowser(const std::string& address) override {
        if (!IsOpenableAddress(address, AddressSchemes::Web) || !gio().loaded) {
            return false;
        }
        AppInfo browser = defaultApplicationFor("text/html");
        if (!browser) {
            browser = defaultApplicationFor("x-scheme-handler/http");
        }
        return browser && launch(browser.get(), address);
    }

    bool openWithDefaultHandler(const std::string& address) override {
        if (!IsOpenableAddress(address, AddressSchemes::WebAndMail) || !gio().loaded) {
            return false;
        }
        GError* raw = nullptr;
        const gboolean started = gio().appInfoLaunchDefaultForUri(address.c_str(), nullptr, &raw);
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

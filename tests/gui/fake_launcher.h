// A launcher for window tests: records what the window asks it to open and starts nothing. It accepts the
// addresses the system launcher accepts, so "opened" holds what a desktop would have opened.
#pragma once

#include "desktop/launcher.h"
#include "desktop/openable_address.h"

#include <string>
#include <utility>
#include <vector>

namespace optiloom::test {

class FakeLauncher final : public Launcher {
public:
    // How an address was opened: "browser" (Help, Make Money, the banner) or "opener" (footer links).
    using Opening = std::pair<std::string, std::string>;

    bool openInBrowser(const std::string& address) override {
        browserRequests.push_back(address);
        return record("browser", address, hasBrowser && IsOpenableAddress(address, AddressSchemes::Web));
    }
    bool openWithDefaultHandler(const std::string& address) override {
        return record("opener", address, IsOpenableAddress(address, AddressSchemes::WebAndMail));
    }

    // False: the desktop has no web browser, so browser launches open nothing.
    bool hasBrowser = true;
    // What opened, in order.
    std::vector<Opening> opened;
    // Every address the browser was asked to open, in order, whether it opened or not.
    std::vector<std::string> browserRequests;

private:
    bool record(const char* how, const std::string& address, bool opens) {
        if (opens) {
            opened.emplace_back(how, address);
        }
        return opens;
    }
};

} // namespace optiloom::test

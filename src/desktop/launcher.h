// Handing addresses to the desktop: the one interface the window and the command-line tool open pages through.
#pragma once

#include <string>

namespace optiloom {

class Launcher {
public:
    virtual ~Launcher() = default;
    // Help, Make Money, the banner and local previews: the desktop's default web browser, started with the
    // address. Only http and https addresses open. True when a browser was started.
    virtual bool openInBrowser(const std::string& address) = 0;
    // Footer links: the desktop's default handler for the address itself (http, https and mailto). True when a
    // handler was started.
    virtual bool openWithDefaultHandler(const std::string& address) = 0;
};

// The launcher of the desktop this program runs on; lives as long as the program.
Launcher& SystemLauncher();

} // namespace optiloom

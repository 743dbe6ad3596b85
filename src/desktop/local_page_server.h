// This program's own pages for the browser: a small web server on 127.0.0.1 that serves only the pages
// registered with it, each set under its own unguessable path.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom {

// One file of a registered set: its name in the address ("preview.htm") and what a GET of it returns.
struct LocalPage {
    std::string name;
    std::string body;
    // "text/html" without a charset lets the page's own meta tag decide.
    std::string contentType = "text/html";
};

// Snap and Flatpak browsers cannot read /tmp, hidden folders of the home folder or /usr/share, so local pages
// reach them through this server: GET only, bound to 127.0.0.1 on a free port, started with the first
// registration and stopped with the object. Every request that is not a GET of a registered page is refused
// (404, or 405 for another method); requests naming another host (a rebound name) are refused too.
class LocalPageServer {
public:
    LocalPageServer();
    ~LocalPageServer();
    LocalPageServer(const LocalPageServer&) = delete;
    LocalPageServer& operator=(const LocalPageServer&) = delete;

    // Registers the pages under one fresh path of 128 random bits and returns the address of the first:
    // "http://127.0.0.1:PORT/TOKEN/NAME". Starts the server when it is not running. Throws Error when no
    // port can be bound or no random bits can be had. The pages need at least one entry; names are plain
    // file names (no "/").
    std::string addPages(std::vector<LocalPage> pages);
    std::string addPage(std::string_view name, std::string body, std::string_view contentType = "text/html");

    // Stops serving the set an address returned by addPages belongs to; an unknown address changes nothing.
    void removePages(const std::string& address);

    // Waits until the page at address has been fetched (a successful GET) at least once, at most timeout.
    bool waitForFetch(const std::string& address, std::chrono::milliseconds timeout) const;

    // The port, 0 while the server is not running.
    int port() const;

    // Stops serving; a later registration starts the server again on a new port.
    void stop();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace optiloom

// This program's own pages for the browser: a small web server on 127.0.0.1 that serves only the pages
// registered with it, each set under its own unguessable path.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom {

class PageConnections;
class PageRoutes;

// One file of a registered set: its name in the address ("preview.htm") and what a GET of it returns.
struct LocalPage {
    std::string name;
    std::string body;
    // "text/html" without a charset lets the page's own meta tag decide.
    std::string contentType = "text/html";
};

// Snap and Flatpak browsers cannot read /tmp, hidden folders of the home folder or /usr/share, so local pages
// reach them through this server: GET and HEAD only, bound to 127.0.0.1 on a free port, started with the first
// registration and stopped with the object. Every request that is not a GET or HEAD of a registered page is
// refused (404, 405 for another method, 400 for a malformed request or one without exactly one Host field);
// requests naming another host (a rebound name) are refused too. Every local user can connect to the port, so
// no client can hold the server: each connection has deadlines, and a new connection is always served.
class LocalPageServer {
public:
    LocalPageServer();
    ~LocalPageServer();
    LocalPageServer(const LocalPageServer&) = delete;
    LocalPageServer& operator=(const LocalPageServer&) = delete;

    // Registers the pages under one fresh path of 128 random bits and returns the address of the first:
    // "http://127.0.0.1:PORT/TOKEN/NAME". Starts the server when it is not running. Throws Error when no
    // port can be bound or no random bits can be had. The pages need at least one entry; names are file
    // names, a "/" between a folder and its file ("squeeze-files/cover.webp"), as a page's relative addresses name
    // the files beside it.
    // With unfetchedFor, the set is revoked when none of its pages has been fetched within that time.
    std::string addPages(std::vector<LocalPage> pages,
                         std::optional<std::chrono::milliseconds> unfetchedFor = std::nullopt);
    std::string addPage(std::string_view name, std::string body, std::string_view contentType = "text/html",
                        std::optional<std::chrono::milliseconds> unfetchedFor = std::nullopt);

    // Stops serving the set an address returned by addPages belongs to; an unknown address changes nothing.
    void removePages(const std::string& address);

    // Waits until the page at address has been fetched (a successful GET) at least once, at most timeout.
    bool waitForFetch(const std::string& address, std::chrono::milliseconds timeout) const;

    // The port, 0 while the server is not running.
    int port() const;

    // Stops serving: closes every socket at once, whatever the clients do. A later registration starts the
    // server again on a new port.
    void stop();

private:
    std::unique_ptr<PageRoutes> m_routes;
    std::unique_ptr<PageConnections> m_connections;
};

} // namespace optiloom

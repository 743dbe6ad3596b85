#include "desktop/local_page_server.h"

#include "utils/errors.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <thread>

namespace optiloom {

namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr std::size_t kTokenBytes = 16;
// Enough for a browser's few parallel requests, idle pre-connections included; the server serves one
// person's own pages, so a connection beyond these is closed at once.
constexpr std::size_t kMaxConnections = 16;
// A request head beyond this is no browser's GET of a page.
constexpr std::size_t kMaxRequestHead = 64 * 1024;
// A connection that sends nothing for this long is closed, so an idle one never holds a thread for good.
constexpr int kReceiveTimeoutSeconds = 10;

// 128 bits from the kernel's random source, as 32 lower-case hex digits.
std::string randomToken() {
    unsigned char bytes[kTokenBytes];
    std::size_t filled = 0;
    while (filled < kTokenBytes) {
        const ssize_t got = getrandom(bytes + filled, kTokenBytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw Error("Cannot draw random bits for a local page address: " + SystemReason(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    for (unsigned char byte : bytes) {
        token += kHex[byte >> 4];
        token += kHex[byte & 0x0f];
    }
    return token;
}

// The token of an address "http://127.0.0.1:PORT/TOKEN/NAME", empty when it has none.
std::string tokenOf(std::string_view address) {
    const std::size_t scheme = address.find("://");
    if (scheme == std::string_view::npos) {
        return {};
    }
    const std::size_t slash = address.find('/', scheme + 3);
    if (slash == std::string_view::npos) {
        return {};
    }
    const std::size_t end = address.find('/', slash + 1);
    return std::string(address.substr(slash + 1, end == std::string_view::npos ? end : end - slash - 1));
}

std::string nameOf(std::string_view address) {
    const std::size_t slash = address.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(address.substr(slash + 1));
}

// A request's target without its query, with %XX escapes decoded.
std::string decodedPath(std::string_view target) {
    target = target.substr(0, target.find('?'));
    std::string path;
    for (std::size_t i = 0; i < target.size(); ++i) {
        const auto hex = [](char c) {
            return c >= '0' && c <= '9'   ? c - '0'
                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                          : -1;
        };
        if (target[i] == '%' && i + 2 < target.size() && hex(target[i + 1]) >= 0 && hex(target[i + 2]) >= 0) {
            path += static_cast<char>(hex(target[i + 1]) * 16 + hex(target[i + 2]));
            i += 2;
        } else {
            path += target[i];
        }
    }
    return path;
}

// The value of a header of the request head, letter case of its name ignored; empty when it has none.
std::string headerValue(std::string_view head, std::string_view name) {
    std::size_t line = head.find("\r\n");
    while (line != std::string_view::npos && line + 2 < head.size()) {
        const std::size_t start = line + 2;
        const std::size_t end = head.find("\r\n", start);
        const std::string_view field = head.substr(start, end == std::string_view::npos ? end : end - start);
        const std::size_t colon = field.find(':');
        if (colon == name.size() && std::equal(name.begin(), name.end(), field.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            })) {
            std::string_view value = field.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
                value.remove_prefix(1);
            }
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
                value.remove_suffix(1);
            }
            return std::string(value);
        }
        line = end;
    }
    return {};
}

void sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

struct Response {
    int status = 404;
    // The page served, by its set's token and its name.
    std::string token;
    std::string name;
    std::string headers;
    std::string contentType;
    std::shared_ptr<const std::string> body;
};

std::string statusLine(int status) {
    switch (status) {
    case 200:
        return "HTTP/1.1 200 OK\r\n";
    case 405:
        return "HTTP/1.1 405 Method Not Allowed\r\n";
    case 400:
        return "HTTP/1.1 400 Bad Request\r\n";
    default:
        return "HTTP/1.1 404 Not Found\r\n";
    }
}

struct Served {
    std::string contentType;
    std::shared_ptr<const std::string> body;
    bool fetched = false;
};

} // namespace

struct LocalPageServer::State {
    mutable std::mutex mutex;
    mutable std::condition_variable fetchedChanged;
    // token -> page name -> page
    std::map<std::string, std::map<std::string, Served>> sets;
    std::atomic<int> port{0};

    // The listening socket and the pipe that wakes its loop to stop; the connections being served.
    int listening = -1;
    int wake[2] = {-1, -1};
    std::thread acceptor;
    std::mutex connectionsMutex;
    struct Connection {
        int fd;
        std::thread thread;
        // Sending its reply, which a stop lets finish; before that a stop wakes and ends it.
        bool responding = false;
        bool done = false;
    };
    std::list<Connection> connections;

    // Whether a request's Host header names this server; a missing one (HTTP/1.0) is taken as this server.
    bool ownHost(const std::string& host) const {
        const std::string suffix = ":" + std::to_string(port.load());
        return host.empty() || host == kHost + suffix || host == "localhost" + suffix;
    }

    Response respond(std::string_view method, const std::string& path, const std::string& host) {
        Response response;
        if (method != "GET") {
            response.status = 405;
            response.headers = "Allow: GET\r\n";
            return response;
        }
        if (!ownHost(host) || path.size() < 2 || path.front() != '/') {
            return response;
        }
        const std::size_t slash = path.find('/', 1);
        if (slash == std::string::npos) {
            return response;
        }
        {
            std::lock_guard lock(mutex);
            const auto set = sets.find(path.substr(1, slash - 1));
            if (set == sets.end()) {
                return response;
            }
            const auto page = set->second.find(path.substr(slash + 1));
            if (page == set->second.end()) {
                return response;
            }
            response.body = page->second.body;
            response.contentType = page->second.contentType;
            response.token = set->first;
            response.name = page->first;
        }
        response.status = 200;
        // The pages change between two previews under new addresses; a stale copy must never show.
        // A link on the page must not hand the page's private address to another site.
        response.headers = "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
                           "Referrer-Policy: no-referrer\r\nContent-Type: " +
                           response.contentType + "\r\n";
        return response;
    }

    // A page counts as fetched once the whole of it has been handed to the connection.
    void markFetched(const std::string& token, const std::string& name) {
        {
            std::lock_guard lock(mutex);
            const auto set = sets.find(token);
            if (set == sets.end()) {
                return;
            }
            const auto page = set->second.find(name);
            if (page == set->second.end()) {
                return;
            }
            page->second.fetched = true;
        }
        fetchedChanged.notify_all();
    }

    // One request per connection: the head is read, answered, and the connection closed.
    void serve(Connection& connection) {
        const int fd = connection.fd;
        const timeval timeout{kReceiveTimeoutSeconds, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() <= kMaxRequestHead) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return;
            }
            head.append(buffer, static_cast<std::size_t>(got));
        }
        Response response;
        const std::size_t lineEnd = head.find("\r\n");
        const std::string_view requestLine = std::string_view(head).substr(0, lineEnd);
        const std::size_t methodEnd = requestLine.find(' ');
        const std::size_t targetEnd = requestLine.find(' ', methodEnd + 1);
        if (head.size() > kMaxRequestHead || methodEnd == std::string_view::npos ||
            targetEnd == std::string_view::npos) {
            response.status = 400;
        } else {
            response = respond(requestLine.substr(0, methodEnd),
                               decodedPath(requestLine.substr(methodEnd + 1, targetEnd - methodEnd - 1)),
                               headerValue(std::string_view(head).substr(0, head.find("\r\n\r\n") + 2), "Host"));
        }
        const std::size_t length = response.body ? response.body->size() : 0;
        sendAll(fd, statusLine(response.status) + response.headers + "Content-Length: " + std::to_string(length) +
                        "\r\nConnection: close\r\n\r\n");
        {
            std::lock_guard lock(connectionsMutex);
            connection.responding = true;
        }
        if (response.body) {
            sendAll(fd, *response.body);
            markFetched(response.token, response.name);
        }
        // The end of the reply: the browser reads to here. The socket itself is closed when the connection is
        // reaped.
        ::shutdown(fd, SHUT_WR);
    }

    // Joins the connections that have ended; with all, first wakes the ones still waiting for a request.
    void reapConnections(bool all) {
        std::list<Connection> ended;
        {
            std::lock_guard lock(connectionsMutex);
            for (auto it = connections.begin(); it != connections.end();) {
                if (all && !it->done && !it->responding) {
                    ::shutdown(it->fd, SHUT_RDWR);
                }
                if (all || it->done) {
                    ended.splice(ended.end(), connections, it++);
                } else {
                    ++it;
                }
            }
        }
        for (Connection& connection : ended) {
            connection.thread.join();
            ::close(connection.fd);
        }
    }

    void acceptLoop() {
        for (;;) {
            pollfd watched[2] = {{listening, POLLIN, 0}, {wake[0], POLLIN, 0}};
            if (::poll(watched, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if (watched[1].revents != 0) {
                return;
            }
            const int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            reapConnections(false);
            std::lock_guard lock(connectionsMutex);
            if (connections.size() >= kMaxConnections) {
                ::close(fd);
                continue;
            }
            Connection& connection = connections.emplace_back(Connection{fd, {}});
            connection.thread = std::thread([this, &connection] {
                serve(connection);
                std::lock_guard done(connectionsMutex);
                connection.done = true;
            });
        }
    }

    void start() {
        const auto fail = [this] {
            closeSockets();
            throw Error("Cannot start the local page server: no free port on " + std::string(kHost));
        };
        listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listening < 0 || ::pipe2(wake, O_CLOEXEC) != 0) {
            fail();
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = 0;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listening, SOMAXCONN) != 0 ||
            ::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            fail();
        }
        port = ntohs(address.sin_port);
        acceptor = std::thread([this] { acceptLoop(); });
    }

    void closeSockets() {
        for (int* fd : {&listening, &wake[0], &wake[1]}) {
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        }
    }

    bool running() const { return acceptor.joinable(); }

    void stop() {
        if (!running()) {
            return;
        }
        const char stopByte = 0;
        while (::write(wake[1], &stopByte, 1) < 0 && errno == EINTR) {
        }
        acceptor.join();
        reapConnections(true);
        closeSockets();
        port = 0;
    }
};

LocalPageServer::LocalPageServer() : m_state(std::make_unique<State>()) {}

LocalPageServer::~LocalPageServer() {
    stop();
}

std::string LocalPageServer::addPages(std::vector<LocalPage> pages) {
    if (pages.empty()) {
        throw Error("No local page to serve");
    }
    const std::string token = randomToken();
    if (!m_state->running()) {
        m_state->start();
    }
    const std::string address = "http://" + std::string(kHost) + ":" + std::to_string(m_state->port.load()) + "/" +
                                token + "/" + pages.front().name;
    std::map<std::string, Served> set;
    for (LocalPage& page : pages) {
        set[page.name] = Served{std::move(page.contentType), std::make_shared<const std::string>(std::move(page.body))};
    }
    std::lock_guard lock(m_state->mutex);
    m_state->sets[token] = std::move(set);
    return address;
}

std::string LocalPageServer::addPage(std::string_view name, std::string body, std::string_view contentType) {
    std::vector<LocalPage> pages;
    pages.push_back(LocalPage{std::string(name), std::move(body), std::string(contentType)});
    return addPages(std::move(pages));
}

void LocalPageServer::removePages(const std::string& address) {
    std::lock_guard lock(m_state->mutex);
    m_state->sets.erase(tokenOf(address));
}

bool LocalPageServer::waitForFetch(const std::string& address, std::chrono::milliseconds timeout) const {
    const std::string token = tokenOf(address);
    const std::string name = nameOf(address);
    std::unique_lock lock(m_state->mutex);
    return m_state->fetchedChanged.wait_for(lock, timeout, [&] {
        const auto set = m_state->sets.find(token);
        if (set == m_state->sets.end()) {
            return false;
        }
        const auto page = set->second.find(name);
        return page != set->second.end() && page->second.fetched;
    });
}

int LocalPageServer::port() const {
    return m_state->port.load();
}

void LocalPageServer::stop() {
    m_state->stop();
    std::lock_guard lock(m_state->mutex);
    m_state->sets.clear();
}

} // namespace optiloom

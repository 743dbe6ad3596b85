#include "desktop/local_page_server.h"

#include "utils/errors.h"

#include <httplib.h>

#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace optiloom {

namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr std::size_t kTokenBytes = 16;
// Enough for a browser's few parallel requests; the server serves one person's own pages.
constexpr std::size_t kServerThreads = 4;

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
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    std::atomic<bool> listenReturned{false};
    std::atomic<int> port{0};

    // Whether a request's Host header names this server; a missing one (HTTP/1.0) is taken as this server.
    bool ownHost(const std::string& host) const {
        const std::string suffix = ":" + std::to_string(port.load());
        return host.empty() || host == kHost + suffix || host == "localhost" + suffix;
    }

    void respond(const httplib::Request& request, httplib::Response& response) {
        if (request.method != "GET") {
            response.status = 405;
            response.set_header("Allow", "GET");
            return;
        }
        response.status = 404;
        if (!ownHost(request.get_header_value("Host"))) {
            return;
        }
        const std::string& path = request.path;
        if (path.size() < 2 || path.front() != '/') {
            return;
        }
        const std::size_t slash = path.find('/', 1);
        if (slash == std::string::npos) {
            return;
        }
        std::shared_ptr<const std::string> body;
        std::string contentType;
        {
            std::lock_guard lock(mutex);
            const auto set = sets.find(path.substr(1, slash - 1));
            if (set == sets.end()) {
                return;
            }
            const auto page = set->second.find(path.substr(slash + 1));
            if (page == set->second.end()) {
                return;
            }
            page->second.fetched = true;
            body = page->second.body;
            contentType = page->second.contentType;
        }
        fetchedChanged.notify_all();
        response.status = 200;
        // The pages change between two previews under new addresses; a stale copy must never show.
        response.set_header("Cache-Control", "no-store");
        response.set_header("X-Content-Type-Options", "nosniff");
        // A link on the page must not hand the page's private address to another site.
        response.set_header("Referrer-Policy", "no-referrer");
        response.set_content(*body, contentType.c_str());
    }

    void start() {
        auto created = std::make_unique<httplib::Server>();
        created->new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
        // One request per connection: an idle keep-alive connection would hold up stopping.
        created->set_keep_alive_max_count(1);
        created->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
            respond(request, response);
            return httplib::Server::HandlerResponse::Handled;
        });
        const int bound = created->bind_to_any_port(kHost);
        if (bound <= 0) {
            throw Error("Cannot start the local page server: no free port on " + std::string(kHost));
        }
        port = bound;
        listenReturned = false;
        server = std::move(created);
        thread = std::thread([this] {
            server->listen_after_bind();
            listenReturned = true;
        });
    }

    void stop() {
        if (!server) {
            return;
        }
        // A stop before the listening loop has begun would be lost, and the loop would never end.
        while (!server->is_running() && !listenReturned) {
            std::this_thread::yield();
        }
        server->stop();
        thread.join();
        server.reset();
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
    if (!m_state->server) {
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

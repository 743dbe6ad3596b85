/*
 * Registers sets of in-memory pages with a loopback server and returns their addresses. Each set
 * is keyed in the routes by a fresh random token. The connections object is created at the first
 * registration; it binds the port and answers requests from the same routes. Removing and waiting
 * parse the token and name back out of an address, so they expect the form addPages returns.
 * Stopping drops the connections first and then every set, and the destructor does the same.
 */
#include "desktop/local_page_server.h"

#include "desktop/page_connections.h"
#include "desktop/page_routes.h"
#include "utils/conversions.h"
#include "utils/errors.h"

#include <sys/random.h>

#include <cerrno>

namespace optiloom {

namespace {

// Sixteen bytes are 128 bits, which become 32 hex digits.
constexpr std::size_t kTokenBytes = 16;

// 128 bits from the kernel's random source, as 32 lower-case hex digits.
std::string randomToken() {
    unsigned char bytes[kTokenBytes];
    std::size_t filled = 0;
    // getrandom may fill fewer bytes than asked or be interrupted, so the loop asks again for the
    // remainder until all sixteen are filled.
    while (filled < kTokenBytes) {
        const ssize_t got = getrandom(bytes + filled, kTokenBytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Any failure other than an interruption throws rather than return a token with
            // unfilled bytes.
            throw Error("Cannot draw random bits for a local page address: " + SystemReason(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
    std::string token;
    for (unsigned char byte : bytes) {
        AppendHexByte(token, byte, HexCase::Lower);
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

// The name after the token: a file of a files folder keeps its folder ("squeeze-files/cover.webp").
std::string nameOf(std::string_view address) {
    const std::size_t scheme = address.find("://");
    // Each search runs only when the one before found something, so any missing piece leaves npos
    // and an empty name. Everything after the token's slash is kept, so "squeeze-files/cover.webp"
    // stays whole.
    const std::size_t host = scheme == std::string_view::npos ? scheme : address.find('/', scheme + 3);
    const std::size_t token = host == std::string_view::npos ? host : address.find('/', host + 1);
    return token == std::string_view::npos ? std::string() : std::string(address.substr(token + 1));
}

} // namespace

LocalPageServer::LocalPageServer() : m_routes(std::make_unique<PageRoutes>()) {}

LocalPageServer::~LocalPageServer() {
    stop();
}

std::string LocalPageServer::addPages(std::vector<LocalPage> pages,
                                      std::optional<std::chrono::milliseconds> unfetchedFor) {
    if (pages.empty()) {
        throw Error("No local page to serve");
    }
    // The token is drawn before the server is started, so a failing random source throws without
    // binding a port.
    const std::string token = randomToken();
    // Only the first registration, or the first after stop, binds a port; later ones reuse it, so
    // earlier addresses stay valid.
    if (!m_connections) {
        m_connections = std::make_unique<PageConnections>(*m_routes);
    }
    const std::string address =
        "http://127.0.0.1:" + std::to_string(m_connections->port()) + "/" + token + "/" + pages.front().name;
    // The deadline counts from registration, not from the first request.
    std::optional<PageRoutes::Clock::time_point> until;
    if (unfetchedFor) {
        until = PageRoutes::Clock::now() + *unfetchedFor;
    }
    // A token already present would have its set replaced, since the routes assign by key.
    m_routes->add(token, std::move(pages), until);
    return address;
}

std::string LocalPageServer::addPage(std::string_view name, std::string body, std::string_view contentType,
                                     std::optional<std::chrono::milliseconds> unfetchedFor) {
    std::vector<LocalPage> pages;
    pages.push_back(LocalPage{std::string(name), std::move(body), std::string(contentType)});
    return addPages(std::move(pages), unfetchedFor);
}

void LocalPageServer::removePages(const std::string& address) {
    m_routes->remove(tokenOf(address));
}

bool LocalPageServer::waitForFetch(const std::string& address, std::chrono::milliseconds timeout) const {
    return m_routes->waitForFetch(tokenOf(address), nameOf(address), timeout);
}

int LocalPageServer::port() const {
    // 0 means nothing is listening.
    return m_connections ? m_connections->port() : 0;
}

void LocalPageServer::stop() {
    // The connections go first because their destructor ends the serving thread, so no request is
    // answered while the sets are cleared.
    m_connections.reset();
    m_routes->clear();
}

} // namespace optiloom

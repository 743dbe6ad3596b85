#include "desktop/page_connections.h"

#include "desktop/http_request.h"
#include "desktop/page_routes.h"
#include "utils/errors.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace optiloom {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A browser opens a few connections to one server, speculative idle ones included. Beyond this many, a new
// connection makes room by closing the oldest one still sending its request (then the oldest of all), so no
// local process can hold the server by opening idle or slow connections: the newest one is always served.
constexpr std::size_t kMaxConnections = 16;
// Accepted at most at once before the connections already open are read again, so that a flood of new
// connections cannot evict a browser's before its request, sent with the connection, has been read.
constexpr int kAcceptsPerRound = 4;
// A browser sends its whole request at once; a client still sending after this long is no browser.
constexpr milliseconds kHeadDeadline{5000};
// A page of a few megabytes takes milliseconds through 127.0.0.1; a client that reads slower is cut off.
constexpr milliseconds kReplyDeadline{10000};
// After the reply, what the client still sends is read and dropped for this long before the socket is closed,
// so that closing with unread bytes does not reset the connection before the client has read the reply.
constexpr milliseconds kLingerDeadline{1000};
// When the process runs out of descriptors, accepting waits this long instead of failing again at once.
constexpr milliseconds kAcceptBackOff{100};
// A request head beyond this is no browser's GET of a page.
constexpr std::size_t kMaxRequestHead = 64 * 1024;

enum class Phase { Reading, Writing, Lingering };

struct Connection {
    explicit Connection(int socket) : fd(socket), deadline(Clock::now() + kHeadDeadline) {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { ::close(fd); }

    // Makes the coming close a reset, so nothing still queued is delivered and no socket waits in the kernel
    // afterwards, unless the whole reply has been handed over: the kernel then still delivers it.
    void cutOff() {
        if (phase != Phase::Lingering) {
            const linger reset{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        }
    }

    int fd;
    Clock::time_point deadline;
    Phase phase = Phase::Reading;
    RequestHeadReader reader{kMaxRequestHead};
    PageReply reply;
    std::size_t sent = 0;
};

// The eviction order: lingering connections first, then those still sending their request, then the others;
// the oldest first within each.
int evictionRank(Phase phase) {
    switch (phase) {
    case Phase::Lingering:
        return 0;
    case Phase::Reading:
        return 1;
    case Phase::Writing:
        break;
    }
    return 2;
}

// Reads what the socket holds without waiting: the number of bytes, 0 when none has come yet, -1 once the client
// has ended the connection or it failed.
ssize_t receiveSome(int fd, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, size, 0);
        if (got > 0) {
            return got;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    }
}

class ConnectionLoop {
public:
    ConnectionLoop(PageRoutes& routes, int listening, int wake, int port)
        : m_routes(routes), m_listening(listening), m_wake(wake), m_port(port) {}

    void run() {
        for (;;) {
            const Clock::time_point now = Clock::now();
            closeExpired(now);
            std::vector<pollfd> watched = watchList(now);
            if (::poll(watched.data(), watched.size(), millisecondsToNextDeadline(now)) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if (watched[0].revents != 0) {
                // Stopping: every connection is cut off as the loop's connections are destroyed.
                for (const auto& connection : m_connections) {
                    connection->cutOff();
                }
                return;
            }
            serveReady(watched);
            if (watched[1].revents != 0) {
                acceptSome();
            }
        }
    }

private:
    void closeExpired(Clock::time_point now) {
        std::erase_if(m_connections, [&](const std::unique_ptr<Connection>& connection) {
            if (connection->deadline > now) {
                return false;
            }
            connection->cutOff();
            return true;
        });
    }

    // The wake pipe, the listening socket (left out while accepting backs off) and every connection in order.
    std::vector<pollfd> watchList(Clock::time_point now) const {
        std::vector<pollfd> watched{{m_wake, POLLIN, 0}, {now >= m_acceptAfter ? m_listening : -1, POLLIN, 0}};
        for (const auto& connection : m_connections) {
            const short events = connection->phase == Phase::Writing ? POLLOUT : POLLIN;
            watched.push_back({connection->fd, events, 0});
        }
        return watched;
    }

    int millisecondsToNextDeadline(Clock::time_point now) const {
        Clock::time_point next = now < m_acceptAfter ? m_acceptAfter : Clock::time_point::max();
        for (const auto& connection : m_connections) {
            next = std::min(next, connection->deadline);
        }
        if (next == Clock::time_point::max()) {
            return -1;
        }
        return static_cast<int>(std::max<long long>(std::chrono::ceil<milliseconds>(next - now).count(), 0));
    }

    void serveReady(const std::vector<pollfd>& watched) {
        // The connections were listed in order after the wake pipe and the listening socket.
        std::vector<Connection*> ready;
        for (std::size_t i = 2; i < watched.size(); ++i) {
            if (watched[i].revents != 0) {
                ready.push_back(m_connections[i - 2].get());
            }
        }
        for (Connection* connection : ready) {
            if (!serve(*connection)) {
                std::erase_if(m_connections, [&](const auto& held) { return held.get() == connection; });
            }
        }
    }

    // Moves a connection on as far as its socket allows; false once it is to be closed.
    bool serve(Connection& connection) {
        if (connection.phase == Phase::Reading && !readRequest(connection)) {
            return false;
        }
        if (connection.phase == Phase::Writing && !writeReply(connection)) {
            return false;
        }
        if (connection.phase == Phase::Lingering) {
            return drain(connection);
        }
        return true;
    }

    bool readRequest(Connection& connection) {
        char buffer[4096];
        while (connection.reader.state() == RequestHeadReader::State::Reading) {
            const ssize_t got = receiveSome(connection.fd, buffer, sizeof buffer);
            if (got <= 0) {
                return got == 0;
            }
            connection.reader.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
        }
        const bool complete = connection.reader.state() == RequestHeadReader::State::Complete;
        connection.reply =
            m_routes.answer(complete ? ParseRequestHead(connection.reader.head()) : std::nullopt, m_port);
        connection.phase = Phase::Writing;
        connection.deadline = Clock::now() + kReplyDeadline;
        return true;
    }

    bool writeReply(Connection& connection) {
        const PageReply& reply = connection.reply;
        const std::size_t headSize = reply.head.size();
        const std::size_t total = headSize + (reply.body ? reply.body->size() : 0);
        while (connection.sent < total) {
            const bool inHead = connection.sent < headSize;
            const std::string_view part = inHead ? std::string_view(reply.head).substr(connection.sent)
                                                 : std::string_view(*reply.body).substr(connection.sent - headSize);
            const ssize_t sent = ::send(connection.fd, part.data(), part.size(), MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) {
                continue;
            }
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return true;
            }
            if (sent <= 0) {
                return false;
            }
            connection.sent += static_cast<std::size_t>(sent);
        }
        if (reply.body) {
            m_routes.markFetched(reply.token, reply.name);
        }
        // The end of the reply: the client reads to here.
        ::shutdown(connection.fd, SHUT_WR);
        connection.phase = Phase::Lingering;
        connection.deadline = Clock::now() + kLingerDeadline;
        return true;
    }

    static bool drain(Connection& connection) {
        char buffer[4096];
        for (;;) {
            const ssize_t got = receiveSome(connection.fd, buffer, sizeof buffer);
            if (got <= 0) {
                return got == 0;
            }
        }
    }

    void acceptSome() {
        for (int round = 0; round < kAcceptsPerRound; ++round) {
            const int fd = ::accept4(m_listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    m_acceptAfter = Clock::now() + kAcceptBackOff;
                }
                return;
            }
            if (m_connections.size() >= kMaxConnections) {
                evictOne();
            }
            m_connections.push_back(std::make_unique<Connection>(fd));
        }
    }

    void evictOne() {
        const auto victim =
            std::min_element(m_connections.begin(), m_connections.end(), [](const auto& a, const auto& b) {
                return evictionRank(a->phase) < evictionRank(b->phase);
            });
        (*victim)->cutOff();
        m_connections.erase(victim);
    }

    PageRoutes& m_routes;
    int m_listening;
    int m_wake;
    int m_port;
    // In the order they were accepted, the oldest first.
    std::deque<std::unique_ptr<Connection>> m_connections;
    Clock::time_point m_acceptAfter{};
};

} // namespace

PageConnections::PageConnections(PageRoutes& routes) : m_routes(routes) {
    const auto fail = [this](int error) {
        for (int fd : {m_listening, m_wake[0], m_wake[1]}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        throw Error("Cannot start the local page server: no free port on 127.0.0.1 (" + SystemReason(error) + ")");
    };
    m_listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listening < 0 || ::pipe2(m_wake, O_CLOEXEC) != 0) {
        fail(errno);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(m_listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listening, SOMAXCONN) != 0 ||
        ::getsockname(m_listening, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        fail(errno);
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

PageConnections::~PageConnections() {
    const char stop = 0;
    while (::write(m_wake[1], &stop, 1) < 0 && errno == EINTR) {
    }
    m_thread.join();
    for (int fd : {m_listening, m_wake[0], m_wake[1]}) {
        ::close(fd);
    }
}

void PageConnections::run() {
    ConnectionLoop(m_routes, m_listening, m_wake[0], m_port).run();
}

} // namespace optiloom

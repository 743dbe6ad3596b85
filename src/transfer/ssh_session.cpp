#include "ssh_session.h"

#include "connect.h"

#include <algorithm>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace optiloom {

namespace {

ssh_session newSession() {
    static std::once_flag once;
    std::call_once(once, [] { ssh_init(); });
    ssh_session session = ssh_new();
    if (session == nullptr) {
        throw PublishError(PublishFailure::Server, "Cannot start an SSH session (out of memory)");
    }
    return session;
}

} // namespace

SshSession::SshSession(const PublishRequest& request, TransferWatchdog& watchdog)
    : m_watchdog(watchdog), m_session(newSession()), m_link{m_session.get(), request, watchdog} {
    const PublishDestination& destination = request.destination;
    // One deadline covers connecting, the server's greeting and the key exchange.
    const auto connectLimit = std::chrono::seconds(request.connectTimeoutSeconds);
    const auto deadline = std::chrono::steady_clock::now() + connectLimit;
    // The socket is connected here, with a deadline and cancellable; libssh then owns and closes it.
    m_fd = ConnectWithin(destination, connectLimit, request.cancelRequested);
    // Each write leaves at once: a pipelined upload's requests and a login's packets are not held back waiting for
    // acknowledgements of earlier ones.
    const int noDelay = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    if (ssh_options_set(m_session.get(), SSH_OPTIONS_FD, &m_fd) != SSH_OK) {
        ::close(m_fd);
        m_fd = -1;
        throw PublishError(PublishFailure::Server, "Cannot hand the connection to the SSH session");
    }
    m_watchdog.watch(m_fd);
    m_watchdog.setStallLimit(
        std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()),
                 std::chrono::milliseconds(1)));
    m_watchdog.setStallClock(true);
    ConfigureSshSession(m_link);
    const int connected = ssh_connect(m_session.get());
    if (m_watchdog.fired() == TransferWatchdog::Reason::Stalled) {
        ThrowNoAnswer(destination, request.connectTimeoutSeconds);
    }
    m_watchdog.setStallLimit(std::chrono::seconds(request.timeoutSeconds));
    if (connected != SSH_OK) {
        failIfFired();
        throw PublishError(PublishFailure::ConnectionRefused, "Cannot connect to " + InQuotes(ServerName(destination)) +
                                                                  ": the SSH handshake failed (" + error() +
                                                                  "). Check the host name and the port");
    }
    step();
    m_hostKeyAdded = LogInToSsh(m_link);
    step();
}

SshSession::~SshSession() {
    if (m_fd >= 0) {
        m_watchdog.forget(m_fd);
    }
}

} // namespace optiloom

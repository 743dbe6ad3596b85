#include "ssh_session.h"

#include "connect.h"

#include <mutex>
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
    // The socket is connected here, with a deadline and cancellable; libssh then owns and closes it.
    m_fd = ConnectWithin(destination, std::chrono::seconds(request.connectTimeoutSeconds), request.cancelRequested);
    if (ssh_options_set(m_session.get(), SSH_OPTIONS_FD, &m_fd) != SSH_OK) {
        ::close(m_fd);
        m_fd = -1;
        throw PublishError(PublishFailure::Server, "Cannot hand the connection to the SSH session");
    }
    m_watchdog.watch(m_fd);
    m_watchdog.setStallClock(true);
    ConfigureSshSession(m_link);
    if (ssh_connect(m_session.get()) != SSH_OK) {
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

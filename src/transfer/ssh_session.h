// An SSH session of a publish, connected and logged in: the socket connected with a deadline and watched by the
// watchdog, then the session's options, the host key and the login of sftp_login. SFTP and git over SSH both run
// on one.
#pragma once

#include "sftp_login_internal.h"

#include <memory>
#include <string>

namespace optiloom {

// A channel of a session, closed and freed with it.
struct SshChannelDeleter {
    void operator()(ssh_channel channel) const {
        ssh_channel_close(channel);
        ssh_channel_free(channel);
    }
};
using SshChannel = std::unique_ptr<ssh_channel_struct, SshChannelDeleter>;

class SshSession {
public:
    // Connects to the request's destination (host, port, user), checks the host key and logs in. Throws
    // PublishError: what failed, in plain words.
    SshSession(const PublishRequest& request, TransferWatchdog& watchdog);
    ~SshSession();
    SshSession(const SshSession&) = delete;
    SshSession& operator=(const SshSession&) = delete;

    ssh_session get() const { return m_session.get(); }
    TransferWatchdog& watchdog() { return m_watchdog; }
    // The host key the request accepted was added to Optiloom's known-hosts file.
    bool hostKeyAdded() const { return m_hostKeyAdded; }
    // libssh's words for the last failure.
    std::string error() const { return ssh_get_error(m_session.get()); }

    // The server answered: the stall clock starts again, unless the watchdog already ended the transfer.
    void step() const { m_link.step(); }
    // A failed call was the watchdog's doing: throws PublishError saying why it ended the connection.
    void failIfFired() const { m_link.failIfFired(); }

private:
    struct SessionDeleter {
        void operator()(ssh_session session) const {
            ssh_disconnect(session);
            ssh_free(session);
        }
    };

    TransferWatchdog& m_watchdog;
    std::unique_ptr<ssh_session_struct, SessionDeleter> m_session;
    SshLink m_link;
    int m_fd = -1;
    bool m_hostKeyAdded = false;
};

} // namespace optiloom

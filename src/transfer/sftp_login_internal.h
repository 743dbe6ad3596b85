// Inside src/transfer only: the SSH session of an SFTP publish with what guards it, and logging in on it: the
// session's options, the server's host key checked against the known-hosts files (an accepted one added to
// Optiloom's), then the password, the key file or the ssh-agent.
#pragma once

#include "publisher.h"
#include "watchdog.h"

#include <libssh/libssh.h>

namespace optiloom {

// The session, the request it serves and the watchdog that ends its blocked calls.
struct SshLink {
    ssh_session session;
    const PublishRequest& request;
    TransferWatchdog& watchdog;

    // A failed call was the watchdog's doing: throws why it ended the connection (Cancelled, Stalled).
    void failIfFired() const;
    // The server answered: the stall clock starts again, unless the watchdog already ended the transfer or a
    // cancel was asked for (then throws).
    void step() const;
};

// The session's options as the request says (the user's ~/.ssh/config is not read), before ssh_connect. Throws
// PublishError(BadAddress).
void ConfigureSshSession(const SshLink& link);

// After ssh_connect: the host key checked (an unknown one accepted only when the request names its fingerprint),
// then the login. Returns whether the accepted key was added to Optiloom's known-hosts file. Throws PublishError,
// and FileError for a key file that cannot be read.
bool LogInToSsh(const SshLink& link);

} // namespace optiloom

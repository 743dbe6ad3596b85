// Publishing a page to the user's web host: SFTP (libssh) or FTP over explicit TLS (libcurl), the live page
// replaced by one rename of a fully uploaded temporary file.
#pragma once

#include "publish/destination.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom {

// How an SFTP login proves itself. FTP over TLS always logs in with the password.
enum class SshAuth { Password, KeyFile, Agent };

// What the login asks for when it was not given.
enum class SecretKind { Password, Passphrase };

struct PublishRequest {
    PublishDestination destination;
    // Checked with CheckRemoteName; relative to the destination's folder.
    std::string remoteName;

    SshAuth auth = SshAuth::Password;
    // The login password, or for SshAuth::KeyFile the key's passphrase (empty for a key without one).
    std::string password;
    std::filesystem::path identityFile;

    // SFTP host keys: the user's own file (~/.ssh/known_hosts) is read; Optiloom's file is read and receives the
    // key of a host the user accepted.
    std::filesystem::path userKnownHosts;
    std::filesystem::path ownKnownHosts;
    // "SHA256:..." of an unknown host's key the user confirmed; any other key of that host is still refused.
    std::string acceptHostKey;

    // FTP over TLS: a file of trusted authorities (PEM) used instead of the system's trust store.
    std::filesystem::path caCertFile;
    // "SHA256:AB:CD:..." of a certificate the user confirmed; it is then the only certificate accepted.
    std::string pinnedCertificate;

    // Asked at the moment the login needs a password (SshAuth::Password, FTP over TLS) or a key's passphrase that
    // the request does not hold: the secret, or nullopt when there is none. May throw PublishError(Cancelled).
    // The stall clock stops while it runs.
    std::function<std::optional<std::string>(SecretKind kind)> askSecret;
    // SFTP with SshAuth::Password: without a password, log in with a running ssh-agent instead.
    bool agentWithoutPassword = false;

    // Called after each piece is sent; not called when nothing is uploaded.
    std::function<void(std::uint64_t sent, std::uint64_t total)> progress;
    // Polled in every phase, also from another thread; true stops the transfer within a second, removes the
    // temporary file when the server still answers, and throws Cancelled.
    std::function<bool()> cancelRequested;
    // Told the name of each leftover temporary file removed before the upload.
    std::function<void(const std::string& name)> removedLeftover;

    // Looking up the host and connecting to it.
    long connectTimeoutSeconds = 15;
    // After connecting: this long without progress (no reply, no bytes acknowledged) ends with Stalled.
    long timeoutSeconds = 30;
    // Where the lock that keeps two publishes of one page apart lives; empty for PublishLockFolder().
    std::filesystem::path lockFolder;
};

// An upload's temporary file, which the protocol halves keep track of.
struct UploadPlan {
    // This upload's temporary name, relative to the destination's folder.
    std::string temporary;
    // The temporary name a killed earlier run recorded: removed before the upload. May be empty.
    std::string leftover;
    // Set while the temporary file may exist on the server (created, and neither renamed nor removed).
    bool temporaryMayRemain = false;
};

struct PublishResult {
    std::uint64_t bytes = 0;
    // False when the server lacked an atomic rename over an existing file: the old page was renamed aside,
    // the new one renamed in, and the old one removed.
    bool replacedInOneStep = true;
    // The host key the request accepted was added to Optiloom's known-hosts file.
    bool hostKeyAdded = false;
};

// Uploads page to destination/remoteName under this computer's lock for that page. Throws PublishError (what
// failed, in plain words) and leaves the live page as it was. A temporary file that could not be removed (the
// server stopped answering, the helper was killed) is recorded and removed by the next publish of the page.
PublishResult Publish(const PublishRequest& request, std::string_view page);

// Connects, logs in and lists the remote folder: its entry names (without "." and ".."). Throws PublishError.
std::vector<std::string> TestConnection(const PublishRequest& request);

// The protocol-specific halves.
PublishResult PublishSftp(const PublishRequest& request, std::string_view page, UploadPlan& plan);
std::vector<std::string> ListSftp(const PublishRequest& request);
PublishResult PublishFtpTls(const PublishRequest& request, std::string_view page, UploadPlan& plan);

// Leftover temporary files of the page named base in a folder listing: the recorded leftover name, and any
// other temporary name of the page older than an hour (modified before olderThan). mtime 0 means unknown.
struct RemoteEntry {
    std::string name;
    std::int64_t mtime = 0;
};
std::vector<std::string> LeftoversToRemove(const std::vector<RemoteEntry>& entries, std::string_view base,
                                           std::string_view recordedLeftover, std::int64_t olderThan);
std::vector<std::string> ListFtpTls(const PublishRequest& request);

// Fingerprints as the user compares them: SSH keys "SHA256:" + base64 (as ssh-keygen -l prints them), TLS
// certificates "SHA256:" + colon-separated hex (as browsers and openssl x509 -fingerprint print them).
// Two spellings of the same fingerprint compare equal: the "SHA256:" prefix and letter case of hex are ignored.
bool SameCertificateFingerprint(std::string_view a, std::string_view b);
bool SameHostKeyFingerprint(std::string_view a, std::string_view b);

} // namespace optiloom

// Publishing a page to the user's web host: SFTP (libssh) or FTP over explicit TLS (libcurl), the live page
// replaced by one rename of a fully uploaded temporary file.
#pragma once

#include "publish/destination.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom {

// How an SFTP login proves itself. FTP over TLS always logs in with the password.
enum class SshAuth { Password, KeyFile, Agent };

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

    // Called after each piece is sent; not called when nothing is uploaded.
    std::function<void(std::uint64_t sent, std::uint64_t total)> progress;
    // Polled between pieces; true stops the transfer, removes the temporary file and throws Cancelled.
    std::function<bool()> cancelRequested;

    // Connecting and every wait for the server.
    long timeoutSeconds = 30;
};

struct PublishResult {
    std::uint64_t bytes = 0;
    // False when the server lacked an atomic rename over an existing file: the old page was renamed aside,
    // the new one renamed in, and the old one removed.
    bool replacedInOneStep = true;
    // The host key the request accepted was added to Optiloom's known-hosts file.
    bool hostKeyAdded = false;
};

// Uploads page to destination/remoteName. Throws PublishError (what failed, in plain words) and leaves the
// live page as it was; no temporary file is left behind.
PublishResult Publish(const PublishRequest& request, std::string_view page);

// Connects, logs in and lists the remote folder: its entry names (without "." and ".."). Throws PublishError.
std::vector<std::string> TestConnection(const PublishRequest& request);

// The protocol-specific halves.
PublishResult PublishSftp(const PublishRequest& request, std::string_view page);
std::vector<std::string> ListSftp(const PublishRequest& request);
PublishResult PublishFtpTls(const PublishRequest& request, std::string_view page);
std::vector<std::string> ListFtpTls(const PublishRequest& request);

// Fingerprints as the user compares them: SSH keys "SHA256:" + base64 (as ssh-keygen -l prints them), TLS
// certificates "SHA256:" + colon-separated hex (as browsers and openssl x509 -fingerprint print them).
// Two spellings of the same fingerprint compare equal: the "SHA256:" prefix and letter case of hex are ignored.
bool SameCertificateFingerprint(std::string_view a, std::string_view b);
bool SameHostKeyFingerprint(std::string_view a, std::string_view b);

} // namespace optiloom

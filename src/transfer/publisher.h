// Publishing a page to the user's web host: SFTP (libssh) or FTP over explicit TLS (libcurl), the live page
// replaced by one rename of a fully uploaded temporary file; or S3-compatible object storage (libcurl), where
// each object is replaced whole by one request; or a git repository (libgit2), one commit a publish.
// src/transfer is linked only by the publishing helper optiloom-cli, never by the window, which runs the helper
// and reads its records (src/publish).
#pragma once

#include "publish/destination.h"
#include "s3_address.h"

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

// S3-compatible object storage: where it is, and how the objects are stored.
struct S3Options {
    // "https://host[:port]"; empty for Amazon S3 in the region.
    std::string endpoint;
    // Empty for $AWS_REGION, $AWS_DEFAULT_REGION, the profile's region, else us-east-1.
    std::string region;
    S3Addressing addressing = S3Addressing::Automatic;
    // A profile of ~/.aws/credentials to sign with; empty for the usual order (see s3_credentials.h).
    std::string profile;
    // Each object readable by anyone (the "public-read" ACL), for a bucket that is not public by its policy.
    bool publicRead = false;
};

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

    // FTP over TLS and S3: a file of trusted authorities (PEM) used instead of the system's trust store.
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
    // Git: where the cached bare clone of each repository lives; empty for DefaultGitCacheFolder().
    std::filesystem::path gitCacheFolder;

    // S3: the storage; the access key id is the destination's user (or comes from the credentials), its secret
    // the password (or comes from the credentials; askSecret is asked last, for the key id's kept secret).
    S3Options s3;
};

// One file of a set published together: the page, and the pictures and downloads that travel with it.
struct PublishFile {
    // The local file; when empty, content is sent instead.
    std::filesystem::path source;
    std::string content;
    // Checked with CheckRemoteName; relative to the destination's folder.
    std::string remoteName;
    std::string contentType;
    // Empty for S3CacheControl(contentType).
    std::string cacheControl;
};

// How long browsers and CDNs may keep an object: a minute for a page (a new publish shows soon), a week for a
// picture, a day for anything else.
std::string S3CacheControl(std::string_view contentType);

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
    // Git: the commit pushed (40 hexadecimal digits); empty when the branch already held exactly these files.
    std::string commit;
};

// Uploads page to destination/remoteName under this computer's lock for that page. Throws PublishError (what
// failed, in plain words) and leaves the live page as it was. A temporary file that could not be removed (the
// server stopped answering, the helper was killed) is recorded and removed by the next publish of the page.
PublishResult Publish(const PublishRequest& request, std::string_view page);

// Connects, logs in and lists the remote folder: its entry names (without "." and ".."). Throws PublishError.
// A git repository is connected to for pushing, with the credentials, and its branches are listed: a login that
// may read but not push fails here.
std::vector<std::string> TestConnection(const PublishRequest& request);

// Publishes a set of files to a git destination's branch as one commit whose message names the last file (the
// page, as for S3): each file added or replaced in the destination's folder, every other file of the branch kept.
// A branch that does not exist yet is made, in an empty repository too. Under this computer's lock for the
// repository; throws PublishError and leaves the branch as it was.
PublishResult PublishGit(const PublishRequest& request, const std::vector<PublishFile>& files);
std::vector<std::string> ListGitBranches(const PublishRequest& request);

// The protocol-specific halves.
PublishResult PublishSftp(const PublishRequest& request, std::string_view page, UploadPlan& plan);
std::vector<std::string> ListSftp(const PublishRequest& request);
PublishResult PublishFtpTls(const PublishRequest& request, std::string_view page, UploadPlan& plan);
// PublishGit of the one page request.remoteName, held in memory.
PublishResult PublishGitPage(const PublishRequest& request, std::string_view page);

// Uploads the set to S3-compatible object storage under this computer's lock for the last file (the page), each
// object with its content type and cache time, the last file last: a visitor who sees the new page finds every
// file it needs. A failure or a cancel leaves the page as it was (an object is replaced only by a complete upload;
// files uploaded before it stay). Throws PublishError.
PublishResult PublishS3(const PublishRequest& request, const std::vector<PublishFile>& files);
// Lists the prefix (its keys and subfolders, relative to it), then puts and deletes a small probe object (with
// the public-read ACL when asked), so a passing test means publishing works. Throws PublishError.
std::vector<std::string> ListS3(const PublishRequest& request);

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

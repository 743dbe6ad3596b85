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
    // Not sent again when the server holds a file of this name and size already (SFTP, FTP over TLS): a picture
    // of the files folder, whose name is made from its content. Never set for a page.
    bool unchangedWhenSameSize = false;
};

// The order a set goes up in, so the live page never references a missing file: every file that is not a page
// (in the order given), then the pages beside the page (the thank-you page), then the page named pageName. Files
// of the same remote name after the first are dropped.
std::vector<PublishFile> PublishingOrder(std::vector<PublishFile> files, std::string_view pageName);

// The bytes of a file of the set: its content, or its source file read whole. Throws FileError.
std::string PublishFileBytes(const PublishFile& file);

// How long browsers and CDNs may keep an object: a minute for a page (a new publish shows soon), a week for a
// picture, a day for anything else.
std::string S3CacheControl(std::string_view contentType);

// An upload's temporary files, which the protocol halves keep track of: one a file of the set, one at a time.
struct UploadPlan {
    // The token every temporary name of this publish carries (TemporaryRemoteName).
    std::string token;
    // The temporary name of the file being sent, relative to the destination's folder.
    std::string temporary;
    // The temporary name (or the old page renamed aside) a killed earlier run recorded: removed, or for a page
    // left aside with no page in its place put back, before the upload. May be empty.
    std::string leftover;
    // Set while the temporary file may exist on the server (created, and neither renamed nor removed).
    bool temporaryMayRemain = false;
    // Told each name that may be left on the server before it is made; an empty name when nothing is left.
    std::function<void(const std::string& name)> record;

    // The old file renamed aside (AsideRemoteName) while it is neither removed nor put back: what a run cut
    // between the two renames records, so the next one puts it back.
    std::string aside;

    // Names the temporary file of remoteName and records it.
    void begin(std::string_view remoteName);
    // Names and records the aside name of remoteName before the old file is renamed to it.
    const std::string& setAside(std::string_view remoteName);
    // The old file was put back or removed: the temporary name is recorded again.
    void putBack();
    // What a run ending now leaves the next to settle.
    const std::string& toRecord() const { return !aside.empty() ? aside : temporaryMayRemain ? temporary : leftover; }
};

// request.progress over the bytes of a whole set, as its files are sent one after the other.
struct SetProgress {
    const PublishRequest* request = nullptr;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    // The progress callback of the file being sent: request.progress counted on from done.
    std::function<void(std::uint64_t, std::uint64_t)> forFile() const;
    // A file of size bytes is done: sent (told by forFile's callback already), or found unchanged (tell).
    void add(std::uint64_t size, bool tell);
};

// The bytes of every file of the set.
std::uint64_t PublishSetSize(const std::vector<PublishFile>& files);

// Where the old file at remoteName stands while a server that cannot rename over a file gets the new one: beside
// it, named as its temporary files but ending ".optiloom-old". Recorded for the run after a cut.
std::string AsideRemoteName(std::string_view remoteName, std::string_view token);
// The file of files whose aside name recorded is; nullopt when it is not such a name of any.
std::optional<std::string> AsideOwner(const std::vector<PublishFile>& files, std::string_view recorded);
// The temporary name of the upload that was to replace the file set aside under aside (the same token).
std::string UploadOfAside(std::string_view aside);

// The connection ended between the two renames and the old file could not be put back: says exactly what is
// live (nothing at target), where the old and the new file are, and that the next publish puts the old one back.
[[noreturn]] void ThrowCutBetweenRenames(const std::string& target, const std::string& aside,
                                         const std::string& uploaded, const std::string& reason);

struct PublishResult {
    std::uint64_t bytes = 0;
    // The files of the set sent, and those the server held unchanged (not sent).
    std::uint32_t filesSent = 0;
    std::uint32_t filesUnchanged = 0;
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

// Publishes a set whose page is request.remoteName (one of files) in PublishingOrder, under this computer's lock
// for the page, to any target. SFTP and FTP over TLS replace each file as the page is replaced (a temporary name,
// then one rename), make the missing folders of the set's files, and skip a file marked unchangedWhenSameSize
// the server holds with its size. request.progress counts over the bytes of the whole set. A failure or a cancel
// stops the set there and leaves the live page as it was: the files sent before it are new ones the old page does
// not name. PublishResult::bytes counts the bytes sent.
PublishResult PublishSet(const PublishRequest& request, const std::vector<PublishFile>& files);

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

// The protocol-specific halves: files in PublishingOrder, the page last.
PublishResult PublishSftp(const PublishRequest& request, const std::vector<PublishFile>& files, UploadPlan& plan);
std::vector<std::string> ListSftp(const PublishRequest& request);
PublishResult PublishFtpTls(const PublishRequest& request, const std::vector<PublishFile>& files, UploadPlan& plan);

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

// Where a page is published: the destination address, the remote file name, and the errors of publishing.
// src/publish is what the window links (no network library); the transfers are in src/transfer, which only the
// publishing helper optiloom-cli links.
#pragma once

#include "utils/errors.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom {

enum class PublishProtocol { Sftp, FtpTls, S3, GitHttps, GitSsh, GitFile };

// sftp://user@host[:port]/folder/ or ftps://user@host[:port]/folder/ (FTP with explicit TLS, "AUTH TLS" on the
// control port). The folder is relative to the folder the server starts the login in; "//" after the host
// makes it absolute (sftp://me@host//var/www/). It never holds "..".
// s3://[KEYID@]BUCKET/PREFIX/ (S3-compatible object storage): host is the bucket, user the access key id (empty
// when the credentials name it), folder the prefix of the objects' keys, port 0; the storage's endpoint and
// region are settings of their own.
// A git repository follows git's own convention instead: git+https://user@host[:port]/owner/site.git,
// git+ssh://user@host[:port]/absolute/path.git, git+file:///absolute/path (a repository on this computer or a
// mounted share). Its branch and the folder in the branch are given beside the address (SetBranchAndFolder).
struct PublishDestination {
    PublishProtocol protocol = PublishProtocol::Sftp;
    std::string user;
    std::string host;
    std::uint16_t port = 22;
    // Empty for the login folder (the bucket's top for S3); otherwise ends with "/"; starts with "/" when absolute.
    // For a git repository: the folder inside the branch, never absolute.
    std::string folder;
    // Git only: the repository's path on the host (starting with "/"), and the branch the page goes to.
    std::string repository;
    std::string branch;

    bool operator==(const PublishDestination&) const = default;
};

inline constexpr std::uint16_t kDefaultSftpPort = 22;
inline constexpr std::uint16_t kDefaultFtpPort = 21;
inline constexpr std::uint16_t kDefaultHttpsPort = 443;

// Whether the destination is a git repository (git+https, git+ssh, git+file).
bool IsGitDestination(const PublishDestination& destination);

// Why publishing failed, for callers that act on the kind (ask to trust a host key, offer the settings).
enum class PublishFailure {
    BadAddress,           // the destination or the remote name is refused before connecting
    HostNotFound,         // the host name does not resolve
    ConnectionRefused,    // nothing listens on the port, or the connection fails or times out
    UnknownHostKey,       // an SFTP server whose key is in no known-hosts file: fingerprint() asks for trust
    HostKeyChanged,       // an SFTP server whose key differs from the known one: refused, never asked
    UntrustedCertificate, // a TLS certificate the trust store does not vouch for: fingerprint() for pinning
    LoginRefused,         // wrong user name, password or key
    FolderMissing,        // the remote folder (or a folder of the name) does not exist
    Server,               // the server refused an operation; the message carries its own words
    Cancelled,            // the user stopped the transfer
    NoPassword,           // a password is needed and none was given or stored
    Stalled,              // the server stopped answering mid-way (no reply, no bytes acknowledged)
    Busy,                 // this computer is already publishing to the same place
    DiskFull,             // the server has no room left for the page
    Local,                // something on this computer failed (a key file unreadable, a file not written); last
};

// What a cancelled publish says, wherever it is cancelled.
inline constexpr std::string_view kPublishCancelledText =
    "Publishing was cancelled; the page on the server is unchanged";

class PublishError : public Error {
public:
    PublishError(PublishFailure failure, const std::string& message, std::string fingerprint = {})
        : Error(message), m_failure(failure), m_fingerprint(std::move(fingerprint)) {}
    PublishFailure failure() const noexcept { return m_failure; }
    // UnknownHostKey and UntrustedCertificate: the SHA256 fingerprint to show and, once confirmed, to trust.
    const std::string& fingerprint() const noexcept { return m_fingerprint; }
    const char* kind() const noexcept override { return "Publishing error"; }

private:
    PublishFailure m_failure;
    std::string m_fingerprint;
};

// Parses a destination address; throws PublishError(BadAddress) saying what is wrong, and for plain ftp://
// why it is refused and what to use instead. An S3 bucket name is 3 to 63 letters, digits, ".", "-" or "_".
PublishDestination ParseDestination(std::string_view address);

// The address as ParseDestination reads it back; the port is written only when it is not the default. A git
// repository's address names the repository only, not the branch or the folder in it.
std::string DestinationAddress(const PublishDestination& destination);

// Sets a git destination's branch and the folder in it ("docs", "docs/" or empty for the top of the branch).
// Throws PublishError(BadAddress) for a name git refuses as a branch, and for a folder holding "..", "." or an
// empty part.
void SetBranchAndFolder(PublishDestination& destination, std::string_view branch, std::string_view folder);

// Where the page remoteName goes, as messages name it: for a git repository "docs/index.htm on the branch gh-pages
// of " and the repository's address; for the others the address with the name appended.
std::string PageLocation(const PublishDestination& destination, std::string_view remoteName);

// "host" or "host:port" as the messages name the server; for S3 "bucket NAME"; for git+file the repository.
std::string ServerName(const PublishDestination& destination);

// The remote name of the page: a plain name or a relative path inside the remote folder ("offer/index.htm").
// Refuses "..", ".", absolute paths, empty components, backslashes and control characters; returns the name.
std::string CheckRemoteName(std::string_view name);

// The longest file name (without folders) web hosts' file systems take, in bytes.
inline constexpr size_t kMaxRemoteNameBytes = 255;

// The temporary name one upload goes to before the one rename over the target, beside it:
// ".<name>.<token>.optiloom-tmp", the token different for every upload so two uploads never share a file; a long
// name is cut so that the whole stays within kMaxRemoteNameBytes for a token of 12 characters.
std::string TemporaryRemoteName(std::string_view remoteName, std::string_view token);

// A fresh random token for TemporaryRemoteName: 12 lower-case hexadecimal digits.
std::string NewTemporaryToken();

// Whether entry (a name in the page's folder) is a temporary file of an upload of the page named base, or the
// fixed temporary name earlier versions used (".<base>.optiloom-tmp").
bool IsTemporaryNameOf(std::string_view entry, std::string_view base);

// A host name (letters, digits, "-", "_", ".") or a bracketed IPv6 address, as an address may hold it.
bool IsHostName(std::string_view host);

// "host:port" split at the last ":" outside an IPv6 address's brackets. port is 0 when none is written;
// portValid is false when the text after the ":" (portText) is no number from 1 to 65535.
struct HostPort {
    std::string_view host;
    std::string_view portText;
    std::uint16_t port = 0;
    bool portValid = true;
};
HostPort SplitHostPort(std::string_view text);

// True when text holds a control character (below 0x20, or DEL).
bool HasControlCharacter(std::string_view text);

// The text in double quotes, as messages name files, hosts and users.
inline std::string InQuotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// A path cut at each "/": "a//b/" gives "a", "", "b", "".
std::vector<std::string_view> SplitPath(std::string_view path);

// The folder part of a checked remote name ("offer/" for "offer/index.htm", empty for "index.htm").
std::string RemoteFolderOf(std::string_view remoteName);
// The last component of a checked remote name.
std::string RemoteBaseName(std::string_view remoteName);

} // namespace optiloom

// The window's publishing destination, kept in "publish.ini" beside settings.dat (never inside it). It holds no
// password: that lives in the desktop's keyring.
#pragma once

#include "destination.h"

#include <filesystem>
#include <string>

namespace optiloom {

inline constexpr std::string_view kPublishSettingsFileName = "publish.ini";
// Optiloom's known-hosts file for the window, beside publish.ini.
inline constexpr std::string_view kPublishKnownHostsFileName = "known_hosts";
inline constexpr std::string_view kNoWebHostText = "No web host set up yet";

enum class PublishLogin { Password, KeyFile, Agent };

// SFTP and FTP over TLS: host, port, user, folder and the login. S3-compatible object storage: host is the bucket,
// folder the prefix, user the access key id (empty when a profile or the AWS variables name it), with the storage's
// options. A git repository: remote is its address (its protocol is the address's), branch the branch the host
// serves, folder the folder in the branch.
struct PublishSettings {
    PublishProtocol protocol = PublishProtocol::Sftp;
    std::string host;
    std::uint16_t port = kDefaultSftpPort;
    std::string user;
    // Inside the login folder ("public_html/offer"), or absolute ("/var/www"); the prefix of an S3 bucket; the
    // folder in a git branch.
    std::string folder;
    // The page's public address, opened after publishing; may be empty.
    std::string publicAddress;
    PublishLogin login = PublishLogin::Password;
    std::string keyFile;
    // FTP over TLS: the certificate fingerprint the user trusted for a self-signed server.
    std::string pinnedCertificate;
    // S3: "https://host[:port]" (empty for Amazon S3), the region (empty for the usual default), the bucket named
    // in the path, a profile of ~/.aws/credentials, and each file readable by anyone.
    std::string endpoint;
    std::string region;
    bool pathStyle = false;
    std::string profile;
    bool publicRead = false;
    // Git: the repository's address (git+https://..., git+ssh://..., git+file://...) and the branch (empty for
    // the host's Pages branch).
    std::string remote;
    std::string branch;

    bool operator==(const PublishSettings&) const = default;
    bool configured() const;
};

// Whether the settings name a git repository (the protocol of their remote).
bool IsGitSettings(const PublishSettings& settings);
// The protocol of a git repository's address: git+ssh, git+file, else git+https (also while none is typed).
PublishProtocol GitProtocolOf(std::string_view remote);

// The destination the settings describe; PublishError(BadAddress) saying what is wrong with them.
PublishDestination DestinationOf(const PublishSettings& settings);

// The line under the buttons: where the page named remoteName goes. Its public address when one is set, else
// its path on the server ("public_html/offer/index.htm on example.com"); "No web host set up yet" without
// settings that can be used.
std::string DestinationLine(const PublishSettings& settings, const std::string& remoteName);

// What is wrong with the settings, field by field in the window's words; every text empty when they can be used.
struct PublishSettingsProblems {
    // The server's host, or the bucket for S3.
    std::string host;
    std::string user;
    std::string folder;
    std::string keyFile;
    std::string endpoint;
    std::string region;
    std::string remote;
    std::string branch;
    bool any() const {
        return !host.empty() || !user.empty() || !folder.empty() || !keyFile.empty() || !endpoint.empty() ||
               !region.empty() || !remote.empty() || !branch.empty();
    }
};
PublishSettingsProblems CheckPublishSettings(const PublishSettings& settings);

// The public address of the page published under remoteName at destination: the address given as typed when it
// names a page (it does not end in "/"), otherwise with remoteName appended; without one, the Pages address of a
// repository on GitHub, GitLab or Codeberg (GitPagesAddress). Empty when neither says.
std::string PublicPageAddress(std::string_view given, const PublishDestination& destination,
                              const std::string& remoteName);
// The same for the settings' public address and destination.
std::string PublicPageAddress(const PublishSettings& settings, const std::string& remoteName);

// Reads publish.ini; a missing file gives the defaults (not configured). Throws FileError when unreadable.
PublishSettings LoadPublishSettings(const std::filesystem::path& file);

// Writes publish.ini atomically.
void SavePublishSettings(const std::filesystem::path& file, const PublishSettings& settings);

} // namespace optiloom

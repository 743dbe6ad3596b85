/*
 * Turns the window's publishing settings into a checked destination and stores them in
 * publish.ini. CheckPublishSettings gives one message per field for the window. DestinationOf
 * builds a PublishDestination and runs it through ParseDestination, so the settings meet the same
 * checks as a typed address. DestinationLine and PublicPageAddress build on both to say where a
 * page will appear. Load and Save map each field to one key of the [Publish] section; the three
 * git protocols share one stored word, told apart on load by the remote's prefix.
 */
#include "publish_settings.h"

#include "git_pages.h"
#include "s3_endpoint.h"
#include "utils/conversions.h"
#include "utils/file_io.h"
#include "utils/ini_file.h"

#include <algorithm>
#include <charconv>

namespace optiloom {

namespace {

constexpr std::string_view kSection = "Publish";

// All three git protocols are saved as "git", and LoadPublishSettings recovers which one from the
// remote.
std::string protocolText(PublishProtocol protocol) {
    switch (protocol) {
    case PublishProtocol::FtpTls:
        return "ftps";
    case PublishProtocol::S3:
        return "s3";
    case PublishProtocol::GitHttps:
    case PublishProtocol::GitSsh:
    case PublishProtocol::GitFile:
        return "git";
    case PublishProtocol::Sftp:
        break;
    }
    return "sftp";
}

// The folder's problem in the window's words; empty when it can be used.
std::string folderProblem(std::string_view folder) {
    if (HasControlCharacter(folder)) {
        return "The folder cannot hold line breaks or tabs.";
    }
    // Leading and trailing slashes are stripped first, so "/public_html/offer/" is checked as
    // "public_html/offer". Only an empty part between two slashes counts as "//".
    while (folder.starts_with('/')) {
        folder.remove_prefix(1);
    }
    while (folder.ends_with('/')) {
        folder.remove_suffix(1);
    }
    // Walks the parts between slashes. For "a/b" the parts are "a" (start 0, slash 1), then "b"
    // (start 2, slash clamped to 3), and start 4 ends the loop. A folder made only of slashes is
    // empty here and passes.
    for (size_t start = 0; !folder.empty() && start <= folder.size();) {
        const size_t slash = std::min(folder.find('/', start), folder.size());
        const std::string_view part = folder.substr(start, slash - start);
        if (part.empty()) {
            return "The folder has \"//\" inside it; write each folder name once.";
        }
        if (part == "." || part == "..") {
            return "The folder cannot hold \".\" or \"..\"; type the folder itself.";
        }
        start = slash + 1;
    }
    return {};
}

// What a git check says, without the address the window does not show.
std::string gitProblem(const PublishSettings& settings, bool branch) {
    try {
        PublishDestination destination = ParseDestination(settings.remote);
        if (!IsGitDestination(destination)) {
            return "Type the repository's address, such as git+https://me@github.com/me/site.git.";
        }
        // The branch is checked with an empty folder, and "gh-pages" stands in for an empty
        // branch.
        if (branch) {
            SetBranchAndFolder(destination, settings.branch.empty() ? "gh-pages" : settings.branch, {});
        }
        return {};
    } catch (const PublishError& error) {
        return error.what();
    }
}

std::string loginText(PublishLogin login) {
    switch (login) {
    case PublishLogin::KeyFile:
        return "keyfile";
    case PublishLogin::Agent:
        return "agent";
    case PublishLogin::Password:
        break;
    }
    return "password";
}

// Line breaks would start another entry of the file.
std::string oneLine(std::string text) {
    for (char& c : text) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return text;
}

} // namespace

// A git destination needs only its address. S3 needs only its bucket, because the access key may
// come from a profile or the AWS variables. SFTP and FTP over TLS need both host and user.
bool PublishSettings::configured() const {
    if (IsGitSettings(*this)) {
        return !remote.empty();
    }
    if (protocol == PublishProtocol::S3) {
        return !host.empty();
    }
    return !host.empty() && !user.empty();
}

PublishProtocol GitProtocolOf(std::string_view remote) {
    // Prefixes are matched ignoring ASCII case; anything else, an empty remote included, counts as
    // git+https.
    for (const auto& [prefix, protocol] :
         {std::pair{"git+ssh://", PublishProtocol::GitSsh}, std::pair{"git+file://", PublishProtocol::GitFile}}) {
        if (StartsWithIgnoreAsciiCase(remote, prefix)) {
            return protocol;
        }
    }
    return PublishProtocol::GitHttps;
}

bool IsGitSettings(const PublishSettings& settings) {
    return settings.protocol == PublishProtocol::GitHttps || settings.protocol == PublishProtocol::GitSsh ||
           settings.protocol == PublishProtocol::GitFile;
}

PublishDestination DestinationOf(const PublishSettings& settings) {
    if (IsGitSettings(settings)) {
        PublishDestination destination = ParseDestination(settings.remote);
        if (!IsGitDestination(destination)) {
            throw PublishError(PublishFailure::BadAddress,
                               "The repository's address starts with git+https://, git+ssh:// or git+file://");
        }
        // An empty branch takes the host's Pages branch from DefaultPagesBranch.
        SetBranchAndFolder(destination,
                           settings.branch.empty() ? DefaultPagesBranch(destination.host) : settings.branch,
                           settings.folder);
        return destination;
    }
    PublishDestination destination;
    destination.protocol = settings.protocol;
    destination.user = settings.user;
    destination.host = settings.host;
    // S3 addresses carry no port here, whatever publish.ini held.
    destination.port = settings.protocol == PublishProtocol::S3 ? 0 : settings.port;
    destination.folder = settings.folder;
    // "public_html/offer" becomes "public_html/offer/", so it joins the address as a folder.
    if (!destination.folder.empty() && !destination.folder.ends_with('/')) {
        destination.folder += '/';
    }
    // Read back from its address, so the settings pass the same checks as a typed address.
    return ParseDestination(DestinationAddress(destination));
}

std::string DestinationLine(const PublishSettings& settings, const std::string& remoteName) {
    // Settings that any check rejects show the placeholder text instead of a half-built location.
    if (!settings.configured() || CheckPublishSettings(settings).any()) {
        return std::string(kNoWebHostText);
    }
    try {
        const PublishDestination destination = DestinationOf(settings);
        // Order of preference: the public address (typed, or a git host's Pages address), then a
        // git page's location, then the folder and file on the server, such as
        // "public_html/offer/index.htm on example.com".
        if (const std::string address = PublicPageAddress(settings, remoteName); !address.empty()) {
            return address;
        }
        if (IsGitDestination(destination)) {
            return PageLocation(destination, remoteName);
        }
        return destination.folder + remoteName + " on " + ServerName(destination);
    } catch (const PublishError&) {
        return std::string(kNoWebHostText);
    }
}

PublishSettingsProblems CheckPublishSettings(const PublishSettings& settings) {
    PublishSettingsProblems problems;
    // Git: the branch is checked only once the address parses, and the folder lies inside the
    // branch, so it may not start with "/". A key file is demanded only for git+ssh with a
    // key-file login.
    if (IsGitSettings(settings)) {
        if (settings.remote.empty()) {
            problems.remote = "Type the repository's address, such as git+https://me@github.com/me/site.git.";
        } else {
            problems.remote = gitProblem(settings, false);
        }
        if (problems.remote.empty()) {
            problems.branch = gitProblem(settings, true);
        }
        problems.folder = folderProblem(settings.folder);
        if (problems.folder.empty() && settings.folder.starts_with('/')) {
            problems.folder = "The folder is inside the branch: leave out the leading \"/\".";
        }
        if (settings.protocol == PublishProtocol::GitSsh && settings.login == PublishLogin::KeyFile &&
            settings.keyFile.empty()) {
            problems.keyFile = "Choose your key file, or another way to log in.";
        }
        return problems;
    }
    if (settings.protocol == PublishProtocol::S3) {
        if (settings.host.empty()) {
            problems.host = "Type the bucket's name, such as my-offer-pages.";
        } else {
            try {
                if (ParseDestination("s3://" + settings.host + "/").host != settings.host) {
                    throw PublishError(PublishFailure::BadAddress, "not one bucket");
                }
            } catch (const PublishError&) {
                problems.host = "A bucket's name is 3 to 63 letters, digits, \".\", \"-\" or \"_\".";
            }
        }
        if (HasControlCharacter(settings.user)) {
            problems.user = "The access key ID cannot hold line breaks or tabs.";
        }
        problems.folder = folderProblem(settings.folder);
        if (problems.folder.empty() && settings.folder.starts_with('/')) {
            problems.folder = "The prefix is inside the bucket: leave out the leading \"/\".";
        }
        if (!settings.region.empty() && !IsS3RegionName(settings.region)) {
            problems.region = "A region is a name such as eu-west-1.";
        }
        if (!settings.endpoint.empty()) {
            try {
                // Only the endpoint's form is checked here; ParseS3Endpoint uses the region only
                // when the endpoint is empty, so the default region is enough.
                ParseS3Endpoint(settings.endpoint, kDefaultS3Region);
            } catch (const PublishError& error) {
                problems.endpoint = error.what();
            }
        }
        return problems;
    }
    // SFTP and FTP over TLS: unlike git and S3, a folder starting with "/" is accepted here, and a
    // key file is demanded only for SFTP.
    if (settings.host.empty()) {
        problems.host = "Type the name of your web host's server, such as example.com.";
    } else if (!IsHostName(settings.host)) {
        problems.host = "A host name holds only letters, digits, \"-\", \"_\" and \".\" (no spaces), or an "
                        "IPv6 address in brackets.";
    }
    if (settings.user.empty()) {
        problems.user = "Type the user name you log in with.";
    } else if (HasControlCharacter(settings.user)) {
        problems.user = "The user name cannot hold line breaks or tabs.";
    }
    problems.folder = folderProblem(settings.folder);
    if (settings.protocol == PublishProtocol::Sftp && settings.login == PublishLogin::KeyFile &&
        settings.keyFile.empty()) {
        problems.keyFile = "Choose your key file, or another way to log in.";
    }
    return problems;
}

std::string PublicPageAddress(std::string_view given, const PublishDestination& destination,
                              const std::string& remoteName) {
    if (given.empty()) {
        // Without a given address, only a git destination can suggest one; any other destination
        // gives an empty string.
        return IsGitDestination(destination) ? GitPagesAddress(destination, remoteName) : std::string();
    }
    if (given.ends_with('/')) {
        return std::string(given) + remoteName;
    }
    return std::string(given);
}

std::string PublicPageAddress(const PublishSettings& settings, const std::string& remoteName) {
    PublishDestination destination;
    try {
        destination = DestinationOf(settings);
    } catch (const PublishError&) {
        // Settings that cannot be used have only the address typed into them.
    }
    return PublicPageAddress(settings.publicAddress, destination, remoteName);
}

PublishSettings LoadPublishSettings(const std::filesystem::path& file) {
    PublishSettings settings;
    // A missing file yields the defaults; only a file that exists goes to IniFile.
    if (!std::filesystem::exists(file)) {
        return settings;
    }
    const IniFile ini = IniFile::read(file);
    const auto value = [&ini](std::string_view key) { return ini.readString(kSection, key); };
    const std::string protocol = value("Protocol");
    // Remote is read before the protocol because "git" is resolved through
    // GitProtocolOf(settings.remote).
    settings.remote = value("Remote");
    // Protocol and Login words are matched ignoring ASCII case; an unknown or missing word falls
    // back to SFTP and to a password login.
    settings.protocol = EqualsIgnoreAsciiCase(protocol, "ftps")  ? PublishProtocol::FtpTls
                        : EqualsIgnoreAsciiCase(protocol, "s3")  ? PublishProtocol::S3
                        : EqualsIgnoreAsciiCase(protocol, "git") ? GitProtocolOf(settings.remote)
                                                                 : PublishProtocol::Sftp;
    // The protocol's default port stays unless Port is a whole decimal number from 1 to 65535:
    // "2222" is used, while "", "0", "70000" or "22x" keep the default.
    settings.port = settings.protocol == PublishProtocol::FtpTls ? kDefaultFtpPort : kDefaultSftpPort;
    const std::string port = value("Port");
    unsigned number = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    if (error == std::errc() && end == port.data() + port.size() && number > 0 && number <= 65535) {
        settings.port = static_cast<std::uint16_t>(number);
    }
    settings.host = value("Host");
    settings.user = value("User");
    settings.folder = value("Folder");
    settings.publicAddress = value("PublicAddress");
    const std::string login = value("Login");
    settings.login = EqualsIgnoreAsciiCase(login, "keyfile") ? PublishLogin::KeyFile
                     : EqualsIgnoreAsciiCase(login, "agent") ? PublishLogin::Agent
                                                             : PublishLogin::Password;
    settings.keyFile = value("KeyFile");
    settings.pinnedCertificate = value("PinnedCertificate");
    settings.endpoint = value("Endpoint");
    settings.region = value("Region");
    // A flag is on only for exactly "1"; any other value is off.
    settings.pathStyle = value("PathStyle") == "1";
    settings.profile = value("Profile");
    settings.publicRead = value("PublicRead") == "1";
    settings.branch = value("Branch");
    return settings;
}

void SavePublishSettings(const std::filesystem::path& file, const PublishSettings& settings) {
    // Lines end in "\r\n", and every key is written even when its value is empty.
    std::string text = "[" + std::string(kSection) + "]\r\n";
    const auto add = [&text](std::string_view key, const std::string& value) {
        // oneLine keeps a value from breaking into a second line that a reader would take as
        // another key.
        text += std::string(key) + "=" + oneLine(value) + "\r\n";
    };
    add("Protocol", protocolText(settings.protocol));
    add("Host", settings.host);
    add("Port", std::to_string(settings.port));
    add("User", settings.user);
    add("Folder", settings.folder);
    add("PublicAddress", settings.publicAddress);
    add("Login", loginText(settings.login));
    add("KeyFile", settings.keyFile);
    add("PinnedCertificate", settings.pinnedCertificate);
    add("Endpoint", settings.endpoint);
    add("Region", settings.region);
    add("PathStyle", settings.pathStyle ? "1" : "0");
    add("Profile", settings.profile);
    add("PublicRead", settings.publicRead ? "1" : "0");
    add("Remote", settings.remote);
    add("Branch", settings.branch);
    WriteFileAtomic(file, text);
}

} // namespace optiloom

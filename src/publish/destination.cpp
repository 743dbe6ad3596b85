#include "destination.h"

#include "utils/conversions.h"
#include "utils/percent_coding.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <random>
#include <vector>

namespace optiloom {

namespace {

constexpr std::string_view kSftpScheme = "sftp://";
constexpr std::string_view kFtpsScheme = "ftps://";
constexpr std::string_view kS3Scheme = "s3://";
constexpr std::string_view kGitExample =
    "git+https://user@github.com/owner/site.git or git+ssh://git@host/srv/site.git";

// The git schemes, each with its default port (none for a repository on this computer).
struct GitScheme {
    std::string_view prefix;
    PublishProtocol protocol;
    std::uint16_t defaultPort;
};
// Searched in order, by prefix in ParseDestination and by protocol in gitSchemeOf. git+file has
// port 0 because it names no host.
constexpr GitScheme kGitSchemes[] = {
    {"git+https://", PublishProtocol::GitHttps, kDefaultHttpsPort},
    {"git+ssh://", PublishProtocol::GitSsh, kDefaultSftpPort},
    {"git+file://", PublishProtocol::GitFile, 0},
};

// Null for every protocol outside kGitSchemes; IsGitDestination relies on this to tell git
// destinations apart.
const GitScheme* gitSchemeOf(PublishProtocol protocol) {
    for (const GitScheme& scheme : kGitSchemes) {
        if (scheme.protocol == protocol) {
            return &scheme;
        }
    }
    return nullptr;
}
// The ending of every temporary name; IsTemporaryNameOf looks for it to recognise them.
constexpr std::string_view kTemporarySuffix = ".optiloom-tmp";
constexpr std::string_view kExample = "sftp://user@host/folder/, ftps://user@host/folder/ or s3://bucket/folder/";

// Every refusal of an address goes through here, so each message starts with the address exactly
// as given.
[[noreturn]] void refuse(std::string_view address, const std::string& why) {
    throw PublishError(PublishFailure::BadAddress,
                       "The address \"" + std::string(address) + "\" cannot be published to: " + why);
}

// %XX sequences decoded; a "%" without two hex digits is refused.
std::string percentDecode(std::string_view address, std::string_view text) {
    std::optional<std::string> decoded = PercentDecode(text);
    if (!decoded) {
        refuse(address, "a \"%\" must be followed by two hexadecimal digits");
    }
    return std::move(*decoded);
}

// Percent-encodes "@", ":", "/", "%", spaces, control bytes and bytes from 0x7F up. This way no
// written user can split the authority or be misread as an escape; a ":" comes out as %3A, which
// parsing accepts.
std::string percentEncodeUser(std::string_view user) {
    return PercentEncode(user, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return c != '@' && c != ':' && c != '/' && c != '%' && byte > 0x20 && byte < 0x7F;
    });
}

// A relative folder as "a/b/" (empty stays empty); why it is refused otherwise, through refuseWith.
template <typename Refuse> std::string normalizedFolder(std::string_view folder, const Refuse& refuseWith) {
    // ParseDestination passes the already decoded folder, so an escaped control character is
    // caught here too.
    if (HasControlCharacter(folder)) {
        refuseWith("the folder holds a control character");
    }
    std::string normalized;
    if (folder.empty()) {
        return normalized;
    }
    // A single trailing slash leaves SplitPath's last part empty. That part is dropped, so "a/b/"
    // and "a/b" both give "a/b/", while "a//b" is still refused in the loop.
    std::vector<std::string_view> parts = SplitPath(folder);
    if (parts.back().empty()) {
        parts.pop_back();
    }
    for (const std::string_view part : parts) {
        if (part.empty()) {
            refuseWith("the folder holds an empty part (\"//\" inside it)");
        }
        if (part == "." || part == "..") {
            refuseWith("the folder may not hold \".\" or \"..\"; write the folder itself");
        }
        // Each kept part is followed by "/", so a non-empty result always ends in one.
        normalized += std::string(part) + "/";
    }
    return normalized;
}

void checkHost(std::string_view address, std::string_view host) {
    if (host.empty()) {
        refuse(address, "it names no host (" + std::string(kExample) + ")");
    }
    // IsHostName decides validity; the bracket only changes the wording of the refusal.
    if (!IsHostName(host)) {
        refuse(address, host.front() == '['
                            ? std::string("the bracketed IPv6 host is not an address")
                            : "the host name \"" + std::string(host) + "\" holds a character host names cannot hold");
    }
}

// S3's rule for bucket names, widened to the letter case and "_" that older buckets and other services allow.
void checkBucket(std::string_view address, std::string_view bucket) {
    if (bucket.empty()) {
        refuse(address, "it names no bucket (s3://bucket/folder/)");
    }
    const auto letterOrDigit = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    // 3 to 63 characters, with the first and last a letter or digit. "my_Bucket.1" passes; "ab"
    // and "-ab" do not.
    bool allowed =
        bucket.size() >= 3 && bucket.size() <= 63 && letterOrDigit(bucket.front()) && letterOrDigit(bucket.back());
    // Once any character fails, allowed stays false for the rest of the loop.
    for (const char c : bucket) {
        allowed = allowed && (letterOrDigit(c) || c == '.' || c == '-' || c == '_');
    }
    if (!allowed) {
        refuse(address, "the bucket name \"" + std::string(bucket) +
                            "\" is not one: 3 to 63 letters, digits, \".\", \"-\" or \"_\", starting and ending "
                            "with a letter or a digit");
    }
}

// "[user@]host[:port]" into the destination; an S3 address's host is its bucket.
void parseAuthority(std::string_view address, std::string_view authority, PublishDestination& destination) {
    const bool s3 = destination.protocol == PublishProtocol::S3;
    // The last "@" separates user from host, so "a@b@host" gives the user "a@b" and the host
    // "host".
    const size_t at = authority.rfind('@');
    // An S3 address names the access key id only when the credentials do not.
    if (at == std::string_view::npos && !s3) {
        refuse(address, "it names no user: write the login name before the host (" + std::string(kExample) + ")");
    }
    if (at != std::string_view::npos) {
        const std::string_view userInfo = authority.substr(0, at);
        // Any ":" in the raw user part is taken as a password or secret and refused. An encoded
        // %3A is decoded only afterwards, so it passes.
        if (userInfo.find(':') != std::string_view::npos) {
            refuse(address, s3 ? "a secret never goes into an address, where it would be shown and stored in plain "
                                 "text; write a \":\" in the access key id as %3A, and give the secret when asked"
                               : "a password never goes into an address, where it would be shown and stored in plain "
                                 "text; leave it out and give it when asked (it is kept in the desktop's keyring)");
        }
        destination.user = percentDecode(address, userInfo);
        if (destination.user.empty()) {
            refuse(address, s3 ? "the access key id before \"@\" is empty" : "the user name before \"@\" is empty");
        }
        if (HasControlCharacter(destination.user)) {
            refuse(address, "the user name holds a control character");
        }
    }

    // Without "@", which only S3 allows, the whole authority is the host or the bucket.
    std::string_view hostPort = at == std::string_view::npos ? authority : authority.substr(at + 1);
    if (s3) {
        if (hostPort.find(':') != std::string_view::npos) {
            refuse(address, "an S3 address holds no port; the storage's endpoint does (https://host:port)");
        }
        checkBucket(address, hostPort);
        // The bucket is stored as the host; the port stays at the 0 set by ParseDestination.
        destination.host = std::string(hostPort);
    }
    if (!s3) {
        const HostPort split = SplitHostPort(hostPort);
        // SplitHostPort reports portValid when no port is written at all, so only a port that is
        // written but bad is refused here.
        if (!split.portValid) {
            refuse(address, "the port \"" + std::string(split.portText) + "\" is not a number from 1 to 65535");
        }
        // A port of 0 means none was written, and the scheme's default set by ParseDestination
        // stays.
        if (split.port != 0) {
            destination.port = split.port;
        }
        checkHost(address, split.host);
        destination.host = std::string(split.host);
    }
}

// The repository's path of a git address: absolute, without empty parts, "." or "..".
std::string repositoryPath(std::string_view address, std::string_view path) {
    const std::string decoded = percentDecode(address, path);
    const auto refuseRepository = [address](const std::string& why) {
        refuse(address, why + " (" + std::string(kGitExample) + ")");
    };
    // A non-empty path always starts with "/" from parseGit's split, and decoding keeps that first
    // character. So nothing, or "/" alone, means no repository is named.
    if (decoded.empty() || decoded == "/") {
        refuseRepository("it names no repository after the host");
    }
    if (HasControlCharacter(decoded)) {
        refuseRepository("the repository's path holds a control character");
    }
    std::string_view rest(decoded);
    // The leading slash and one trailing slash are dropped so that SplitPath sees only inner
    // parts. "/srv/site.git/" becomes "srv/site.git" and is returned as "/srv/site.git".
    rest.remove_prefix(1);
    if (rest.ends_with('/')) {
        rest.remove_suffix(1);
    }
    for (const std::string_view part : SplitPath(rest)) {
        if (part.empty() || part == "." || part == "..") {
            refuseRepository("the repository's path may not hold an empty part, \".\" or \"..\"");
        }
    }
    return "/" + std::string(rest);
}

void parseGit(std::string_view address, std::string_view rest, PublishDestination& destination) {
    const size_t slash = rest.find('/');
    const std::string_view authority = rest.substr(0, slash);
    const std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    if (destination.protocol == PublishProtocol::GitFile) {
        if (!authority.empty() && !EqualsIgnoreAsciiCase(authority, "localhost")) {
            refuse(address, "a git+file:// address names a folder on this computer: git+file:///srv/site.git");
        }
    } else {
        parseAuthority(address, authority, destination);
    }
    destination.repository = repositoryPath(address, path);
}

} // namespace

// Splits on every "/" and keeps the empty parts: "a//b/" gives a, "", b, "", and "" gives one
// empty part. Callers rely on these empty parts to spot "//" and a trailing slash.
std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string_view::npos ? path.size() : slash;
        parts.push_back(path.substr(start, end - start));
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }
    return parts;
}

bool IsGitDestination(const PublishDestination& destination) {
    return gitSchemeOf(destination.protocol) != nullptr;
}

PublishDestination ParseDestination(std::string_view address) {
    PublishDestination destination;
    std::string_view rest;
    if (StartsWithIgnoreAsciiCase(address, kSftpScheme)) {
        destination.protocol = PublishProtocol::Sftp;
        destination.port = kDefaultSftpPort;
        rest = address.substr(kSftpScheme.size());
    } else if (StartsWithIgnoreAsciiCase(address, kFtpsScheme)) {
        destination.protocol = PublishProtocol::FtpTls;
        destination.port = kDefaultFtpPort;
        rest = address.substr(kFtpsScheme.size());
    } else if (StartsWithIgnoreAsciiCase(address, kS3Scheme)) {
        destination.protocol = PublishProtocol::S3;
        // An S3 address never holds a port, and DestinationAddress writes none for S3.
        destination.port = 0;
        rest = address.substr(kS3Scheme.size());
    } else if (const auto git = std::find_if(
                   std::begin(kGitSchemes), std::end(kGitSchemes),
                   [address](const GitScheme& scheme) { return StartsWithIgnoreAsciiCase(address, scheme.prefix); });
               git != std::end(kGitSchemes)) {
        destination.protocol = git->protocol;
        destination.port = git->defaultPort;
        rest = address.substr(git->prefix.size());
    } else if (StartsWithIgnoreAsciiCase(address, "git+http://")) {
        refuse(address, "plain HTTP sends the token unencrypted, readable by anyone on the way. Use git+https://");
    } else if (StartsWithIgnoreAsciiCase(address, "ftp://")) {
        refuse(address, "plain FTP sends the password and the page unencrypted, readable by anyone on the way. Use "
                        "ftps://user@host/folder/ (FTP over TLS, which most hosts offer) or sftp://user@host/folder/");
    } else {
        refuse(address, "it must start with sftp:// or ftps:// (or s3:// for object storage: " + std::string(kExample) +
                            "; or git+https://, git+ssh:// or git+file:// for a git repository)");
    }
    // These checks run on the whole raw address only after the scheme is known, so an unknown
    // scheme is reported first.
    if (HasControlCharacter(address) || address.find(' ') != std::string_view::npos) {
        refuse(address, "it holds a space or a control character; write them as %20 and the like");
    }
    if (address.find_first_of("?#\\") != std::string_view::npos) {
        refuse(address, "\"?\", \"#\" and \"\\\" have no meaning in a destination");
    }
    // The address gives a git destination no branch or folder; SetBranchAndFolder sets those.
    if (IsGitDestination(destination)) {
        parseGit(address, rest, destination);
        return destination;
    }

    const size_t slash = rest.find('/');
    const std::string_view authority = rest.substr(0, slash);
    const std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);

    const bool s3 = destination.protocol == PublishProtocol::S3;
    parseAuthority(address, authority, destination);

    // "/a/b/" is relative to the login folder, "//a/b/" absolute.
    std::string_view folderPath = path.empty() ? path : path.substr(1);
    bool absolute = false;
    if (folderPath.starts_with('/')) {
        if (s3) {
            refuse(address, "a bucket's folders start at its top; write s3://bucket/folder/ with one \"/\"");
        }
        absolute = true;
        folderPath.remove_prefix(1);
    }
    // The folder is decoded before it is normalised, so "%2F" becomes a separator and "%2E%2E" is
    // still refused as "..".
    const std::string folder = percentDecode(address, folderPath);
    const std::string normalized =
        (absolute ? "/" : "") + normalizedFolder(folder, [address](const std::string& why) { refuse(address, why); });
    destination.folder = normalized;
    return destination;
}

std::string DestinationAddress(const PublishDestination& destination) {
    const auto encodePath = [](std::string_view path) {
        // "/" is kept, while "%", space, "?" and "#" are escaped. ParseDestination refuses those
        // characters raw or would read "%" as an escape, so escaping them lets the written address
        // be parsed again.
        return PercentEncode(path, [](char c) { return c != '%' && c != ' ' && c != '?' && c != '#'; });
    };
    if (const GitScheme* git = gitSchemeOf(destination.protocol)) {
        std::string address(git->prefix);
        if (destination.protocol != PublishProtocol::GitFile) {
            address += percentEncodeUser(destination.user) + "@" + destination.host;
            if (destination.port != git->defaultPort) {
                address += ":" + std::to_string(destination.port);
            }
        }
        return address + encodePath(destination.repository);
    }
    const bool sftp = destination.protocol == PublishProtocol::Sftp;
    const bool s3 = destination.protocol == PublishProtocol::S3;
    std::string address = s3 ? std::string(kS3Scheme) : sftp ? std::string(kSftpScheme) : std::string(kFtpsScheme);
    // An S3 address without an access key id is written without "user@". The other schemes always
    // get "user@", because parsing requires a user for them.
    if (!s3 || !destination.user.empty()) {
        address += percentEncodeUser(destination.user) + "@";
    }
    address += destination.host;
    if (!s3 && destination.port != (sftp ? kDefaultSftpPort : kDefaultFtpPort)) {
        address += ":" + std::to_string(destination.port);
    }
    // The "/" after the authority, then the folder. A relative "a/b/" gives "…/a/b/", and an
    // absolute "/a/b/" gives "…//a/b/", which is the form ParseDestination reads as absolute.
    address += "/";
    return address + encodePath(destination.folder);
}

void SetBranchAndFolder(PublishDestination& destination, std::string_view branch, std::string_view folder) {
    const auto refuseBranch = [branch](const std::string& why) {
        throw PublishError(PublishFailure::BadAddress,
                           "The branch \"" + std::string(branch) + "\" cannot be published to: " + why);
    };
    // git's own rules for a branch name (git check-ref-format --branch).
    if (branch.empty()) {
        refuseBranch("give the branch the host's Pages serve, such as gh-pages");
    }
    if (HasControlCharacter(branch) || branch.find_first_of(" ~^:?*[\\") != std::string_view::npos) {
        refuseBranch("a branch name holds no space, control character or any of ~ ^ : ? * [ \\");
    }
    if (branch.starts_with('-') || branch.starts_with('/') || branch.ends_with('/') || branch.ends_with('.') ||
        branch.ends_with(".lock") || branch.find("..") != std::string_view::npos ||
        branch.find("//") != std::string_view::npos || branch.find("@{") != std::string_view::npos ||
        branch.find("/.") != std::string_view::npos || branch.starts_with('.') || branch == "@") {
        refuseBranch("git does not accept this as a branch name");
    }
    const auto refuseFolder = [folder](const std::string& why) {
        throw PublishError(PublishFailure::BadAddress,
                           "The folder \"" + std::string(folder) + "\" in the branch cannot be used: " + why);
    };
    // The folder lies inside the branch, so unlike an sftp folder it cannot be absolute. The other
    // checks are normalizedFolder's, with messages that name the folder.
    if (folder.starts_with('/')) {
        refuseFolder("it is relative to the top of the branch; leave out the leading \"/\"");
    }
    const std::string normalized = normalizedFolder(folder, refuseFolder);
    // Both values are stored only after both pass, so a refused branch or folder leaves the
    // destination as it was.
    destination.branch = std::string(branch);
    destination.folder = normalized;
}

bool IsHostName(std::string_view host) {
    if (host.empty()) {
        return false;
    }
    // A bracketed host passes when only hex digits, ":" and "." stand between the brackets, as in
    // "[::1]".
    if (host.front() == '[') {
        if (host.back() != ']' || host.size() < 3) {
            return false;
        }
        for (const char c : host.substr(1, host.size() - 2)) {
            if (HexDigitValue(c) < 0 && c != ':' && c != '.') {
                return false;
            }
        }
        return true;
    }
    // An unbracketed host may hold only ASCII letters, digits, "-", "." and "_".
    for (const char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '.' || c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

HostPort SplitHostPort(std::string_view text) {
    HostPort split{text, {}, 0, true};
    const size_t bracketEnd = text.rfind(']');
    const size_t colon = text.rfind(':');
    // The last ":" separates a port only when it comes after the last "]". So "[::1]" keeps all
    // its colons in the host, while "[::1]:2222" splits at the last colon. With no port, the port
    // is 0, portText is empty and portValid is true.
    if (colon == std::string_view::npos || (bracketEnd != std::string_view::npos && colon < bracketEnd)) {
        return split;
    }
    split.host = text.substr(0, colon);
    split.portText = text.substr(colon + 1);
    unsigned port = 0;
    const auto [end, ec] = std::from_chars(split.portText.data(), split.portText.data() + split.portText.size(), port);
    // Valid only as a whole decimal number from 1 to 65535. "22" passes; "", "0", "22x", "-1" and
    // "70000" do not.
    split.portValid = !split.portText.empty() && ec == std::errc() &&
                      end == split.portText.data() + split.portText.size() && port != 0 && port <= 65535;
    split.port = split.portValid ? static_cast<std::uint16_t>(port) : 0;
    return split;
}

bool HasControlCharacter(std::string_view text) {
    for (const char c : text) {
        // Control bytes are those below 0x20 and 0x7F itself; bytes from 0x80 up, as in UTF-8
        // text, pass.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

std::string PageLocation(const PublishDestination& destination, std::string_view remoteName) {
    // For git, the folder and name come first, because the address names only the repository.
    if (IsGitDestination(destination)) {
        return destination.folder + std::string(remoteName) + " on the branch " + destination.branch + " of " +
               DestinationAddress(destination);
    }
    return DestinationAddress(destination) + std::string(remoteName);
}

std::string ServerName(const PublishDestination& destination) {
    if (destination.protocol == PublishProtocol::S3) {
        return "bucket " + destination.host;
    }
    // git+file has no host, so its repository path names the server.
    if (destination.protocol == PublishProtocol::GitFile) {
        return destination.repository;
    }
    const GitScheme* git = gitSchemeOf(destination.protocol);
    const bool sftp = destination.protocol == PublishProtocol::Sftp;
    // A default port is left out, using the git scheme's default or the sftp or ftps one.
    if (destination.port == (git != nullptr ? git->defaultPort : sftp ? kDefaultSftpPort : kDefaultFtpPort)) {
        return destination.host;
    }
    return destination.host + ":" + std::to_string(destination.port);
}

std::string CheckRemoteName(std::string_view name) {
    const auto refuseName = [name](const std::string& why) -> void {
        throw PublishError(PublishFailure::BadAddress,
                           "The page cannot be published under the name \"" + std::string(name) + "\": " + why);
    };
    // Each refusal throws, so a returned name is always relative, made of non-empty parts without
    // "." or "..".
    if (name.empty()) {
        refuseName("the name is empty; type a file name such as index.htm");
    }
    if (name.starts_with('/')) {
        refuseName("it is an absolute path; the page goes inside the remote folder, so give a plain name or a "
                   "path inside it such as offer/index.htm");
    }
    if (name.find('\\') != std::string_view::npos) {
        refuseName("use \"/\" between folders, not \"\\\"");
    }
    if (HasControlCharacter(name)) {
        refuseName("it holds a control character");
    }
    for (const std::string_view part : SplitPath(name)) {
        if (part == "..") {
            refuseName("\"..\" would leave the remote folder; give a plain name or a path inside the folder");
        }
        if (part.empty() || part == ".") {
            refuseName("it holds an empty part or \".\"");
        }
    }
    return std::string(name);
}

std::string RemoteFolderOf(std::string_view remoteName) {
    // Everything up to and including the last "/": "offer/index.htm" gives "offer/", and a plain
    // name gives an empty string.
    const size_t slash = remoteName.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(remoteName.substr(0, slash + 1));
}

std::string RemoteBaseName(std::string_view remoteName) {
    const size_t slash = remoteName.rfind('/');
    return std::string(slash == std::string_view::npos ? remoteName : remoteName.substr(slash + 1));
}

namespace {

// The page's name as a temporary name starts with it: cut (on a whole UTF-8 character) so that the temporary
// name of a page whose own name the server takes fits in the server's longest name too.
std::string temporaryStem(std::string_view base) {
    // kTokenBytes equals the 12 characters NewTemporaryToken makes; the 2 counts the two dots that
    // TemporaryRemoteName adds around the stem.
    constexpr size_t kTokenBytes = 12;
    constexpr size_t kAround = 2 + kTokenBytes + kTemporarySuffix.size();
    if (base.size() + kAround <= kMaxRemoteNameBytes) {
        return std::string(base);
    }
    size_t length = kMaxRemoteNameBytes - kAround;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) so that the cut falls at the start of a
    // character, which is then left out whole.
    while (length > 0 && (static_cast<unsigned char>(base[length]) & 0xC0) == 0x80) {
        --length;
    }
    return std::string(base.substr(0, length));
}

} // namespace

// With the token "0123456789ab", "offer/index.htm" gives
// "offer/.index.htm.0123456789ab.optiloom-tmp", in the same folder as the page.
std::string TemporaryRemoteName(std::string_view remoteName, std::string_view token) {
    return RemoteFolderOf(remoteName) + "." + temporaryStem(RemoteBaseName(remoteName)) + "." + std::string(token) +
           std::string(kTemporarySuffix);
}

std::string NewTemporaryToken() {
    std::random_device source;
    std::string token;
    // Each of the 12 characters comes from its own draw of std::random_device, written as a
    // lowercase hex digit.
    for (int i = 0; i < 12; ++i) {
        token += HexDigit(source(), HexCase::Lower);
    }
    return token;
}

bool IsTemporaryNameOf(std::string_view entry, std::string_view base) {
    // Built with the same stem cut as TemporaryRemoteName, so a page with a long name still
    // matches its own temporary names.
    const std::string prefix = "." + temporaryStem(base) + ".";
    if (!entry.starts_with(prefix) || !entry.ends_with(kTemporarySuffix)) {
        return false;
    }
    // ".<base>.optiloom-tmp" has the prefix's dot shared with the suffix's; a token sits between them otherwise.
    return entry.size() == prefix.size() - 1 + kTemporarySuffix.size() ||
           entry.size() > prefix.size() + kTemporarySuffix.size();
}

} // namespace optiloom

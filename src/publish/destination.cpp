#include "destination.h"

#include "utils/conversions.h"
#include "utils/percent_coding.h"

#include <charconv>
#include <optional>
#include <random>
#include <vector>

namespace optiloom {

namespace {

constexpr std::string_view kSftpScheme = "sftp://";
constexpr std::string_view kFtpsScheme = "ftps://";
constexpr std::string_view kTemporarySuffix = ".optiloom-tmp";
constexpr std::string_view kExample = "sftp://user@host/folder/ or ftps://user@host/folder/";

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

std::string percentEncodeUser(std::string_view user) {
    return PercentEncode(user, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return c != '@' && c != ':' && c != '/' && c != '%' && byte > 0x20 && byte < 0x7F;
    });
}

std::vector<std::string_view> splitPath(std::string_view path) {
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

void checkHost(std::string_view address, std::string_view host) {
    if (host.empty()) {
        refuse(address, "it names no host (" + std::string(kExample) + ")");
    }
    if (!IsHostName(host)) {
        refuse(address, host.front() == '['
                            ? std::string("the bracketed IPv6 host is not an address")
                            : "the host name \"" + std::string(host) + "\" holds a character host names cannot hold");
    }
}

} // namespace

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
    } else if (StartsWithIgnoreAsciiCase(address, "ftp://")) {
        refuse(address, "plain FTP sends the password and the page unencrypted, readable by anyone on the way. Use "
                        "ftps://user@host/folder/ (FTP over TLS, which most hosts offer) or sftp://user@host/folder/");
    } else {
        refuse(address, "it must start with sftp:// or ftps:// (" + std::string(kExample) + ")");
    }
    if (HasControlCharacter(address) || address.find(' ') != std::string_view::npos) {
        refuse(address, "it holds a space or a control character; write them as %20 and the like");
    }
    if (address.find_first_of("?#\\") != std::string_view::npos) {
        refuse(address, "\"?\", \"#\" and \"\\\" have no meaning in a destination");
    }

    const size_t slash = rest.find('/');
    const std::string_view authority = rest.substr(0, slash);
    const std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);

    const size_t at = authority.rfind('@');
    if (at == std::string_view::npos) {
        refuse(address, "it names no user: write the login name before the host (" + std::string(kExample) + ")");
    }
    const std::string_view userInfo = authority.substr(0, at);
    if (userInfo.find(':') != std::string_view::npos) {
        refuse(address, "a password never goes into an address, where it would be shown and stored in plain "
                        "text; leave it out and give it when asked (it is kept in the desktop's keyring)");
    }
    destination.user = percentDecode(address, userInfo);
    if (destination.user.empty()) {
        refuse(address, "the user name before \"@\" is empty");
    }
    if (HasControlCharacter(destination.user)) {
        refuse(address, "the user name holds a control character");
    }

    std::string_view hostPort = authority.substr(at + 1);
    const size_t bracketEnd = hostPort.rfind(']');
    const size_t colon = hostPort.rfind(':');
    if (colon != std::string_view::npos && (bracketEnd == std::string_view::npos || colon > bracketEnd)) {
        const std::string_view portText = hostPort.substr(colon + 1);
        unsigned port = 0;
        const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        if (portText.empty() || ec != std::errc() || end != portText.data() + portText.size() || port == 0 ||
            port > 65535) {
            refuse(address, "the port \"" + std::string(portText) + "\" is not a number from 1 to 65535");
        }
        destination.port = static_cast<std::uint16_t>(port);
        hostPort = hostPort.substr(0, colon);
    }
    checkHost(address, hostPort);
    destination.host = std::string(hostPort);

    // "/a/b/" is relative to the login folder, "//a/b/" absolute.
    std::string_view folderPath = path.empty() ? path : path.substr(1);
    bool absolute = false;
    if (folderPath.starts_with('/')) {
        absolute = true;
        folderPath.remove_prefix(1);
    }
    const std::string folder = percentDecode(address, folderPath);
    if (HasControlCharacter(folder)) {
        refuse(address, "the folder holds a control character");
    }
    std::string normalized = absolute ? "/" : "";
    if (!folder.empty()) {
        std::vector<std::string_view> parts = splitPath(folder);
        if (parts.back().empty()) {
            parts.pop_back();
        }
        for (const std::string_view part : parts) {
            if (part.empty()) {
                refuse(address, "the folder holds an empty part (\"//\" inside it)");
            }
            if (part == "." || part == "..") {
                refuse(address, "the folder may not hold \".\" or \"..\"; write the folder itself");
            }
            normalized += std::string(part) + "/";
        }
    }
    destination.folder = normalized;
    return destination;
}

std::string DestinationAddress(const PublishDestination& destination) {
    const bool sftp = destination.protocol == PublishProtocol::Sftp;
    std::string address = sftp ? std::string(kSftpScheme) : std::string(kFtpsScheme);
    address += percentEncodeUser(destination.user) + "@" + destination.host;
    if (destination.port != (sftp ? kDefaultSftpPort : kDefaultFtpPort)) {
        address += ":" + std::to_string(destination.port);
    }
    address += "/";
    address += PercentEncode(destination.folder, [](char c) { return c != '%' && c != ' ' && c != '?' && c != '#'; });
    return address;
}

bool IsHostName(std::string_view host) {
    if (host.empty()) {
        return false;
    }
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
    for (const char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '.' || c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool HasControlCharacter(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

std::string ServerName(const PublishDestination& destination) {
    const bool sftp = destination.protocol == PublishProtocol::Sftp;
    if (destination.port == (sftp ? kDefaultSftpPort : kDefaultFtpPort)) {
        return destination.host;
    }
    return destination.host + ":" + std::to_string(destination.port);
}

std::string CheckRemoteName(std::string_view name) {
    const auto refuseName = [name](const std::string& why) -> void {
        throw PublishError(PublishFailure::BadAddress,
                           "The page cannot be published under the name \"" + std::string(name) + "\": " + why);
    };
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
    for (const std::string_view part : splitPath(name)) {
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
    const size_t slash = remoteName.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(remoteName.substr(0, slash + 1));
}

std::string RemoteBaseName(std::string_view remoteName) {
    const size_t slash = remoteName.rfind('/');
    return std::string(slash == std::string_view::npos ? remoteName : remoteName.substr(slash + 1));
}

std::string TemporaryRemoteName(std::string_view remoteName, std::string_view token) {
    return RemoteFolderOf(remoteName) + "." + RemoteBaseName(remoteName) + "." + std::string(token) +
           std::string(kTemporarySuffix);
}

std::string NewTemporaryToken() {
    std::random_device source;
    std::string token;
    for (int i = 0; i < 12; ++i) {
        token += HexDigit(source(), HexCase::Lower);
    }
    return token;
}

bool IsTemporaryNameOf(std::string_view entry, std::string_view base) {
    const std::string prefix = "." + std::string(base) + ".";
    if (!entry.starts_with(prefix) || !entry.ends_with(kTemporarySuffix)) {
        return false;
    }
    // ".<base>.optiloom-tmp" has the prefix's dot shared with the suffix's; a token sits between them otherwise.
    return entry.size() == prefix.size() - 1 + kTemporarySuffix.size() ||
           entry.size() > prefix.size() + kTemporarySuffix.size();
}

} // namespace optiloom

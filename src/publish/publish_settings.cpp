#include "publish_settings.h"

#include "git_pages.h"
#include "utils/conversions.h"
#include "utils/file_io.h"
#include "utils/ini_file.h"

#include <algorithm>
#include <charconv>

namespace optiloom {

namespace {

constexpr std::string_view kSection = "Publish";

std::string protocolText(PublishProtocol protocol) {
    return protocol == PublishProtocol::FtpTls ? "ftps" : "sftp";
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

PublishDestination DestinationOf(const PublishSettings& settings) {
    PublishDestination destination;
    destination.protocol = settings.protocol;
    destination.user = settings.user;
    destination.host = settings.host;
    destination.port = settings.port;
    destination.folder = settings.folder;
    if (!destination.folder.empty() && !destination.folder.ends_with('/')) {
        destination.folder += '/';
    }
    // Read back from its address, so the settings pass the same checks as a typed address.
    return ParseDestination(DestinationAddress(destination));
}

std::string DestinationLine(const PublishSettings& settings, const std::string& remoteName) {
    if (!settings.configured() || CheckPublishSettings(settings).any()) {
        return std::string(kNoWebHostText);
    }
    try {
        const PublishDestination destination = DestinationOf(settings);
        if (const std::string address = PublicPageAddress(settings, remoteName); !address.empty()) {
            return address;
        }
        return destination.folder + remoteName + " on " + ServerName(destination);
    } catch (const PublishError&) {
        return std::string(kNoWebHostText);
    }
}

PublishSettingsProblems CheckPublishSettings(const PublishSettings& settings) {
    PublishSettingsProblems problems;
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
    std::string_view folder = settings.folder;
    if (HasControlCharacter(folder)) {
        problems.folder = "The folder cannot hold line breaks or tabs.";
    }
    while (folder.starts_with('/')) {
        folder.remove_prefix(1);
    }
    while (folder.ends_with('/')) {
        folder.remove_suffix(1);
    }
    for (size_t start = 0; problems.folder.empty() && !folder.empty() && start <= folder.size();) {
        const size_t slash = std::min(folder.find('/', start), folder.size());
        const std::string_view part = folder.substr(start, slash - start);
        if (part.empty()) {
            problems.folder = "The folder has \"//\" inside it; write each folder name once.";
        } else if (part == "." || part == "..") {
            problems.folder = "The folder cannot hold \".\" or \"..\"; type the folder itself.";
        }
        start = slash + 1;
    }
    if (settings.protocol == PublishProtocol::Sftp && settings.login == PublishLogin::KeyFile &&
        settings.keyFile.empty()) {
        problems.keyFile = "Choose your key file, or another way to log in.";
    }
    return problems;
}

std::string PublicPageAddress(std::string_view given, const PublishDestination& destination,
                              const std::string& remoteName) {
    if (given.empty()) {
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
    if (!std::filesystem::exists(file)) {
        return settings;
    }
    const IniFile ini = IniFile::read(file);
    const auto value = [&ini](std::string_view key) { return ini.readString(kSection, key); };
    settings.protocol =
        EqualsIgnoreAsciiCase(value("Protocol"), "ftps") ? PublishProtocol::FtpTls : PublishProtocol::Sftp;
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
    return settings;
}

void SavePublishSettings(const std::filesystem::path& file, const PublishSettings& settings) {
    std::string text = "[" + std::string(kSection) + "]\r\n";
    const auto add = [&text](std::string_view key, const std::string& value) {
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
    WriteFileAtomic(file, text);
}

} // namespace optiloom

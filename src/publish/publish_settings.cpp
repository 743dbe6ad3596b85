#include "publish_settings.h"

#include "branding/ini_file.h"
#include "utils/conversions.h"
#include "utils/file_io.h"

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

std::string DestinationLine(const PublishSettings& settings) {
    if (!settings.configured()) {
        return std::string(kNoWebHostText);
    }
    try {
        return DestinationAddress(DestinationOf(settings));
    } catch (const PublishError&) {
        return std::string(kNoWebHostText);
    }
}

std::string PublicPageAddress(const PublishSettings& settings, const std::string& remoteName) {
    if (settings.publicAddress.empty()) {
        return {};
    }
    if (settings.publicAddress.ends_with('/')) {
        return settings.publicAddress + remoteName;
    }
    return settings.publicAddress;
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

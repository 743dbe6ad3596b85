// SFTP through libssh: host keys checked against the known-hosts files, the page uploaded to a temporary file
// and renamed over the live page with the posix-rename@openssh.com extension.
#include "publisher.h"

#include "utils/file_io.h"

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <sys/stat.h>

namespace optiloom {

namespace {

constexpr size_t kChunkBytes = 32 * 1024;
constexpr std::string_view kPosixRename = "posix-rename@openssh.com";

// SFTP packet types and the status the posix-rename request is answered with.
constexpr std::uint8_t kFxpInit = 1;
constexpr std::uint8_t kFxpVersion = 2;
constexpr std::uint8_t kFxpStatus = 101;
constexpr std::uint8_t kFxpExtended = 200;
constexpr std::uint32_t kSftpVersion = 3;
constexpr std::uint32_t kMaxReplyBytes = 256 * 1024;

void initLibssh() {
    static std::once_flag once;
    std::call_once(once, [] { ssh_init(); });
}

struct SessionDeleter {
    void operator()(ssh_session session) const {
        ssh_disconnect(session);
        ssh_free(session);
    }
};
struct SftpDeleter {
    void operator()(sftp_session sftp) const { sftp_free(sftp); }
};
struct KeyDeleter {
    void operator()(ssh_key key) const { ssh_key_free(key); }
};
struct ChannelDeleter {
    void operator()(ssh_channel channel) const {
        ssh_channel_close(channel);
        ssh_channel_free(channel);
    }
};
using Session = std::unique_ptr<ssh_session_struct, SessionDeleter>;
using Sftp = std::unique_ptr<sftp_session_struct, SftpDeleter>;
using Key = std::unique_ptr<ssh_key_struct, KeyDeleter>;
using Channel = std::unique_ptr<ssh_channel_struct, ChannelDeleter>;

// The remote path of a name inside the destination's folder.
std::string remotePath(const PublishDestination& destination, std::string_view name) {
    return destination.folder + std::string(name);
}

std::string folderLabel(const PublishDestination& destination) {
    return InQuotes(destination.folder.empty() ? std::string(".") : destination.folder);
}

class SftpConnection {
public:
    explicit SftpConnection(const PublishRequest& request) : m_request(request), m_dest(request.destination) {
        initLibssh();
        resolve();
        m_session.reset(ssh_new());
        if (!m_session) {
            throw PublishError(PublishFailure::Server, "Cannot start an SSH session (out of memory)");
        }
        configure();
        if (ssh_connect(m_session.get()) != SSH_OK) {
            const std::string reason = ssh_get_error(m_session.get());
            const bool timeout = reason.find("imeout") != std::string::npos;
            throw PublishError(PublishFailure::ConnectionRefused,
                               timeout ? "The server " + InQuotes(ServerName(m_dest)) + " did not answer within " +
                                             std::to_string(request.timeoutSeconds) + " seconds"
                                       : "Cannot connect to " + InQuotes(ServerName(m_dest)) +
                                             ": the connection was refused or failed (" + reason +
                                             "). Check the host name and the port");
        }
        checkHostKey();
        logIn();
        m_sftp.reset(sftp_new(m_session.get()));
        if (!m_sftp || sftp_init(m_sftp.get()) != SSH_OK) {
            throw PublishError(PublishFailure::Server,
                               "The server " + InQuotes(ServerName(m_dest)) +
                                   " accepted the login but offers no SFTP: " + ssh_get_error(m_session.get()));
        }
    }

    bool hostKeyAdded() const { return m_hostKeyAdded; }
    sftp_session sftp() const { return m_sftp.get(); }

    // The server's words for the last SFTP failure.
    std::string sftpReason() const {
        switch (sftp_get_error(m_sftp.get())) {
        case SSH_FX_NO_SUCH_FILE:
        case SSH_FX_NO_SUCH_PATH:
            return "no such file or folder";
        case SSH_FX_PERMISSION_DENIED:
            return "permission denied";
        case SSH_FX_FILE_ALREADY_EXISTS:
            return "a file of that name exists";
        case SSH_FX_NO_CONNECTION:
        case SSH_FX_CONNECTION_LOST:
            return "the connection was lost";
        case SSH_FX_OP_UNSUPPORTED:
            return "the server does not support the operation";
        default:
            return ssh_get_error(m_session.get());
        }
    }
    bool lastErrorIsMissing() const {
        const int error = sftp_get_error(m_sftp.get());
        return error == SSH_FX_NO_SUCH_FILE || error == SSH_FX_NO_SUCH_PATH;
    }

    // A folder the page goes into must exist; it is never created, so a typing mistake does not make one.
    void requireFolder(const std::string& path, const std::string& label) {
        sftp_attributes attributes = sftp_stat(m_sftp.get(), path.empty() ? "." : path.c_str());
        if (attributes == nullptr) {
            if (lastErrorIsMissing()) {
                throw PublishError(PublishFailure::FolderMissing,
                                   "The remote folder " + label + " does not exist on " + InQuotes(ServerName(m_dest)));
            }
            throw PublishError(PublishFailure::Server, "Cannot read the remote folder " + label + ": " + sftpReason());
        }
        const bool isFolder = attributes->type == SSH_FILEXFER_TYPE_DIRECTORY;
        sftp_attributes_free(attributes);
        if (!isFolder) {
            throw PublishError(PublishFailure::FolderMissing, "The remote folder " + label +
                                                                  " is a file, not a folder, on " +
                                                                  InQuotes(ServerName(m_dest)));
        }
    }

    bool exists(const std::string& path) {
        sftp_attributes attributes = sftp_lstat(m_sftp.get(), path.c_str());
        if (attributes == nullptr) {
            return false;
        }
        sftp_attributes_free(attributes);
        return true;
    }

    // Renames over an existing target in one step; false when the server does not offer the extension.
    bool posixRename(const std::string& from, const std::string& to) {
        if (sftp_extension_supported(m_sftp.get(), std::string(kPosixRename).c_str(), "1") != 1) {
            return false;
        }
        // libssh's own rename sends the plain SFTP rename, which OpenSSH refuses over an existing file, and it
        // offers no call for other extended requests: the request goes over a second SFTP channel of its own.
        Channel channel(ssh_channel_new(m_session.get()));
        if (!channel || ssh_channel_open_session(channel.get()) != SSH_OK ||
            ssh_channel_request_subsystem(channel.get(), "sftp") != SSH_OK) {
            throw PublishError(PublishFailure::Server, "Cannot open a second SFTP channel for the rename: " +
                                                           std::string(ssh_get_error(m_session.get())));
        }
        std::string init;
        appendByte(init, kFxpInit);
        appendU32(init, kSftpVersion);
        sendPacket(channel.get(), init);
        if (readPacket(channel.get()).front() != static_cast<char>(kFxpVersion)) {
            throw PublishError(PublishFailure::Server, "The server's second SFTP channel did not start");
        }
        constexpr std::uint32_t kRequestId = 1;
        std::string request;
        appendByte(request, kFxpExtended);
        appendU32(request, kRequestId);
        appendString(request, kPosixRename);
        appendString(request, from);
        appendString(request, to);
        sendPacket(channel.get(), request);
        const std::string reply = readPacket(channel.get());
        if (reply.size() < 9 || reply.front() != static_cast<char>(kFxpStatus)) {
            throw PublishError(PublishFailure::Server, "The server answered the rename with an unexpected reply");
        }
        const std::uint32_t code = readU32(reply, 5);
        if (code != SSH_FX_OK) {
            std::string message;
            if (reply.size() >= 13) {
                const std::uint32_t length = readU32(reply, 9);
                message = reply.substr(13, std::min<size_t>(length, reply.size() - 13));
            }
            throw PublishError(PublishFailure::Server,
                               "The server refused to rename the uploaded page over " + InQuotes(to) + ": " +
                                   (message.empty() ? "status " + std::to_string(code) : message));
        }
        return true;
    }

private:
    static void appendByte(std::string& packet, std::uint8_t byte) { packet += static_cast<char>(byte); }
    static void appendU32(std::string& packet, std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            packet += static_cast<char>((value >> shift) & 0xFF);
        }
    }
    static void appendString(std::string& packet, std::string_view text) {
        appendU32(packet, static_cast<std::uint32_t>(text.size()));
        packet += text;
    }
    static std::uint32_t readU32(std::string_view bytes, size_t at) {
        std::uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i) {
            value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        }
        return value;
    }

    void sendPacket(ssh_channel channel, const std::string& body) {
        std::string packet;
        appendU32(packet, static_cast<std::uint32_t>(body.size()));
        packet += body;
        if (ssh_channel_write(channel, packet.data(), static_cast<std::uint32_t>(packet.size())) !=
            static_cast<int>(packet.size())) {
            throw PublishError(PublishFailure::Server, "The connection failed during the rename: " +
                                                           std::string(ssh_get_error(m_session.get())));
        }
    }

    void readExactly(ssh_channel channel, char* target, std::uint32_t count) {
        const int timeoutMs = static_cast<int>(m_request.timeoutSeconds * 1000);
        while (count > 0) {
            const int read = ssh_channel_read_timeout(channel, target, count, 0, timeoutMs);
            if (read <= 0) {
                throw PublishError(PublishFailure::Server,
                                   "The server did not answer the rename: " +
                                       std::string(read == 0 ? "no reply in time" : ssh_get_error(m_session.get())));
            }
            target += read;
            count -= static_cast<std::uint32_t>(read);
        }
    }

    std::string readPacket(ssh_channel channel) {
        char header[4];
        readExactly(channel, header, sizeof header);
        const std::uint32_t length = readU32(std::string_view(header, sizeof header), 0);
        if (length == 0 || length > kMaxReplyBytes) {
            throw PublishError(PublishFailure::Server, "The server sent a malformed SFTP reply");
        }
        std::string body(length, '\0');
        readExactly(channel, body.data(), length);
        return body;
    }

    void resolve() {
        std::string host = m_dest.host;
        if (host.size() > 2 && host.front() == '[') {
            host = host.substr(1, host.size() - 2);
        }
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
        if (status != 0) {
            throw PublishError(PublishFailure::HostNotFound, "The host " + InQuotes(m_dest.host) +
                                                                 " was not found: check its name (" +
                                                                 ::gai_strerror(status) + ")");
        }
        ::freeaddrinfo(found);
        m_host = host;
    }

    void configure() {
        ssh_session session = m_session.get();
        const unsigned int port = m_dest.port;
        const long timeout = m_request.timeoutSeconds;
        const int noConfig = 0;
        const std::string own = m_request.ownKnownHosts.string();
        const std::string user = m_request.userKnownHosts.empty() ? own : m_request.userKnownHosts.string();
        // The user's ~/.ssh/config is not read: what is checked and sent is exactly what the request says.
        if (ssh_options_set(session, SSH_OPTIONS_PROCESS_CONFIG, &noConfig) != SSH_OK ||
            ssh_options_set(session, SSH_OPTIONS_HOST, m_host.c_str()) != SSH_OK ||
            ssh_options_set(session, SSH_OPTIONS_PORT, &port) != SSH_OK ||
            ssh_options_set(session, SSH_OPTIONS_USER, m_dest.user.c_str()) != SSH_OK ||
            ssh_options_set(session, SSH_OPTIONS_TIMEOUT, &timeout) != SSH_OK ||
            ssh_options_set(session, SSH_OPTIONS_KNOWNHOSTS, own.c_str()) != SSH_OK ||
            ssh_options_set(session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, user.c_str()) != SSH_OK) {
            throw PublishError(PublishFailure::BadAddress,
                               "Cannot set up the SSH session: " + std::string(ssh_get_error(session)));
        }
    }

    std::string serverFingerprint() {
        ssh_key raw = nullptr;
        if (ssh_get_server_publickey(m_session.get(), &raw) != SSH_OK) {
            throw PublishError(PublishFailure::Server,
                               "The server " + InQuotes(ServerName(m_dest)) + " sent no host key");
        }
        const Key key(raw);
        unsigned char* hash = nullptr;
        size_t length = 0;
        if (ssh_get_publickey_hash(key.get(), SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != SSH_OK) {
            throw PublishError(PublishFailure::Server, "Cannot hash the server's host key");
        }
        char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
        ssh_clean_pubkey_hash(&hash);
        std::string fingerprint = text != nullptr ? text : "";
        ssh_string_free_char(text);
        return fingerprint;
    }

    void checkHostKey() {
        const std::string fingerprint = serverFingerprint();
        switch (ssh_session_is_known_server(m_session.get())) {
        case SSH_KNOWN_HOSTS_OK:
            return;
        case SSH_KNOWN_HOSTS_CHANGED:
        case SSH_KNOWN_HOSTS_OTHER:
            throw PublishError(
                PublishFailure::HostKeyChanged,
                "WARNING: THE HOST KEY OF " + InQuotes(ServerName(m_dest)) +
                    " HAS CHANGED. Nothing was sent. The server now shows the key " + fingerprint +
                    ", which differs from the key known for it. Someone may be intercepting the connection, or "
                    "the host replaced its key. Ask your host which key is right; if the change is genuine, remove "
                    "the old entry from " +
                    InQuotes(m_request.ownKnownHosts.string()) + " or " + InQuotes(m_request.userKnownHosts.string()),
                fingerprint);
        case SSH_KNOWN_HOSTS_UNKNOWN:
        case SSH_KNOWN_HOSTS_NOT_FOUND:
            break;
        case SSH_KNOWN_HOSTS_ERROR:
        default:
            throw PublishError(PublishFailure::Server,
                               "Cannot check the server's host key: " + std::string(ssh_get_error(m_session.get())));
        }
        if (m_request.acceptHostKey.empty() || !SameHostKeyFingerprint(m_request.acceptHostKey, fingerprint)) {
            throw PublishError(PublishFailure::UnknownHostKey,
                               "The server " + InQuotes(ServerName(m_dest)) +
                                   " is not known yet. Its host key fingerprint is " + fingerprint +
                                   ". Compare it with the one your host publishes before trusting it",
                               fingerprint);
        }
        rememberHostKey();
    }

    void rememberHostKey() {
        char* entry = nullptr;
        if (ssh_session_export_known_hosts_entry(m_session.get(), &entry) != SSH_OK || entry == nullptr) {
            throw PublishError(PublishFailure::Server, "Cannot note the server's host key");
        }
        std::string line = entry;
        ssh_string_free_char(entry);
        if (!line.ends_with('\n')) {
            line += '\n';
        }
        const std::filesystem::path& file = m_request.ownKnownHosts;
        std::string content;
        if (IsExistingFile(file)) {
            content = ReadFileBytes(file);
            if (!content.empty() && !content.ends_with('\n')) {
                content += '\n';
            }
        } else if (file.has_parent_path()) {
            std::error_code error;
            std::filesystem::create_directories(file.parent_path(), error);
            if (error) {
                throw FileError("Cannot create the folder", file.parent_path(), error.message());
            }
        }
        WriteFileAtomic(file, content + line);
        m_hostKeyAdded = true;
    }

    [[noreturn]] void loginRefused(const std::string& how) {
        throw PublishError(PublishFailure::LoginRefused, "The server " + InQuotes(ServerName(m_dest)) +
                                                             " refused the login of user " + InQuotes(m_dest.user) +
                                                             ": " + how);
    }

    void logIn() {
        ssh_session session = m_session.get();
        int status = ssh_userauth_none(session, nullptr);
        if (status == SSH_AUTH_SUCCESS) {
            return;
        }
        if (status == SSH_AUTH_ERROR) {
            throw PublishError(PublishFailure::Server,
                               "The connection failed during the login: " + std::string(ssh_get_error(session)));
        }
        const int methods = ssh_userauth_list(session, nullptr);
        switch (m_request.auth) {
        case SshAuth::Password:
            status = passwordLogin(methods);
            if (status != SSH_AUTH_SUCCESS) {
                loginRefused("wrong user name or password");
            }
            return;
        case SshAuth::KeyFile:
            status = keyLogin();
            if (status != SSH_AUTH_SUCCESS) {
                loginRefused("the key " + InQuotes(m_request.identityFile.string()) +
                             " is not one the server accepts for this user");
            }
            return;
        case SshAuth::Agent:
            if (std::getenv("SSH_AUTH_SOCK") == nullptr) {
                throw PublishError(PublishFailure::NoPassword,
                                   "No ssh-agent is running (SSH_AUTH_SOCK is not set); start one and add your key, "
                                   "or choose a key file or a password");
            }
            status = ssh_userauth_agent(session, nullptr);
            if (status != SSH_AUTH_SUCCESS) {
                loginRefused("none of the keys in your ssh-agent is accepted for this user");
            }
            return;
        }
    }

    int passwordLogin(int methods) {
        if (m_request.password.empty()) {
            throw PublishError(PublishFailure::NoPassword, "A password is needed to log in as " +
                                                               InQuotes(m_dest.user) + " on " +
                                                               InQuotes(ServerName(m_dest)));
        }
        ssh_session session = m_session.get();
        if ((methods & SSH_AUTH_METHOD_PASSWORD) != 0) {
            return ssh_userauth_password(session, nullptr, m_request.password.c_str());
        }
        if ((methods & SSH_AUTH_METHOD_INTERACTIVE) == 0) {
            loginRefused("the server does not accept passwords; use a key file or your ssh-agent");
        }
        // Keyboard-interactive: the password answers each prompt that hides its input.
        int status = ssh_userauth_kbdint(session, nullptr, nullptr);
        for (int round = 0; status == SSH_AUTH_INFO && round < 4; ++round) {
            const int prompts = ssh_userauth_kbdint_getnprompts(session);
            for (int i = 0; i < prompts; ++i) {
                char echo = 0;
                ssh_userauth_kbdint_getprompt(session, static_cast<unsigned>(i), &echo);
                ssh_userauth_kbdint_setanswer(session, static_cast<unsigned>(i),
                                              echo != 0 ? "" : m_request.password.c_str());
            }
            status = ssh_userauth_kbdint(session, nullptr, nullptr);
        }
        return status;
    }

    int keyLogin() {
        const std::filesystem::path& file = m_request.identityFile;
        if (!IsExistingFile(file)) {
            throw FileError("Cannot read the key file", file, "no such file");
        }
        ssh_key raw = nullptr;
        const char* passphrase = m_request.password.empty() ? nullptr : m_request.password.c_str();
        if (ssh_pki_import_privkey_file(file.c_str(), passphrase, nullptr, nullptr, &raw) != SSH_OK) {
            throw PublishError(PublishFailure::LoginRefused,
                               "The key file " + InQuotes(file.string()) +
                                   " cannot be used: it is not a private key, or its passphrase is missing or wrong");
        }
        const Key key(raw);
        return ssh_userauth_publickey(m_session.get(), nullptr, key.get());
    }

    const PublishRequest& m_request;
    const PublishDestination& m_dest;
    std::string m_host;
    Session m_session;
    Sftp m_sftp;
    bool m_hostKeyAdded = false;
};

// The temporary file is removed when the upload does not end in the rename.
class TemporaryRemoteFile {
public:
    TemporaryRemoteFile(SftpConnection& connection, std::string path) : m_connection(connection), m_path(path) {}
    TemporaryRemoteFile(const TemporaryRemoteFile&) = delete;
    TemporaryRemoteFile& operator=(const TemporaryRemoteFile&) = delete;
    ~TemporaryRemoteFile() {
        if (!m_kept) {
            sftp_unlink(m_connection.sftp(), m_path.c_str());
        }
    }
    void keep() { m_kept = true; }

private:
    SftpConnection& m_connection;
    std::string m_path;
    bool m_kept = false;
};

void upload(SftpConnection& connection, const PublishRequest& request, const std::string& temporary,
            std::string_view page) {
    sftp_session sftp = connection.sftp();
    sftp_file file =
        sftp_open(sftp, temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
    if (file == nullptr) {
        throw PublishError(PublishFailure::Server,
                           "Cannot create " + InQuotes(temporary) + " on the server: " + connection.sftpReason());
    }
    std::uint64_t sent = 0;
    bool cancelled = false;
    bool failed = false;
    while (sent < page.size()) {
        if (request.cancelRequested && request.cancelRequested()) {
            cancelled = true;
            break;
        }
        const size_t size = std::min(kChunkBytes, page.size() - sent);
        const ssize_t written = sftp_write(file, page.data() + sent, size);
        if (written <= 0) {
            failed = true;
            break;
        }
        sent += static_cast<std::uint64_t>(written);
        if (request.progress) {
            request.progress(sent, page.size());
        }
    }
    const std::string writeReason = failed ? connection.sftpReason() : std::string();
    const bool closed = sftp_close(file) == SSH_NO_ERROR;
    if (cancelled) {
        throw PublishError(PublishFailure::Cancelled, "Publishing was cancelled; the page on the server is unchanged");
    }
    if (failed || !closed) {
        throw PublishError(PublishFailure::Server,
                           "The upload failed: " + (failed ? writeReason : connection.sftpReason()) +
                               "; the page on the server is unchanged");
    }
}

} // namespace

PublishResult PublishSftp(const PublishRequest& request, std::string_view page) {
    const std::string name = CheckRemoteName(request.remoteName);
    SftpConnection connection(request);
    const PublishDestination& destination = request.destination;
    connection.requireFolder(destination.folder, folderLabel(destination));
    if (!RemoteFolderOf(name).empty()) {
        connection.requireFolder(remotePath(destination, RemoteFolderOf(name)),
                                 InQuotes(remotePath(destination, RemoteFolderOf(name))));
    }
    const std::string target = remotePath(destination, name);
    const std::string temporary = remotePath(destination, TemporaryRemoteName(name));

    PublishResult result;
    result.hostKeyAdded = connection.hostKeyAdded();
    result.bytes = page.size();
    // A temporary file a dropped connection left behind is replaced by this upload, or removed below.
    TemporaryRemoteFile guard(connection, temporary);
    upload(connection, request, temporary, page);

    if (connection.posixRename(temporary, target)) {
        guard.keep();
        return result;
    }
    // Without the extension the plain rename refuses an existing target: rename the old page aside first.
    result.replacedInOneStep = !connection.exists(target);
    if (result.replacedInOneStep) {
        if (sftp_rename(connection.sftp(), temporary.c_str(), target.c_str()) != SSH_NO_ERROR) {
            throw PublishError(PublishFailure::Server, "The server refused to rename the uploaded page to " +
                                                           InQuotes(target) + ": " + connection.sftpReason());
        }
        guard.keep();
        return result;
    }
    const std::string aside =
        remotePath(destination, RemoteFolderOf(name) + "." + RemoteBaseName(name) + ".optiloom-old");
    sftp_unlink(connection.sftp(), aside.c_str());
    if (sftp_rename(connection.sftp(), target.c_str(), aside.c_str()) != SSH_NO_ERROR) {
        throw PublishError(PublishFailure::Server,
                           "The server refused to rename the old page aside: " + connection.sftpReason());
    }
    if (sftp_rename(connection.sftp(), temporary.c_str(), target.c_str()) != SSH_NO_ERROR) {
        const std::string reason = connection.sftpReason();
        sftp_rename(connection.sftp(), aside.c_str(), target.c_str());
        throw PublishError(PublishFailure::Server,
                           "The server refused to rename the uploaded page to " + InQuotes(target) + ": " + reason);
    }
    guard.keep();
    sftp_unlink(connection.sftp(), aside.c_str());
    return result;
}

std::vector<std::string> ListSftp(const PublishRequest& request) {
    SftpConnection connection(request);
    const PublishDestination& destination = request.destination;
    connection.requireFolder(destination.folder, folderLabel(destination));
    sftp_dir dir = sftp_opendir(connection.sftp(), destination.folder.empty() ? "." : destination.folder.c_str());
    if (dir == nullptr) {
        throw PublishError(PublishFailure::Server, "Cannot list the remote folder: " + connection.sftpReason());
    }
    std::vector<std::string> names;
    while (sftp_attributes entry = sftp_readdir(connection.sftp(), dir)) {
        const std::string name = entry->name != nullptr ? entry->name : "";
        sftp_attributes_free(entry);
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    sftp_closedir(dir);
    return names;
}

} // namespace optiloom

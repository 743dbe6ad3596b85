/*
 * Sets up and logs in the SSH session of an SFTP publish. SshLogin keeps references to the SshLink
 * and its destination, which must outlive it. ConfigureSshSession uses it before connecting, to
 * give libssh the request's options. LogInToSsh runs after connecting: it checks the server's host
 * key before any credential is sent, then logs in with the password, the key file or the ssh-agent
 * the request names. Blocking libssh calls are followed by failIfFired or step, so a call the
 * watchdog cut short is reported with the watchdog's reason rather than as a refusal.
 */
#include "sftp_login_internal.h"

#include "connect.h"

#include "publish/known_hosts.h"
#include "utils/file_io.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace optiloom {

namespace {

// Frees a libssh key with ssh_key_free when a Key leaves scope, including when an exception is
// thrown.
struct KeyDeleter {
    void operator()(ssh_key key) const { ssh_key_free(key); }
};
using Key = std::unique_ptr<ssh_key_struct, KeyDeleter>;

// Lives for one call of ConfigureSshSession or LogInToSsh; m_hostKeyAdded is the only state it
// changes.
class SshLogin {
public:
    explicit SshLogin(const SshLink& link) : m_link(link), m_dest(link.request.destination) {}

    bool hostKeyAdded() const { return m_hostKeyAdded; }

    void configure() {
        ssh_session session = m_link.session;
        const unsigned int port = m_dest.port;
        // libssh's own limit only backs the watchdog up, which names a stall or the connect deadline as such.
        const long timeout = std::max(m_link.request.timeoutSeconds, m_link.request.connectTimeoutSeconds) + 5;
        // libssh option values are passed by address; 0 turns off the processing of config files.
        const int noConfig = 0;
        const std::string own = m_link.request.ownKnownHosts.string();
        // Optiloom's own file goes to libssh as the known-hosts file and the user's file as the
        // global one, so both are consulted. With no user file, the own file is given twice.
        const std::string user = m_link.request.userKnownHosts.empty() ? own : m_link.request.userKnownHosts.string();
        // The user's ~/.ssh/config is not read: what is checked and sent is exactly what the request says.
        std::string host = m_dest.host;
        // A bracketed address such as "[::1]" loses its brackets before it is handed to libssh. A
        // host of two characters or fewer is left as it is.
        if (host.size() > 2 && host.front() == '[') {
            host = host.substr(1, host.size() - 2);
        }
        // Setting stops at the first option that fails, and the BadAddress failure quotes the
        // error text libssh keeps for the session.
        if (ssh_options_set(session, SSH_OPTIONS_PROCESS_CONFIG, &noConfig) != SSH_OK ||
            ssh_options_set(session, SSH_OPTIONS_HOST, host.c_str()) != SSH_OK ||
            ssh_options_set(session, SSH_OPTIONS_PORT, &port) != SSH_OK ||
            ssh_options_set(session, SSH_OPTIONS_USER, m_dest.user.c_str()) != SSH_OK ||
            ssh_options_set(session, SSH_OPTIONS_TIMEOUT, &timeout) != SSH_OK ||
            ssh_options_set(session, SSH_OPTIONS_KNOWNHOSTS, own.c_str()) != SSH_OK ||
            ssh_options_set(session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, user.c_str()) != SSH_OK) {
            throw PublishError(PublishFailure::BadAddress,
                               "Cannot set up the SSH session: " + std::string(ssh_get_error(session)));
        }
    }

    void checkHostKey() {
        // The revoked check runs before the known-hosts verdict, because libssh alone would report
        // a revoked key as merely unknown. No credential is sent before this method returns.
        const Key key = serverKey();
        const std::string fingerprint = keyFingerprint(key.get());
        refuseRevoked(key.get(), fingerprint);
        // libssh compares the server's key with the two known-hosts files that configure set.
        switch (ssh_session_is_known_server(m_link.session)) {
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
                    InQuotes(m_link.request.ownKnownHosts.string()) + " or " +
                    InQuotes(m_link.request.userKnownHosts.string()),
                fingerprint);
        // An unknown host does not return here; it falls through to the fingerprint check below.
        case SSH_KNOWN_HOSTS_UNKNOWN:
        case SSH_KNOWN_HOSTS_NOT_FOUND:
            break;
        case SSH_KNOWN_HOSTS_ERROR:
        default:
            throw PublishError(PublishFailure::Server,
                               "Cannot check the server's host key: " + std::string(ssh_get_error(m_link.session)));
        }
        // An unknown key is accepted only when the request names this fingerprint, as compared by
        // SameHostKeyFingerprint. The key is then written to the own known-hosts file.
        if (m_link.request.acceptHostKey.empty() ||
            !SameHostKeyFingerprint(m_link.request.acceptHostKey, fingerprint)) {
            throw PublishError(PublishFailure::UnknownHostKey,
                               "The server " + InQuotes(ServerName(m_dest)) +
                                   " is not known yet. Its host key fingerprint is " + fingerprint +
                                   ". Compare it with the one your host publishes before trusting it",
                               fingerprint);
        }
        rememberHostKey();
    }

    void logIn() {
        ssh_session session = m_link.session;
        // The "none" method lets a server admit the user without credentials. When it does not,
        // libssh learns which methods the server accepts, which ssh_userauth_list reads below.
        int status = ssh_userauth_none(session, nullptr);
        // Coming after the call, step lets the server's answer restart the stall clock. It throws
        // if the watchdog fired or a cancel was asked for.
        m_link.step();
        if (status == SSH_AUTH_SUCCESS) {
            return;
        }
        if (status == SSH_AUTH_ERROR) {
            throw PublishError(PublishFailure::Server,
                               "The connection failed during the login: " + std::string(ssh_get_error(session)));
        }
        const int methods = ssh_userauth_list(session, nullptr);
        switch (m_link.request.auth) {
        case SshAuth::Password:
            status = passwordLogin(methods);
            // Checked before the status, so a login the watchdog cut off is reported as stalled or
            // cancelled, not as a wrong password.
            m_link.failIfFired();
            if (status != SSH_AUTH_SUCCESS) {
                loginRefused("wrong user name or password");
            }
            return;
        case SshAuth::KeyFile:
            status = keyLogin();
            m_link.failIfFired();
            if (status != SSH_AUTH_SUCCESS) {
                loginRefused("the key " + InQuotes(m_link.request.identityFile.string()) +
                             " is not one the server accepts for this user");
            }
            return;
        case SshAuth::Agent:
            // Checked before trying the agent, so a missing agent gets its own NoPassword message
            // instead of a login refusal.
            if (std::getenv("SSH_AUTH_SOCK") == nullptr) {
                throw PublishError(PublishFailure::NoPassword,
                                   "No ssh-agent is running (SSH_AUTH_SOCK is not set); start one and add your key, "
                                   "or choose a key file or a password");
            }
            status = agentLogin();
            if (status != SSH_AUTH_SUCCESS) {
                loginRefused("none of the keys in your ssh-agent is accepted for this user");
            }
            return;
        }
    }

private:
    // Wraps the raw key so that every path frees it. When fetching fails, the watchdog's reason,
    // if it fired, is thrown instead of "sent no host key".
    Key serverKey() {
        ssh_key raw = nullptr;
        if (ssh_get_server_publickey(m_link.session, &raw) != SSH_OK) {
            m_link.failIfFired();
            throw PublishError(PublishFailure::Server,
                               "The server " + InQuotes(ServerName(m_dest)) + " sent no host key");
        }
        return Key(raw);
    }

    // libssh skips the "@revoked" lines of a known-hosts file, which would make a revoked key merely unknown.
    void refuseRevoked(ssh_key key, const std::string& fingerprint) {
        // The key is exported as base64 so that IsRevokedHostKey can look it up in the user's file
        // first, then in the own file.
        char* blob = nullptr;
        if (ssh_pki_export_pubkey_base64(key, &blob) != SSH_OK || blob == nullptr) {
            throw PublishError(PublishFailure::Server, "Cannot read the server's host key");
        }
        const std::string base64 = blob;
        ssh_string_free_char(blob);
        for (const std::filesystem::path& file : {m_link.request.userKnownHosts, m_link.request.ownKnownHosts}) {
            if (IsRevokedHostKey(file, base64)) {
                throw PublishError(PublishFailure::HostKeyChanged,
                                   "REVOKED HOST KEY DETECTED: the server " + InQuotes(ServerName(m_dest)) +
                                       " shows the key " + fingerprint + ", which " + InQuotes(file.string()) +
                                       " marks as revoked. Nothing was sent. Ask your host for its current key",
                                   fingerprint);
            }
        }
    }

    // The SHA-256 hash becomes libssh's printable fingerprint, the form quoted in the messages and
    // matched against acceptHostKey. The hash and the text are released with libssh's own
    // functions.
    std::string keyFingerprint(ssh_key key) {
        unsigned char* hash = nullptr;
        size_t length = 0;
        if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != SSH_OK) {
            throw PublishError(PublishFailure::Server, "Cannot hash the server's host key");
        }
        char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
        ssh_clean_pubkey_hash(&hash);
        std::string fingerprint = text != nullptr ? text : "";
        ssh_string_free_char(text);
        return fingerprint;
    }

    // The entry libssh builds for this session's host and key goes only into the own known-hosts
    // file, never into the user's.
    void rememberHostKey() {
        char* entry = nullptr;
        if (ssh_session_export_known_hosts_entry(m_link.session, &entry) != SSH_OK || entry == nullptr) {
            throw PublishError(PublishFailure::Server, "Cannot note the server's host key");
        }
        const std::string line = entry;
        ssh_string_free_char(entry);
        AppendKnownHost(m_link.request.ownKnownHosts, line);
        m_hostKeyAdded = true;
    }

    // Being [[noreturn]], it can end a branch in the callers without a return after it.
    [[noreturn]] void loginRefused(const std::string& how) {
        throw PublishError(PublishFailure::LoginRefused, "The server " + InQuotes(ServerName(m_dest)) +
                                                             " refused the login of user " + InQuotes(m_dest.user) +
                                                             ": " + how);
    }

    // Tries the keys the agent offers. failIfFired turns a cut made by the watchdog into the
    // watchdog's own failure.
    int agentLogin() {
        const int status = ssh_userauth_agent(m_link.session, nullptr);
        m_link.failIfFired();
        return status;
    }

    // A secret the request does not hold, asked for while the stall clock waits for the user, not the server.
    std::optional<std::string> askSecret(SecretKind kind) {
        // With no askSecret callback the user cannot be asked, and the caller gets no secret.
        if (!m_link.request.askSecret) {
            return std::nullopt;
        }
        // The stall clock is off while the user answers, so a slow answer is not taken for a
        // stalled server; it is turned on again afterwards.
        m_link.watchdog.setStallClock(false);
        std::optional<std::string> secret = m_link.request.askSecret(kind);
        m_link.watchdog.setStallClock(true);
        return secret;
    }

    int passwordLogin(int methods) {
        // With an empty password, the agent is tried first when the request allows it and an agent
        // socket is set; only then is the user asked.
        std::string password = m_link.request.password;
        if (password.empty()) {
            if (m_link.request.agentWithoutPassword && std::getenv("SSH_AUTH_SOCK") != nullptr &&
                agentLogin() == SSH_AUTH_SUCCESS) {
                return SSH_AUTH_SUCCESS;
            }
            password = askSecret(SecretKind::Password).value_or("");
        }
        if (password.empty()) {
            throw PublishError(PublishFailure::NoPassword, "A password is needed to log in as " +
                                                               InQuotes(m_dest.user) + " on " +
                                                               InQuotes(ServerName(m_dest)));
        }
        ssh_session session = m_link.session;
        // Plain password authentication is used when the server lists it; keyboard-interactive is
        // used otherwise.
        if ((methods & SSH_AUTH_METHOD_PASSWORD) != 0) {
            return ssh_userauth_password(session, nullptr, password.c_str());
        }
        if ((methods & SSH_AUTH_METHOD_INTERACTIVE) == 0) {
            loginRefused("the server does not accept passwords; use a key file or your ssh-agent");
        }
        // Keyboard-interactive: the password answers each prompt that hides its input.
        int status = ssh_userauth_kbdint(session, nullptr, nullptr);
        // At most five ssh_userauth_kbdint calls are made: the first, plus four answered rounds. A
        // status still SSH_AUTH_INFO after the last round is returned, and logIn treats it as a
        // refusal.
        for (int round = 0; status == SSH_AUTH_INFO && round < 4; ++round) {
            const int prompts = ssh_userauth_kbdint_getnprompts(session);
            for (int i = 0; i < prompts; ++i) {
                char echo = 0;
                ssh_userauth_kbdint_getprompt(session, static_cast<unsigned>(i), &echo);
                // A prompt that echoes its input gets an empty answer; a hidden prompt gets the
                // password.
                ssh_userauth_kbdint_setanswer(session, static_cast<unsigned>(i), echo != 0 ? "" : password.c_str());
            }
            status = ssh_userauth_kbdint(session, nullptr, nullptr);
        }
        return status;
    }

    int keyLogin() {
        const std::filesystem::path& file = m_link.request.identityFile;
        // A missing key file is reported as a FileError before libssh sees the path.
        if (!IsExistingFile(file)) {
            throw FileError("Cannot read the key file", file, "no such file");
        }
        ssh_key raw = nullptr;
        std::string passphrase = m_link.request.password;
        // The request's password doubles as the key's passphrase. An empty one is passed as null,
        // so a key without a passphrase opens directly.
        bool imported = ssh_pki_import_privkey_file(file.c_str(), passphrase.empty() ? nullptr : passphrase.c_str(),
                                                    nullptr, nullptr, &raw) == SSH_OK;
        // A key that does not open without a passphrase asks for one, once; a file that is no key never does.
        if (!imported && passphrase.empty() && ReadFileBytes(file).find("PRIVATE KEY") != std::string::npos) {
            passphrase = askSecret(SecretKind::Passphrase).value_or("");
            // An empty answer is not tried, so it ends in the failure below.
            imported = !passphrase.empty() &&
                       ssh_pki_import_privkey_file(file.c_str(), passphrase.c_str(), nullptr, nullptr, &raw) == SSH_OK;
        }
        if (!imported) {
            throw PublishError(PublishFailure::LoginRefused,
                               "The key file " + InQuotes(file.string()) +
                                   " cannot be used: it is not a private key, or its passphrase is missing or wrong");
        }
        // The private key is freed when key leaves scope, after the publickey attempt.
        const Key key(raw);
        return ssh_userauth_publickey(m_link.session, nullptr, key.get());
    }

    // References only: the SshLink, its request and the destination must outlive this object.
    const SshLink& m_link;
    const PublishDestination& m_dest;
    bool m_hostKeyAdded = false;
};

} // namespace

// Called right after blocking libssh calls, so a call the watchdog broke is reported with the
// watchdog's reason, along with the transfer timeout.
void SshLink::failIfFired() const {
    ThrowIfFired(watchdog, request.destination, request.timeoutSeconds);
}

// A fired watchdog is reported before progress restarts the stall clock; a cancel is checked last.
void SshLink::step() const {
    failIfFired();
    watchdog.progressed();
    if (request.cancelRequested && request.cancelRequested()) {
        ThrowCancelled();
    }
}

// The temporary SshLogin lives only for configure, so no login state carries over to LogInToSsh.
void ConfigureSshSession(const SshLink& link) {
    SshLogin(link).configure();
}

bool LogInToSsh(const SshLink& link) {
    // The host key is checked before logIn, so no credential is sent to an unchecked server.
    SshLogin login(link);
    login.checkHostKey();
    login.logIn();
    return login.hostKeyAdded();
}

} // namespace optiloom

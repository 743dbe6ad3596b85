// Real servers on 127.0.0.1 for the publishing tests: OpenSSH's sshd and an FTP-over-TLS server (pyftpdlib),
// each with throwaway keys in its own temporary folder, started by the test and stopped with it.
#pragma once

#include "support/process.h"
#include "support/temp_dir.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <thread>

namespace optiloom::test {

namespace fs = std::filesystem;

// How long a server may take to start listening before the test fails.
inline constexpr std::chrono::seconds kServerStartLimit{20};

inline std::string CurrentUserName() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr ? entry->pw_name : "root";
}

inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The names in a folder, sorted.
inline std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Empties a server's site between tests.
inline void ClearFolder(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        fs::remove_all(entry.path());
    }
}

// A loopback port nobody listens on at the moment of asking.
inline int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("no free loopback port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

inline bool AcceptsConnections(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// A server started by start() on the port it is told, tried on other free loopback ports when it does not come
// up (another program may take a port between the asking and the listening); nullptr when it never did.
template <typename Start> std::unique_ptr<ChildProcess> StartOnFreePort(int& port, const Start& start) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        port = FreeLoopbackPort();
        std::unique_ptr<ChildProcess> process = start();
        const auto deadline = std::chrono::steady_clock::now() + kServerStartLimit;
        while (std::chrono::steady_clock::now() < deadline && process->running() && !AcceptsConnections(port)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (process->running() && AcceptsConnections(port)) {
            return process;
        }
    }
    return nullptr;
}

inline void MakeKeyPair(const fs::path& privateKey) {
    const RunResult made = RunProgram(
        {"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "optiloom-test", "-f", privateKey.string()});
    if (made.status != 0) {
        throw std::runtime_error("ssh-keygen failed: " + made.err);
    }
}

// sshd -D on a free loopback port: one host key, one authorized client key, OpenSSH's sftp-server starting in
// site() and logging each request (log()); or, given another command, every login runs that command instead (git-shell
// for the git tests). sftpOptions go to the SFTP server ("-P posix-rename" refuses that request).
class SshServer {
public:
    explicit SshServer(std::string forceCommand = {}, std::string sftpOptions = {})
        : m_forceCommand(std::move(forceCommand)), m_sftpOptions(std::move(sftpOptions)) {
        fs::create_directories(site());
        MakeKeyPair(m_dir.path() / "host_key");
        MakeKeyPair(clientKey());
        MakeKeyPair(strangerKey());
        fs::copy_file(m_dir.path() / "client_key.pub", m_dir.path() / "authorized_keys");
        // sshd checks that its privilege separation folder exists before it listens.
        std::error_code ignored;
        fs::create_directories("/run/sshd", ignored);
        m_process = StartOnFreePort(m_port, [this] {
            writeConfig();
            return std::make_unique<ChildProcess>(
                std::vector<std::string>{"/usr/sbin/sshd", "-D", "-e", "-f", (m_dir.path() / "sshd_config").string()},
                m_dir.path() / "sshd.log");
        });
        if (!m_process) {
            throw std::runtime_error("sshd did not start: " + ReadText(m_dir.path() / "sshd.log"));
        }
    }

    int port() const { return m_port; }
    const fs::path& folder() const { return m_dir.path(); }
    // What sshd and its SFTP sessions logged so far ("open \"...\" flags ...", "posix-rename old ... new ...").
    std::string log() const {
        std::error_code missing;
        return fs::exists(m_dir.path() / "sftp.log", missing) ? ReadText(m_dir.path() / "sftp.log") : std::string();
    }
    fs::path site() const { return m_dir.path() / "site"; }
    fs::path clientKey() const { return m_dir.path() / "client_key"; }
    // A key the server does not accept.
    fs::path strangerKey() const { return m_dir.path() / "stranger_key"; }
    std::string user() const { return CurrentUserName(); }
    // SIGSTOP: sshd and every session it runs stop answering, as a stalled server does; SIGCONT resumes them.
    // Sessions start sessions of their own (setsid), so they are found by their parents, not their group.
    void signalAll(int number) const {
        std::vector<pid_t> family = {m_process->pid()};
        for (size_t known = 0; known != family.size();) {
            known = family.size();
            for (const auto& entry : fs::directory_iterator("/proc")) {
                const std::string name = entry.path().filename().string();
                if (name.find_first_not_of("0123456789") != std::string::npos) {
                    continue;
                }
                const std::string stat = ReadText(entry.path() / "stat");
                const size_t close = stat.rfind(')');
                if (close == std::string::npos) {
                    continue;
                }
                // "pid (comm) state ppid ..."
                const pid_t parent = static_cast<pid_t>(std::atol(stat.c_str() + close + 4));
                const pid_t pid = static_cast<pid_t>(std::stol(name));
                if (std::find(family.begin(), family.end(), parent) != family.end() &&
                    std::find(family.begin(), family.end(), pid) == family.end()) {
                    family.push_back(pid);
                }
            }
        }
        for (const pid_t pid : family) {
            ::kill(pid, number);
        }
    }
    std::string address(const std::string& folder = "") const {
        return "sftp://" + user() + "@127.0.0.1:" + std::to_string(m_port) + "/" + folder;
    }

    // The host key's SHA256 fingerprint as ssh-keygen prints it.
    std::string fingerprint() const {
        const RunResult listed =
            RunProgram({"/usr/bin/ssh-keygen", "-l", "-E", "sha256", "-f", (m_dir.path() / "host_key.pub").string()});
        const size_t start = listed.out.find("SHA256:");
        return listed.out.substr(start, listed.out.find(' ', start) - start);
    }

    // A known-hosts line for this server's address with the given public key file's key.
    std::string knownHostsLine(const fs::path& publicKey) const {
        const std::string key = ReadText(publicKey);
        const size_t comment = key.rfind(' ');
        return "[127.0.0.1]:" + std::to_string(m_port) + " " + key.substr(0, comment) + "\n";
    }
    std::string knownHostsLine() const { return knownHostsLine(m_dir.path() / "host_key.pub"); }

private:
    void writeConfig() const {
        const fs::path& dir = m_dir.path();
        WriteText(dir / "sshd_config",
                  "Port " + std::to_string(m_port) +
                      "\n"
                      "ListenAddress 127.0.0.1\n"
                      "HostKey " +
                      (dir / "host_key").string() +
                      "\n"
                      "PidFile none\n"
                      "AuthorizedKeysFile " +
                      (dir / "authorized_keys").string() +
                      "\n"
                      "StrictModes no\n"
                      "PubkeyAuthentication yes\n"
                      "PasswordAuthentication no\n"
                      "KbdInteractiveAuthentication no\n"
                      "UsePAM no\n"
                      "PermitRootLogin prohibit-password\n"
                      "MaxStartups 50\n"
                      "LogLevel ERROR\n"
                      "Subsystem sftp internal-sftp\n"
                      "ForceCommand " +
                      (m_forceCommand.empty() ? "exec /usr/lib/openssh/sftp-server -e -l INFO " + m_sftpOptions +
                                                    " -d " + site().string() + " 2>>" + (dir / "sftp.log").string()
                                              : m_forceCommand) +
                      "\n");
    }

    std::string m_forceCommand;
    std::string m_sftpOptions;
    TempDir m_dir;
    int m_port = 0;
    std::unique_ptr<ChildProcess> m_process;
};

// A listener on 127.0.0.1 that takes connections and never says a word.
class SilentListener {
public:
    SilentListener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_fd, 16) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        m_port = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(m_fd); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// pyftpdlib's TLS handler on a loopback port it picks: TLS required on the control and the data connections,
// a self-signed certificate (for 127.0.0.1 and localhost) made at start, one user with a password.
class FtpsServer {
public:
    static constexpr const char* kUser = "webmaster";
    static constexpr const char* kPassword = "correct horse 7";

    // reportModeInMlst: MLST names a file's "unix.mode" too (ProFTPD, Pure-FTPd); else only LIST shows it.
    // hideDotFiles: no listing shows names that start with a dot (vsftpd's default). readOnly: the user may not
    // write. renameRefusesExisting: a rename onto an existing name is refused (550), as some servers do; with
    // cutAfterAside the two renames after the first that puts a file aside fail, once.
    explicit FtpsServer(bool reportModeInMlst = false, bool hideDotFiles = false, bool readOnly = false,
                        bool renameRefusesExisting = false, bool cutAfterAside = false) {
        fs::create_directories(site());
        std::vector<std::string> command{"/usr/bin/python3", std::string(OPTILOOM_FTPS_SERVER_SCRIPT),
                                         site().string(),    kUser,
                                         kPassword,          certificate().string()};
        if (reportModeInMlst) {
            command.emplace_back("mlst-unix-mode");
        }
        if (hideDotFiles) {
            command.emplace_back("hide-dot-files");
        }
        if (readOnly) {
            command.emplace_back("read-only");
        }
        if (renameRefusesExisting) {
            command.emplace_back("rename-refuses-existing");
        }
        if (cutAfterAside) {
            command.emplace_back("cut-after-aside");
        }
        m_process = std::make_unique<ChildProcess>(command, m_dir.path() / "ftpd.log");
        const std::optional<std::string> ready = m_process->readLine(kServerStartLimit);
        if (!ready || !ready->starts_with("ready ")) {
            throw std::runtime_error("the FTP-over-TLS server did not start: " + ReadText(m_dir.path() / "ftpd.log"));
        }
        const size_t space = ready->find(' ', 6);
        m_port = std::stoi(ready->substr(6, space - 6));
        m_fingerprint = ready->substr(space + 1);
    }

    int port() const { return m_port; }
    fs::path site() const { return m_dir.path() / "site"; }
    fs::path certificate() const { return m_dir.path() / "server.pem"; }
    const std::string& fingerprint() const { return m_fingerprint; }
    // The server's log: "STOR /site/... completed=1 ...", "RNTO /site/... 250", "MKD /site/... 257" lines.
    std::string log() const { return ReadText(m_dir.path() / "ftpd.log"); }
    std::string address(const std::string& folder = "") const {
        return std::string("ftps://") + kUser + "@127.0.0.1:" + std::to_string(m_port) + "/" + folder;
    }

private:
    TempDir m_dir;
    int m_port = 0;
    std::string m_fingerprint;
    std::unique_ptr<ChildProcess> m_process;
};

} // namespace optiloom::test

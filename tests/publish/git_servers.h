// Git repositories served on 127.0.0.1 for the publishing tests: bare repositories made with git itself, served
// over HTTPS by git http-backend behind lighttpd (basic authentication, a self-signed certificate) and over SSH by
// the tests' own sshd running git-shell. Each server starts with the test suite and stops with it.
#pragma once

#include "test_servers.h"

namespace optiloom::test {

// git with a fixed identity and no user or system configuration, so the tests see git's defaults.
inline RunResult Git(const std::vector<std::string>& args, const fs::path& workDir = {}) {
    std::vector<std::string> command{
        "/usr/bin/git",           "-c", "user.name=Someone Else", "-c", "user.email=someone@example.invalid", "-c",
        "init.defaultBranch=main"};
    command.insert(command.end(), args.begin(), args.end());
    return RunProgram(command, {}, {{"GIT_CONFIG_NOSYSTEM", "1"}, {"GIT_CONFIG_GLOBAL", "/dev/null"}}, workDir);
}

// git's output, or the test fails with git's complaint.
inline std::string GitOut(const std::vector<std::string>& args, const fs::path& workDir = {}) {
    const RunResult run = Git(args, workDir);
    if (run.status != 0) {
        throw std::runtime_error("git failed: " + run.err);
    }
    return run.out;
}

// A folder of bare repositories, each made empty or with a branch holding the given files.
class GitRepositories {
public:
    fs::path root() const { return m_dir.path() / "repositories"; }
    fs::path path(const std::string& name) const { return root() / name; }

    // An empty bare repository: no commit, no branch.
    fs::path makeEmpty(const std::string& name) const {
        fs::create_directories(root());
        GitOut({"init", "-q", "--bare", path(name).string()});
        return path(name);
    }

    // A bare repository whose branch holds files (name -> content), committed by "Someone Else".
    fs::path makeWithBranch(const std::string& name, const std::string& branch,
                            const std::map<std::string, std::string>& files) const {
        const fs::path repository = makeEmpty(name);
        commitTo(repository, branch, files, "Someone else's site");
        return repository;
    }

    // Another clone's commit on top of the branch (or starting it), pushed with git: someone else publishing.
    void commitTo(const fs::path& repository, const std::string& branch,
                  const std::map<std::string, std::string>& files, const std::string& message) const {
        const TempDir work;
        GitOut({"init", "-q", work.path().string()});
        if (Git({"--git-dir", repository.string(), "rev-parse", "--verify", "-q", branch}).status == 0) {
            GitOut({"fetch", "-q", repository.string(), branch}, work.path());
            GitOut({"checkout", "-q", "FETCH_HEAD"}, work.path());
        }
        for (const auto& [file, content] : files) {
            fs::create_directories((work.path() / file).parent_path());
            WriteText(work.path() / file, content);
        }
        GitOut({"add", "-A"}, work.path());
        GitOut({"commit", "-q", "-m", message}, work.path());
        GitOut({"push", "-q", repository.string(), "HEAD:refs/heads/" + branch}, work.path());
    }

    // A hook of the repository (pre-receive, update...), a shell script.
    void hook(const fs::path& repository, const std::string& name, const std::string& script) const {
        const fs::path file = repository / "hooks" / name;
        WriteText(file, "#!/bin/sh\n" + script);
        fs::permissions(file, fs::perms::owner_all);
    }

private:
    TempDir m_dir;
};

// lighttpd on a free loopback port with TLS (a self-signed certificate for 127.0.0.1), git http-backend under
// /git/ behind basic authentication: "writer" may push, "reader" may only fetch (the backend refuses it
// receive-pack with 403, as the hosts do for a token without write access).
class GitHttpsServer {
public:
    static constexpr const char* kWriter = "writer";
    static constexpr const char* kWriterToken = "ghp_writer-token-7";
    static constexpr const char* kReader = "reader";
    static constexpr const char* kReaderToken = "ghp_reader-token-3";

    explicit GitHttpsServer(const fs::path& repositories) {
        const fs::path& dir = m_dir.path();
        const RunResult made =
            RunProgram({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                        "-nodes", "-keyout", (dir / "key.pem").string(), "-out", certificate().string(), "-days", "2",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"});
        if (made.status != 0) {
            throw std::runtime_error("openssl failed: " + made.err);
        }
        const std::string fingerprint =
            RunProgram({"/usr/bin/openssl", "x509", "-noout", "-fingerprint", "-sha256", "-in", certificate().string()})
                .out;
        m_fingerprint = "SHA256:" + fingerprint.substr(fingerprint.find('=') + 1);
        while (!m_fingerprint.empty() && (m_fingerprint.back() == '\n' || m_fingerprint.back() == '\r')) {
            m_fingerprint.pop_back();
        }
        WriteText(dir / "server.pem", ReadText(dir / "key.pem") + ReadText(certificate()));
        WriteText(dir / "users",
                  std::string(kWriter) + ":" + kWriterToken + "\n" + kReader + ":" + kReaderToken + "\n");
        WriteText(dir / "backend.cgi", "#!/bin/sh\n"
                                       "case \"$QUERY_STRING$PATH_INFO\" in\n"
                                       "*git-receive-pack*)\n"
                                       "    if [ \"$REMOTE_USER\" != writer ]; then\n"
                                       "        printf 'Status: 403 Forbidden\\r\\nContent-Type: text/plain\\r\\n\\r\\n"
                                       "Write access to repository not granted.\\n'\n"
                                       "        exit 0\n"
                                       "    fi;;\n"
                                       "esac\n"
                                       "GIT_PROJECT_ROOT='" +
                                           repositories.string() +
                                           "' GIT_HTTP_EXPORT_ALL=1 exec /usr/lib/git-core/git-http-backend\n");
        fs::permissions(dir / "backend.cgi", fs::perms::owner_all);
        fs::create_directories(dir / "www");
        m_process = StartOnFreePort(m_port, [this, &dir] {
            writeConfig();
            return std::make_unique<ChildProcess>(
                std::vector<std::string>{"/usr/sbin/lighttpd", "-D", "-f", (dir / "lighttpd.conf").string()},
                dir / "lighttpd.log");
        });
        if (!m_process) {
            throw std::runtime_error("lighttpd did not start: " + ReadText(dir / "lighttpd.log") +
                                     ReadText(dir / "error.log"));
        }
    }

    int port() const { return m_port; }
    // SIGSTOP: the server stops answering, as a stalled one does; SIGCONT resumes it.
    void signal(int number) const { ::kill(m_process->pid(), number); }
    fs::path certificate() const { return m_dir.path() / "cert.pem"; }
    const std::string& fingerprint() const { return m_fingerprint; }
    std::string address(const std::string& repository, const std::string& user = kWriter) const {
        return "git+https://" + user + "@127.0.0.1:" + std::to_string(m_port) + "/git/" + repository;
    }

private:
    void writeConfig() const {
        const fs::path& dir = m_dir.path();
        WriteText(dir / "lighttpd.conf",
                  "server.modules = (\"mod_auth\", \"mod_authn_file\", \"mod_alias\", \"mod_cgi\", \"mod_openssl\")\n"
                  "server.bind = \"127.0.0.1\"\n"
                  "server.port = " +
                      std::to_string(m_port) +
                      "\n"
                      "server.document-root = \"" +
                      (dir / "www").string() +
                      "\"\n"
                      "server.errorlog = \"" +
                      (dir / "error.log").string() +
                      "\"\n"
                      "ssl.engine = \"enable\"\n"
                      "ssl.pemfile = \"" +
                      (dir / "server.pem").string() +
                      "\"\n"
                      "alias.url = (\"/git\" => \"" +
                      (dir / "backend.cgi").string() +
                      "\")\n"
                      "$HTTP[\"url\"] =~ \"^/git\" { cgi.assign = (\"\" => \"\") }\n"
                      "auth.backend = \"plain\"\n"
                      "auth.backend.plain.userfile = \"" +
                      (dir / "users").string() +
                      "\"\n"
                      "auth.require = (\"/git\" => (\"method\" => \"basic\", \"realm\" => \"git\", "
                      "\"require\" => \"valid-user\"))\n");
    }

    TempDir m_dir;
    int m_port = 0;
    std::string m_fingerprint;
    std::unique_ptr<ChildProcess> m_process;
};

// The sshd of the SFTP tests with git-shell as every login's command: only git-upload-pack and git-receive-pack
// of a repository given by its absolute path run.
inline constexpr const char* kGitShellCommand = "/usr/bin/git-shell -c \"$SSH_ORIGINAL_COMMAND\"";

} // namespace optiloom::test

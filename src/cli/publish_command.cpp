// optiloom-cli publish: a page file uploaded to the user's web host over SFTP or FTP over TLS, and
// optiloom-cli password: the login password kept in the desktop's keyring.
#include "publish_support.h"

#include "commands.h"

#include "publish/destination.h"
#include "publish/helper_records.h"
#include "publish/known_hosts.h"
#include "transfer/connect.h"
#include "transfer/keyring.h"
#include "transfer/publisher.h"
#include "utils/file_io.h"

#include <charconv>
#include <csignal>
#include <iostream>
#include <iterator>
#include <memory>
#include <poll.h>
#include <unistd.h>

namespace optiloom::cli {

namespace {

// SIGTERM or SIGINT during a transfer: stop it within a second, removing the temporary file on the server when it
// still answers (the window cancels its helper this way). A connection the watchdog shut down must not kill the
// program with SIGPIPE on the way out.
volatile std::sig_atomic_t g_stopRequested = 0;

void requestStop(int) {
    g_stopRequested = 1;
}

class StopOnSignal {
public:
    StopOnSignal() {
        g_stopRequested = 0;
        m_term = std::signal(SIGTERM, requestStop);
        m_interrupt = std::signal(SIGINT, requestStop);
        m_pipe = std::signal(SIGPIPE, SIG_IGN);
    }
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;
    ~StopOnSignal() {
        std::signal(SIGTERM, m_term);
        std::signal(SIGINT, m_interrupt);
        std::signal(SIGPIPE, m_pipe);
    }

private:
    void (*m_term)(int) = SIG_DFL;
    void (*m_interrupt)(int) = SIG_DFL;
    void (*m_pipe)(int) = SIG_DFL;
};

bool stopRequested() {
    return g_stopRequested != 0;
}

// One line for the user: as it is, or as a "text" record for the program that drives the helper.
void say(const PublishOptions& options, std::ostream& out, const std::string& line) {
    if (options.machineReadable) {
        out << FormatHelperRecord({HelperRecordKind::Text, 0, 0, line, {}}) << '\n';
    } else {
        out << line << '\n';
    }
    out.flush();
}

void record(std::ostream& out, const HelperRecord& entry) {
    out << FormatHelperRecord(entry) << '\n';
    out.flush();
}

// A line a program driving the helper writes on its standard input when asked; nullopt when the input ends or
// the helper is asked to stop. Read byte by byte, so nothing beyond the line is consumed.
std::optional<std::string> readAnswerLine() {
    std::string line;
    for (;;) {
        if (stopRequested()) {
            return std::nullopt;
        }
        pollfd entry{STDIN_FILENO, POLLIN, 0};
        if (::poll(&entry, 1, 50) <= 0) {
            continue;
        }
        char c = 0;
        const ssize_t read = ::read(STDIN_FILENO, &c, 1);
        if (read <= 0) {
            return line.empty() ? std::nullopt : std::optional<std::string>(line);
        }
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            return line;
        }
        line += c;
    }
}

// The password for scripts: standard input up to its first line break; a stop while it waits is a cancel.
std::string readPasswordFromStdin() {
    std::optional<std::string> password = readAnswerLine();
    if (stopRequested()) {
        ThrowCancelled();
    }
    return password.value_or("");
}

PublishDestination parseTo(const PublishOptions& options, std::string_view command) {
    if (!options.to) {
        throw UsageError(std::string(command) + ": --to URL is needed (sftp://user@host/folder/ or "
                                                "ftps://user@host/folder/)");
    }
    try {
        return ParseDestination(*options.to);
    } catch (const PublishError& error) {
        throw UsageError(std::string(command) + ": " + error.what());
    }
}

// How one run gets its secrets: the keyring looked up beside the connection, and what was typed, kept for
// --save-password.
struct SecretSource {
    std::unique_ptr<KeyringLookup> keyring;
    std::string typed;
    bool toldNoKeyring = false;
};

constexpr std::chrono::milliseconds kKeyringLimit{1000};

// Fills in how the login proves itself: --identity, --agent, --password-stdin, or the keyring and then, with
// --ask-stdin, a "need password" record answered on standard input.
void chooseLogin(const PublishOptions& options, PublishRequest& request, SecretSource& source, std::ostream& out,
                 std::ostream& err) {
    const bool sftp = request.destination.protocol == PublishProtocol::Sftp;
    const auto askOnStdin = [&options, &out, &source](SecretKind kind) -> std::optional<std::string> {
        if (!options.askStdin) {
            return std::nullopt;
        }
        record(out, {kind == SecretKind::Password ? HelperRecordKind::NeedPassword : HelperRecordKind::NeedPassphrase,
                     0,
                     0,
                     {},
                     {}});
        std::optional<std::string> answer = readAnswerLine();
        if (stopRequested()) {
            ThrowCancelled();
        }
        if (answer && kind == SecretKind::Password) {
            source.typed = *answer;
        }
        return answer;
    };
    if (options.identity) {
        request.auth = SshAuth::KeyFile;
        request.identityFile = ExpandHomeFolder(*options.identity);
        if (options.passwordStdin) {
            request.password = readPasswordFromStdin();
        }
        request.askSecret = askOnStdin;
        return;
    }
    if (options.agent) {
        request.auth = SshAuth::Agent;
        return;
    }
    request.auth = SshAuth::Password;
    if (options.passwordStdin) {
        request.password = readPasswordFromStdin();
        source.typed = request.password;
        return;
    }
    source.keyring = std::make_unique<KeyringLookup>(request.destination);
    request.askSecret = [&options, &source, &out, &err, askOnStdin](SecretKind kind) -> std::optional<std::string> {
        if (kind == SecretKind::Password) {
            if (std::optional<std::string> kept = source.keyring->password(kKeyringLimit, stopRequested)) {
                return kept;
            }
            if (stopRequested()) {
                ThrowCancelled();
            }
            if (source.keyring->unavailable() && !source.toldNoKeyring) {
                source.toldNoKeyring = true;
                if (options.machineReadable) {
                    record(out, {HelperRecordKind::NoKeyring, 0, 0, {}, {}});
                }
                if (!options.askStdin) {
                    err << kProgramName << ": " << source.keyring->problem()
                        << "; give the password with --password-stdin\n";
                }
            }
        }
        return askOnStdin(kind);
    };
    // Without a kept password, SFTP falls back on a running ssh-agent.
    request.agentWithoutPassword = sftp;
}

std::string hint(const PublishError& error) {
    switch (error.failure()) {
    case PublishFailure::UnknownHostKey:
        return "If it is your server's key, run again with --accept-host-key " + error.fingerprint();
    case PublishFailure::UntrustedCertificate:
        return error.fingerprint().empty()
                   ? std::string()
                   : "If it is your server's certificate, run again with --pin-cert " + error.fingerprint() +
                         " (or --cacert FILE with the authority that signed it)";
    case PublishFailure::NoPassword:
        return "Give it with --password-stdin, or keep it in the keyring with \"optiloom-cli password store URL\"";
    case PublishFailure::Busy:
        return "Another run of optiloom-cli or the window is publishing this page there now";
    default:
        return {};
    }
}

// One request, with the failure reported in plain words (and as a line for programs).
template <typename Action>
int runRequest(const PublishOptions& options, PublishRequest& request, std::ostream& out, std::ostream& err,
               Action action) {
    try {
        action(request);
        return kExitOk;
    } catch (const PublishError& error) {
        if (options.machineReadable) {
            // The words first, so the failure record is the run's last line.
            record(out, {HelperRecordKind::Message, 0, 0, error.what(), {}});
            record(out, FailureRecord(error.failure(), error.fingerprint()));
        }
        err << kProgramName << ": " << error.what() << '\n';
        // A program driving the helper offers its own ways (a trust question, a password box) instead.
        if (const std::string more = hint(error); !more.empty() && !options.machineReadable) {
            err << more << '\n';
        }
        return kExitFailed;
    } catch (const Error& error) {
        if (options.machineReadable) {
            record(out, {HelperRecordKind::Message, 0, 0, error.what(), {}});
            record(out, FailureRecord(PublishFailure::Local));
        }
        err << kProgramName << ": " << error.what() << '\n';
        return kExitFailed;
    }
}

PublishRequest makeRequest(const PublishOptions& options, const PublishDestination& destination, SecretSource& source,
                           std::ostream& out, std::ostream& err) {
    PublishRequest request;
    request.destination = destination;
    request.userKnownHosts = DefaultUserKnownHosts();
    request.ownKnownHosts = options.knownHosts ? std::filesystem::path(*options.knownHosts) : DefaultOwnKnownHosts();
    request.acceptHostKey = options.acceptHostKey.value_or("");
    request.caCertFile = options.caCert.value_or("");
    request.pinnedCertificate = options.pinCert.value_or("");
    if (options.timeout) {
        request.timeoutSeconds = *options.timeout;
    }
    request.cancelRequested = stopRequested;
    chooseLogin(options, request, source, out, err);
    return request;
}

void keepPassword(const PublishOptions& options, const PublishRequest& request, const SecretSource& source,
                  std::ostream& err) {
    if (!options.savePassword || request.auth != SshAuth::Password || source.typed.empty()) {
        return;
    }
    try {
        StoreKeyringPassword(request.destination, source.typed);
    } catch (const KeyringError& error) {
        err << kProgramName << ": " << error.what() << "; the password was not kept\n";
    }
}

struct PublishCommandOptions {
    PublishOptions publish;
    std::optional<std::string> file;
    bool test = false;
    bool help = false;
};

PublishCommandOptions parsePublish(const std::vector<std::string>& args) {
    PublishCommandOptions options;
    ArgReader reader(args);
    while (!reader.done()) {
        const std::string& arg = reader.next();
        if (ReadPublishOption(reader, options.publish)) {
            continue;
        }
        if (reader.isOption("--test")) {
            reader.noValue();
            options.test = true;
        } else if (reader.isOption("--help") || reader.isOption("-h")) {
            options.help = true;
        } else if (!arg.starts_with("-") && !options.file) {
            options.file = arg;
        } else {
            throw UsageError("publish: unexpected argument \"" + arg + "\"");
        }
    }
    if (options.help) {
        return options;
    }
    if (options.test == options.file.has_value()) {
        throw UsageError(options.test ? "publish: --test takes no FILE" : "publish: FILE is needed");
    }
    CheckPublishOptions(options.publish, "publish");
    return options;
}

} // namespace

bool ReadPublishOption(ArgReader& reader, PublishOptions& options) {
    const auto text = [&reader](std::string_view name) {
        std::string value = reader.value();
        if (value.empty()) {
            throw UsageError("option " + std::string(name) + " needs a value");
        }
        return value;
    };
    if (reader.isOption("--to")) {
        options.to = text("--to");
    } else if (reader.isOption("--name")) {
        options.name = text("--name");
    } else if (reader.isOption("--identity")) {
        options.identity = text("--identity");
    } else if (reader.isOption("--agent")) {
        reader.noValue();
        options.agent = true;
    } else if (reader.isOption("--known-hosts")) {
        options.knownHosts = text("--known-hosts");
    } else if (reader.isOption("--accept-host-key")) {
        options.acceptHostKey = text("--accept-host-key");
    } else if (reader.isOption("--cacert")) {
        options.caCert = text("--cacert");
    } else if (reader.isOption("--pin-cert")) {
        options.pinCert = text("--pin-cert");
    } else if (reader.isOption("--password-stdin")) {
        reader.noValue();
        options.passwordStdin = true;
    } else if (reader.isOption("--save-password")) {
        reader.noValue();
        options.savePassword = true;
    } else if (reader.isOption("--machine-readable")) {
        reader.noValue();
        options.machineReadable = true;
    } else if (reader.isOption("--ask-stdin")) {
        reader.noValue();
        options.askStdin = true;
    } else if (reader.isOption("--timeout")) {
        const std::string value = text("--timeout");
        long seconds = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
        if (error != std::errc() || end != value.data() + value.size() || seconds < 1 || seconds > 3600) {
            throw UsageError("option --timeout needs a number of seconds from 1 to 3600");
        }
        options.timeout = seconds;
    } else {
        return false;
    }
    return true;
}

void CheckPublishOptions(const PublishOptions& options, std::string_view command) {
    const std::string prefix = std::string(command) + ": ";
    if (options.identity && options.agent) {
        throw UsageError(prefix + "--identity and --agent exclude each other");
    }
    if (options.pinCert && options.caCert) {
        throw UsageError(prefix + "--pin-cert and --cacert exclude each other");
    }
    if (options.savePassword && !options.passwordStdin && !options.askStdin) {
        throw UsageError(prefix + "--save-password keeps the password given with --password-stdin or --ask-stdin");
    }
    if (options.passwordStdin && options.askStdin) {
        throw UsageError(prefix + "--password-stdin and --ask-stdin exclude each other");
    }
    const PublishDestination destination = parseTo(options, command);
    if (destination.protocol == PublishProtocol::FtpTls && (options.identity || options.agent)) {
        throw UsageError(prefix + "FTP over TLS logs in with a password; --identity and --agent are for sftp://");
    }
    if (options.name) {
        try {
            CheckRemoteName(*options.name);
        } catch (const PublishError& error) {
            throw UsageError(prefix + error.what());
        }
    }
}

int PublishBytes(const PublishOptions& options, std::string_view page, const std::string& remoteName, std::ostream& out,
                 std::ostream& err) {
    const StopOnSignal stopOnSignal;
    SecretSource source;
    PublishRequest request = makeRequest(options, ParseDestination(*options.to), source, out, err);
    request.remoteName = remoteName;
    if (options.machineReadable) {
        request.progress = [&out](std::uint64_t sent, std::uint64_t total) {
            record(out, {HelperRecordKind::Progress, sent, total, {}, {}});
        };
    }
    request.removedLeftover = [&options, &out](const std::string& name) {
        if (options.machineReadable) {
            record(out, {HelperRecordKind::Removed, 0, 0, name, {}});
        } else {
            out << "Removed the temporary file " << InQuotes(EscapeRecordText(name))
                << " an earlier upload left behind\n";
        }
    };
    return runRequest(options, request, out, err, [&](const PublishRequest& ready) {
        const PublishResult result = Publish(ready, page);
        keepPassword(options, ready, source, err);
        if (options.machineReadable) {
            record(out, {HelperRecordKind::Published, result.bytes, result.replacedInOneStep ? 1u : 0u, {}, {}});
        }
        if (result.hostKeyAdded) {
            say(options, out,
                "The host key " + ready.acceptHostKey + " of " + ServerName(ready.destination) +
                    " is now trusted (kept in \"" + ready.ownKnownHosts.string() + "\")");
        }
        say(options, out,
            "Published \"" + remoteName + "\" (" + std::to_string(result.bytes) + " bytes) to " +
                DestinationAddress(ready.destination) + remoteName);
        if (!result.replacedInOneStep) {
            say(options, out,
                "Note: the server cannot rename over an existing file, so the old page was renamed aside, the new "
                "one renamed in and the old one removed");
        }
    });
}

std::string PublishOptionsHelp() {
    return R"(    --to URL              sftp://user@host[:port]/folder/ or ftps://user@host[:port]/folder/
                          (ftps: FTP with explicit TLS, port 21 by default). The folder is inside
                          the login folder; "//" after the host makes it absolute. It must exist.
                          Plain ftp:// is refused: it sends the password unencrypted.
    --name NAME           the name on the server: a plain name or a path inside the folder
    --identity KEYFILE    SFTP: log in with this private key ("~/" is your home folder; its
                          passphrase from --password-stdin or --ask-stdin)
    --agent               SFTP: log in with the keys of the running ssh-agent
    --password-stdin      read the password from the first line of standard input; otherwise it
                          comes from the desktop's keyring (see "optiloom-cli password"), and SFTP
                          without a kept password uses a running ssh-agent
    --save-password       keep the password given on standard input in the keyring once it worked
    --ask-stdin           for programs driving optiloom-cli: when a password or a key's passphrase
                          is needed (and the keyring has none), print "need password" or "need
                          passphrase" and read it from the next line of standard input
    --timeout SECONDS     give up when the server has not answered or taken a byte for this long
                          (default 30); connecting has 15 seconds
    --known-hosts FILE    Optiloom's known-hosts file, read beside ~/.ssh/known_hosts; an accepted
                          host key is added to it (default ~/.config/optiloom/known_hosts)
    --accept-host-key SHA256:...  trust an unknown SFTP server whose host key has this fingerprint;
                          a host whose known key changed is always refused
    --cacert FILE         FTP over TLS: trust the authorities in FILE (PEM) instead of the system's
                          trust store
    --pin-cert SHA256:...  FTP over TLS: accept exactly the certificate with this fingerprint
                          (for a self-signed server)
    --machine-readable    print only records on standard output, one a line: "progress SENT TOTAL",
                          "published BYTES ONE-STEP", "listed COUNT", "removed NAME", "text TEXT",
                          "message TEXT", "no-keyring", "failure KIND [FINGERPRINT]" (last); in
                          NAME and TEXT "\\" stands for "\" and "\xHH" for a control character
)";
}

std::string PublishHelp() {
    return R"(optiloom-cli publish FILE --to URL [--name NAME] [OPTIONS]
optiloom-cli publish --test --to URL [OPTIONS]
    Uploads FILE to the web host as NAME (default: FILE's name) in the folder of URL. The page is
    sent to ".NAME.<random>.optiloom-tmp" beside it (a name of its own for every upload) and then
    renamed over NAME in one step, so visitors see the old page until the new one is complete and
    the live page is always one whole upload; the page keeps the mode of the page it replaces. A
    failed or cancelled upload removes its temporary file while the server answers; one left behind
    (the server stopped answering, the program was killed) is removed by the next publish of NAME,
    as is any ".NAME.*.optiloom-tmp" older than an hour. A second publish of the same NAME to the
    same place from this computer while one runs is refused (a lock in $XDG_RUNTIME_DIR/optiloom,
    else /tmp/optiloom-UID). SIGTERM or SIGINT stops a publish within a second. SFTP host keys are
    checked against ~/.ssh/known_hosts and Optiloom's known-hosts file; FTP over TLS certificates
    against the system's trust store. --test logs in and lists the folder.
)" + PublishOptionsHelp() +
           R"(    Exit status: 0 published; 1 it failed (the reason on standard error: host not found,
    connection refused, unknown or changed host key, untrusted certificate, wrong password or key,
    folder missing, the server stopped answering, its disk is full, the same page is being published,
    the server's message); 2 bad usage.
    Example:
        optiloom-cli publish Output/offer.htm --to sftp://me@example.com/public_html/ --name index.htm
)";
}

int RunPublishCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const PublishCommandOptions options = parsePublish(args);
    if (options.help) {
        out << PublishHelp();
        return kExitOk;
    }
    if (options.test) {
        const StopOnSignal stopOnSignal;
        SecretSource source;
        PublishRequest request = makeRequest(options.publish, ParseDestination(*options.publish.to), source, out, err);
        return runRequest(options.publish, request, out, err, [&](const PublishRequest& ready) {
            const std::vector<std::string> names = TestConnection(ready);
            keepPassword(options.publish, ready, source, err);
            if (options.publish.machineReadable) {
                record(out, {HelperRecordKind::Listed, names.size(), 0, {}, {}});
            }
            const std::string folder =
                ready.destination.folder.empty() ? std::string("The login folder") : InQuotes(ready.destination.folder);
            say(options.publish, out,
                "Connected to " + ServerName(ready.destination) + " as " + ready.destination.user + "; " + folder +
                    " holds " + std::to_string(names.size()) + (names.size() == 1 ? " entry" : " entries"));
            // Names come from the server: a control character in one cannot start a line of its own.
            for (const std::string& name : names) {
                say(options.publish, out, "    " + EscapeRecordText(name));
            }
        });
    }
    std::string page;
    try {
        page = ReadFileBytes(*options.file);
    } catch (const Error& error) {
        err << kProgramName << ": " << error.what() << '\n';
        return kExitFailed;
    }
    const std::string remoteName =
        options.publish.name.value_or(std::filesystem::path(*options.file).filename().string());
    try {
        CheckRemoteName(remoteName);
    } catch (const PublishError& error) {
        throw UsageError(std::string("publish: ") + error.what() + " (give the name with --name)");
    }
    return PublishBytes(options.publish, page, remoteName, out, err);
}

std::string PasswordHelp() {
    return R"(optiloom-cli password store URL | forget URL
    Keeps the password of URL's login (read from the first line of standard input) in the
    desktop's keyring, or removes it. Publishing to URL then needs no --password-stdin.
    Exit status: 0 done; 1 no keyring answers (or nothing was kept, for forget); 2 bad usage.
)";
}

int RunPasswordCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        out << PasswordHelp();
        return kExitOk;
    }
    if (args.size() != 2 || (args[0] != "store" && args[0] != "forget")) {
        throw UsageError("password: expected \"store URL\" or \"forget URL\"");
    }
    PublishDestination destination;
    try {
        destination = ParseDestination(args[1]);
    } catch (const PublishError& error) {
        throw UsageError(std::string("password: ") + error.what());
    }
    try {
        if (args[0] == "store") {
            const std::string password = readPasswordFromStdin();
            if (password.empty()) {
                err << kProgramName << ": no password on standard input; nothing was kept\n";
                return kExitFailed;
            }
            StoreKeyringPassword(destination, password);
            out << "The password of " << destination.user << " on " << ServerName(destination)
                << " is kept in the keyring\n";
            return kExitOk;
        }
        if (!ForgetKeyringPassword(destination)) {
            err << kProgramName << ": the keyring kept no password of " << destination.user << " on "
                << ServerName(destination) << '\n';
            return kExitFailed;
        }
        out << "The password of " << destination.user << " on " << ServerName(destination)
            << " was removed from the keyring\n";
        return kExitOk;
    } catch (const KeyringError& error) {
        err << kProgramName << ": " << error.what() << '\n';
        return kExitFailed;
    }
}

} // namespace optiloom::cli

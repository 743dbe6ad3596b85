// optiloom-cli publish: a page file uploaded to the user's web host over SFTP or FTP over TLS, the login chosen
// (key file, agent, a password from standard input or the keyring), and how the run went.
#include "publish_support.h"

#include "commands.h"
#include "helper_io.h"

#include "publish/destination.h"
#include "publish/helper_records.h"
#include "publish/known_hosts.h"
#include "transfer/connect.h"
#include "transfer/keyring.h"
#include "transfer/publisher.h"
#include "utils/file_io.h"

#include <algorithm>
#include <memory>

namespace optiloom::cli {

namespace {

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
        std::optional<std::string> answer = AskOnStdin(out, kind);
        if (answer && kind == SecretKind::Password) {
            source.typed = *answer;
        }
        return answer;
    };
    if (options.identity) {
        request.auth = SshAuth::KeyFile;
        request.identityFile = ExpandHomeFolder(*options.identity);
        if (options.passwordStdin) {
            request.password = ReadPasswordFromStdin();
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
        request.password = ReadPasswordFromStdin();
        source.typed = request.password;
        return;
    }
    if (options.noKeyring) {
        request.askSecret = askOnStdin;
        request.agentWithoutPassword = sftp;
        return;
    }
    source.keyring = std::make_unique<KeyringLookup>(request.destination);
    request.askSecret = [&options, &source, &out, &err, askOnStdin](SecretKind kind) -> std::optional<std::string> {
        if (kind == SecretKind::Password) {
            if (std::optional<std::string> kept = source.keyring->password(kKeyringLimit, StopRequested)) {
                return kept;
            }
            if (StopRequested()) {
                ThrowCancelled();
            }
            if (source.keyring->unavailable() && !source.toldNoKeyring) {
                source.toldNoKeyring = true;
                if (options.machineReadable) {
                    PrintRecord(out, {HelperRecordKind::NoKeyring, 0, 0, {}, {}});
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
        const int status = ReportFailure(options.machineReadable, error, out, err);
        // A program driving the helper offers its own ways (a trust question, a password box) instead.
        if (const std::string more = hint(error); !more.empty() && !options.machineReadable) {
            err << more << '\n';
        }
        return status;
    } catch (const Error& error) {
        return ReportFailure(options.machineReadable, error, out, err);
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
        // A server that has not answered for this long has not answered, in the connection's first seconds too.
        request.connectTimeoutSeconds = std::min(request.connectTimeoutSeconds, request.timeoutSeconds);
    }
    request.cancelRequested = StopRequested;
    chooseLogin(options, request, source, out, err);
    return request;
}

void keepPassword(const PublishOptions& options, const PublishRequest& request, SecretSource& source, std::ostream& out,
                  std::ostream& err) {
    if (!options.savePassword || request.auth != SshAuth::Password || source.typed.empty()) {
        return;
    }
    try {
        StoreKeyringPassword(request.destination, source.typed);
    } catch (const KeyringError& error) {
        // A keyring whose prompt the user refused: the program driving this run hears it, once.
        if (options.machineReadable && !source.toldNoKeyring) {
            source.toldNoKeyring = true;
            PrintRecord(out, {HelperRecordKind::NoKeyring, 0, 0, {}, {}});
        }
        err << kProgramName << ": " << error.what() << "; the password was not kept\n";
    }
}

} // namespace

int PublishBytes(const PublishOptions& options, std::string_view page, const std::string& remoteName, std::ostream& out,
                 std::ostream& err) {
    const StopOnSignal stopOnSignal;
    SecretSource source;
    PublishRequest request = makeRequest(options, ParseDestination(*options.to), source, out, err);
    request.remoteName = remoteName;
    if (options.machineReadable) {
        request.progress = [&out](std::uint64_t sent, std::uint64_t total) {
            PrintRecord(out, {HelperRecordKind::Progress, sent, total, {}, {}});
        };
    }
    request.removedLeftover = [&options, &out](const std::string& name) {
        if (options.machineReadable) {
            PrintRecord(out, {HelperRecordKind::Removed, 0, 0, name, {}});
        } else {
            out << "Removed the temporary file " << InQuotes(EscapeRecordText(name))
                << " an earlier upload left behind\n";
        }
    };
    return runRequest(options, request, out, err, [&](const PublishRequest& ready) {
        const PublishResult result = Publish(ready, page);
        keepPassword(options, ready, source, out, err);
        if (options.machineReadable) {
            PrintRecord(out, {HelperRecordKind::Published, result.bytes, result.replacedInOneStep ? 1u : 0u, {}, {}});
        }
        if (result.hostKeyAdded) {
            Say(options.machineReadable, out,
                "The host key " + ready.acceptHostKey + " of " + ServerName(ready.destination) +
                    " is now trusted (kept in \"" + ready.ownKnownHosts.string() + "\")");
        }
        Say(options.machineReadable, out,
            "Published \"" + remoteName + "\" (" + std::to_string(result.bytes) + " bytes) to " +
                DestinationAddress(ready.destination) + remoteName);
        if (!result.replacedInOneStep) {
            Say(options.machineReadable, out,
                "Note: the server cannot rename over an existing file, so the old page was renamed aside, the new "
                "one renamed in and the old one removed");
        }
    });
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
    const PublishCommandOptions options = ParsePublishCommand(args);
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
            keepPassword(options.publish, ready, source, out, err);
            if (options.publish.machineReadable) {
                PrintRecord(out, {HelperRecordKind::Listed, names.size(), 0, {}, {}});
            }
            const std::string folder =
                ready.destination.folder.empty() ? std::string("The login folder") : InQuotes(ready.destination.folder);
            Say(options.publish.machineReadable, out,
                "Connected to " + ServerName(ready.destination) + " as " + ready.destination.user + "; " + folder +
                    " holds " + std::to_string(names.size()) + (names.size() == 1 ? " entry" : " entries"));
            // Names come from the server: a control character in one cannot start a line of its own.
            for (const std::string& name : names) {
                Say(options.publish.machineReadable, out, "    " + EscapeRecordText(name));
            }
        });
    }
    const std::string page = ReadFileBytes(*options.file);
    const std::string remoteName =
        options.publish.name.value_or(std::filesystem::path(*options.file).filename().string());
    try {
        CheckRemoteName(remoteName);
    } catch (const PublishError& error) {
        throw UsageError(std::string("publish: ") + error.what() + " (give the name with --name)");
    }
    return PublishBytes(options.publish, page, remoteName, out, err);
}

} // namespace optiloom::cli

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
    // Without a kept password, SFTP (and git over SSH) falls back on a running ssh-agent.
    request.agentWithoutPassword = sftp || request.destination.protocol == PublishProtocol::GitSsh;
}

std::string hint(const PublishError& error, const PublishDestination& destination) {
    switch (error.failure()) {
    case PublishFailure::UnknownHostKey:
        return "If it is your server's key, run again with --accept-host-key " + error.fingerprint();
    case PublishFailure::UntrustedCertificate:
        return error.fingerprint().empty()
                   ? std::string()
                   : "If it is your server's certificate, run again with --pin-cert " + error.fingerprint() +
                         " (or --cacert FILE with the authority that signed it)";
    case PublishFailure::NoPassword:
        if (destination.protocol == PublishProtocol::S3) {
            return "Give the secret with --password-stdin, keep it in the keyring with \"optiloom-cli password store "
                   "s3://KEYID@BUCKET/\", or name a profile of ~/.aws/credentials with --profile";
        }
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
        if (const std::string more = hint(error, request.destination); !more.empty() && !options.machineReadable) {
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
    SetTargetOptions(options, request);
    chooseLogin(options, request, source, out, err);
    return request;
}

// After "Published ...": the commit a git publish made, and where the page is seen.
void sayWhereItIsSeen(const PublishOptions& options, const PublishRequest& request, const PublishResult& result,
                      const std::string& remoteName, std::ostream& out) {
    if (IsGitDestination(request.destination)) {
        Say(options.machineReadable, out,
            result.commit.empty()
                ? "The branch " + request.destination.branch + " already held exactly this page; nothing new was pushed"
                : "Pushed the commit " + result.commit.substr(0, 12) + " to the branch " + request.destination.branch);
    }
    if (const std::string address = PublicAddressOfOptions(options, request.destination, remoteName);
        !address.empty()) {
        Say(options.machineReadable, out, "Its public address: " + EscapeRecordText(address));
    }
}

// What Test connection found: the folder's entries, the prefix's keys or the repository's branches.
void sayTested(const PublishOptions& options, const PublishRequest& request, const std::vector<std::string>& names,
               std::ostream& out) {
    const PublishDestination& destination = request.destination;
    const std::string count = std::to_string(names.size()) + (names.size() == 1 ? " entry" : " entries");
    std::string summary;
    if (destination.protocol == PublishProtocol::S3) {
        const std::string prefix =
            destination.folder.empty() ? std::string("the bucket's top") : "the prefix " + InQuotes(destination.folder);
        summary = "Connected to the " + ServerName(destination) + "; " + prefix + " holds " + count +
                  ", and a test file was stored there and removed";
    } else if (IsGitDestination(destination)) {
        const bool branchExists = std::find(names.begin(), names.end(), destination.branch) != names.end();
        summary = "Connected to " + DestinationAddress(destination) + " for pushing; it has " +
                  std::to_string(names.size()) + (names.size() == 1 ? " branch" : " branches") + ", and the branch " +
                  destination.branch + (branchExists ? " is there" : " will be made by the first publish");
    } else {
        const std::string folder =
            destination.folder.empty() ? std::string("The login folder") : InQuotes(destination.folder);
        summary =
            "Connected to " + ServerName(destination) + " as " + destination.user + "; " + folder + " holds " + count;
    }
    Say(options.machineReadable, out, summary);
    // Names come from the server: a control character in one cannot start a line of its own.
    for (const std::string& name : names) {
        Say(options.machineReadable, out, "    " + EscapeRecordText(name));
    }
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

} // namespace

int PublishBytes(const PublishOptions& options, std::string_view page, const std::string& remoteName, std::ostream& out,
                 std::ostream& err) {
    const StopOnSignal stopOnSignal;
    SecretSource source;
    PublishRequest request = makeRequest(options, DestinationOfOptions(options), source, out, err);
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
        keepPassword(options, ready, source, err);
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
                PageLocation(ready.destination, remoteName));
        sayWhereItIsSeen(options, ready, result, remoteName, out);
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
    S3-compatible object storage (s3://): each file is one object, replaced whole by one signed
    request (AWS Signature Version 4), with its content type and a Cache-Control (a minute for the
    page, a week for pictures); --test lists the prefix, then stores and removes a small test file.
    A git repository (git+...): the branch is fetched into a cache of its own (in
    $XDG_CACHE_HOME/optiloom/git, else ~/.cache/optiloom/git), the page added or replaced in
    --folder as one commit naming it, every other file of the branch (a CNAME, other pages)
    kept, and pushed; a push turned down because someone else pushed is made again once on top
    of theirs, never forced. --test connects for pushing with the login, so a token that may
    only read fails the test.
)" + PublishOptionsHelp() +
           R"(    Exit status: 0 published; 1 it failed (the reason on standard error: host not found,
    connection refused, unknown or changed host key, untrusted certificate, wrong password, key,
    secret or token, folder, bucket or repository missing, the server stopped answering, its disk is
    full, the same page is being published, the server's message); 2 bad usage.
    Examples:
        optiloom-cli publish Output/offer.htm --to sftp://me@example.com/public_html/ --name index.htm
        optiloom-cli publish Output/offer.htm --to s3://my-bucket/offer/ --region eu-west-1 \
            --public-address https://d111111abcdef8.cloudfront.net/offer/
        optiloom-cli publish Output/offer.htm --to s3://my-bucket/ --profile minio \
            --endpoint https://minio.example.com:9000 --path-style
        optiloom-cli publish Output/offer.htm --to git+https://me@github.com/me/me.github.io.git \
            --branch main --folder offer --name index.htm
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
        PublishRequest request = makeRequest(options.publish, DestinationOfOptions(options.publish), source, out, err);
        return runRequest(options.publish, request, out, err, [&](const PublishRequest& ready) {
            const std::vector<std::string> names = TestConnection(ready);
            keepPassword(options.publish, ready, source, err);
            if (options.publish.machineReadable) {
                PrintRecord(out, {HelperRecordKind::Listed, names.size(), 0, {}, {}});
            }
            sayTested(options.publish, ready, names, out);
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

// The publishing options of optiloom-cli publish and generate --publish: reading them, refusing contradictions,
// and their help lines.
#include "publish_support.h"

#include "publish/destination.h"

#include <charconv>

namespace optiloom::cli {

namespace {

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
    } else if (reader.isOption("--no-keyring")) {
        reader.noValue();
        options.noKeyring = true;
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
    if (options.savePassword && options.noKeyring) {
        throw UsageError(prefix + "--save-password and --no-keyring exclude each other");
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

PublishCommandOptions ParsePublishCommand(const std::vector<std::string>& args) {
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
    --no-keyring          neither read nor keep the password in the desktop's keyring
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

} // namespace optiloom::cli

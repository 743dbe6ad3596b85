// The publishing options of optiloom-cli publish and generate --publish: reading them, refusing contradictions,
// and their help lines.
#include "publish_support.h"

#include "publish/destination.h"
#include "publish/git_pages.h"
#include "publish/publish_settings.h"
#include "transfer/publisher.h"

#include <algorithm>
#include <charconv>

namespace optiloom::cli {

namespace {

PublishDestination parseTo(const PublishOptions& options, std::string_view command) {
    if (!options.to) {
        throw UsageError(std::string(command) + ": --to URL is needed (sftp://user@host/folder/, "
                                                "ftps://user@host/folder/, s3://BUCKET/PREFIX/ or "
                                                "git+https://user@host/owner/repository.git)");
    }
    try {
        return DestinationOfOptions(options);
    } catch (const PublishError& error) {
        throw UsageError(std::string(command) + ": " + error.what());
    }
}

// The options that belong to one kind of target only.
void checkTargetOptions(const PublishOptions& options, const PublishDestination& destination,
                        const std::string& prefix) {
    const bool s3 = destination.protocol == PublishProtocol::S3;
    const bool git = IsGitDestination(destination);
    // Any one S3-only option on a non-S3 address is refused. A flag counts only when it was given,
    // because the booleans default to false.
    if (!s3 && (options.endpoint || options.region || options.pathStyle || options.profile || options.publicRead)) {
        throw UsageError(prefix + "--endpoint, --region, --path-style, --profile and --public-read are for s3:// "
                                  "addresses");
    }
    // A --folder with an empty value still counts here, because ReadPublishOption stores the empty
    // string and the optional is set.
    if (!git && (options.branch || options.folder)) {
        throw UsageError(prefix + "--branch and --folder are for git+https://, git+ssh:// and git+file:// "
                                  "addresses (the folder of other addresses is in the address)");
    }
    const bool sshLogin =
        destination.protocol == PublishProtocol::Sftp || destination.protocol == PublishProtocol::GitSsh;
    if (!sshLogin && (options.identity || options.agent)) {
        throw UsageError(prefix + (destination.protocol == PublishProtocol::FtpTls
                                       ? "FTP over TLS logs in with a password; --identity and --agent are for sftp://"
                                       : "--identity and --agent are for sftp:// and git+ssh:// addresses"));
    }
    if (destination.protocol == PublishProtocol::GitFile && options.passwordStdin) {
        throw UsageError(prefix + "a git+file:// repository is on this computer and needs no password");
    }
    if (options.region && !IsS3RegionName(*options.region)) {
        throw UsageError(prefix + "--region takes a region name such as eu-west-1");
    }
    if (options.endpoint) {
        // The endpoint is parsed only to validate it, and the result is discarded. The region
        // handed in is --region or, when absent, kDefaultS3Region, so the outcome may depend on
        // the region given.
        try {
            ParseS3Endpoint(*options.endpoint, options.region.value_or(std::string(kDefaultS3Region)));
        } catch (const PublishError& error) {
            throw UsageError(prefix + "--endpoint: " + error.what());
        }
    }
    if (options.publicAddress && !options.publicAddress->starts_with("https://") &&
        !options.publicAddress->starts_with("http://")) {
        throw UsageError(prefix + "--public-address takes a web address starting with https:// or http://");
    }
    if (options.publicAddress && HasControlCharacter(*options.publicAddress)) {
        throw UsageError(prefix + "--public-address cannot hold control characters");
    }
}

} // namespace

// The reader is positioned on the argument just returned by next(). Returning true means this
// option and its value were consumed. Returning false means nothing was consumed, so the caller
// can try its own options.
bool ReadPublishOption(ArgReader& reader, PublishOptions& options) {
    // Options that take a value read it through this helper, which refuses an empty value and
    // names the option in the message. --folder skips it on purpose so that an empty folder can be
    // given.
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
        // Flags call noValue() so the reader can refuse a value attached to them.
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
    } else if (reader.isOption("--endpoint")) {
        options.endpoint = text("--endpoint");
    } else if (reader.isOption("--region")) {
        options.region = text("--region");
    } else if (reader.isOption("--path-style")) {
        reader.noValue();
        options.pathStyle = true;
    } else if (reader.isOption("--profile")) {
        options.profile = text("--profile");
    } else if (reader.isOption("--public-read")) {
        reader.noValue();
        options.publicRead = true;
    } else if (reader.isOption("--branch")) {
        options.branch = text("--branch");
    } else if (reader.isOption("--folder")) {
        // An empty folder is the top of the branch.
        options.folder = reader.value();
    } else if (reader.isOption("--public-address")) {
        options.publicAddress = text("--public-address");
    } else if (reader.isOption("--timeout")) {
        // The value must be a whole decimal number from 1 to 3600. "30" passes. "30s" stops
        // parsing at 's', so end falls short and it fails. "0" and "3601" fail the range. "+5"
        // fails because from_chars takes no leading '+'. A number too big for long yields
        // result_out_of_range and fails.
        const std::string value = text("--timeout");
        long seconds = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
        if (error != std::errc() || end != value.data() + value.size() || seconds < 1 || seconds > 3600) {
            throw UsageError("option --timeout needs a number of seconds from 1 to 3600");
        }
        options.timeout = seconds;
    } else {
        // For an unknown option the options stay untouched, and nothing is consumed from the
        // reader.
        return false;
    }
    return true;
}

// Pairwise clashes are checked first, and they need no address. So "--identity K --agent" without
// --to reports the clash rather than the missing --to. After that, parseTo requires and parses
// --to, then the target-specific rules run, and --name is checked last.
void CheckPublishOptions(const PublishOptions& options, std::string_view command) {
    const std::string prefix = std::string(command) + ": ";
    // Conflicting options are refused rather than one winning silently.
    if (options.identity && options.agent) {
        throw UsageError(prefix + "--identity and --agent exclude each other");
    }
    if (options.pinCert && options.caCert) {
        throw UsageError(prefix + "--pin-cert and --cacert exclude each other");
    }
    // --save-password needs a password read from standard input, through either --password-stdin
    // or --ask-stdin. Without one of them it is refused.
    if (options.savePassword && !options.passwordStdin && !options.askStdin) {
        throw UsageError(prefix + "--save-password keeps the password given with --password-stdin or --ask-stdin");
    }
    // The two password sources both read standard input, so only one may be chosen.
    if (options.passwordStdin && options.askStdin) {
        throw UsageError(prefix + "--password-stdin and --ask-stdin exclude each other");
    }
    // The parsed destination serves only the checks here and is not returned.
    const PublishDestination destination = parseTo(options, command);
    checkTargetOptions(options, destination, prefix);
    // The name is checked only when given. CheckRemoteName's PublishError is turned into a
    // UsageError prefixed with the command.
    if (options.name) {
        try {
            CheckRemoteName(*options.name);
        } catch (const PublishError& error) {
            throw UsageError(prefix + error.what());
        }
    }
}

// The --to text is parsed as it stands. Only git destinations then get a branch and a folder. The
// branch defaults to DefaultPagesBranch of the host and the folder to the top of the branch. Other
// destinations ignore --branch and --folder, which CheckPublishOptions has already refused for
// them.
PublishDestination DestinationOfOptions(const PublishOptions& options) {
    PublishDestination destination = ParseDestination(options.to.value_or(""));
    if (IsGitDestination(destination)) {
        SetBranchAndFolder(destination, options.branch.value_or(DefaultPagesBranch(destination.host)),
                           options.folder.value_or(""));
    }
    return destination;
}

// The S3 fields are set whatever the destination's protocol is. An absent option becomes an empty
// string, and absent booleans stay false.
void SetTargetOptions(const PublishOptions& options, PublishRequest& request) {
    request.s3.endpoint = options.endpoint.value_or("");
    request.s3.region = options.region.value_or("");
    // Without --path-style the addressing is left to S3Addressing::Automatic.
    request.s3.addressing = options.pathStyle ? S3Addressing::PathStyle : S3Addressing::Automatic;
    request.s3.profile = options.profile.value_or("");
    request.s3.publicRead = options.publicRead;
}

std::string PublicAddressOfOptions(const PublishOptions& options, const PublishDestination& destination,
                                   const std::string& remoteName) {
    // An absent --public-address is passed on as an empty string, and PublicPageAddress decides
    // the result from the destination and remoteName.
    return PublicPageAddress(options.publicAddress.value_or(""), destination, remoteName);
}

// Each argument is offered to ReadPublishOption first. Only when that declines is it matched
// against publish's own options, and then taken as FILE.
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
    // With --help, every requirement below is skipped, including FILE and --to.
    if (options.help) {
        return options;
    }
    // Exactly one of --test and FILE must be given, and comparing them catches both wrong cases.
    // With --test and a file, true == true gives "takes no FILE". With neither, false == false
    // gives "FILE is needed".
    if (options.test == options.file.has_value()) {
        throw UsageError(options.test ? "publish: --test takes no FILE" : "publish: FILE is needed");
    }
    // The publishing options are checked under the command name "publish", so their messages start
    // with "publish: ".
    CheckPublishOptions(options.publish, "publish");
    return options;
}

std::string PublishOptionsHelp() {
    // The help text is returned verbatim as a raw string, so the backslashes in it print exactly
    // as written.
    return R"(    --to URL              sftp://user@host[:port]/folder/ or ftps://user@host[:port]/folder/
                          (ftps: FTP with explicit TLS, port 21 by default). The folder is inside
                          the login folder; "//" after the host makes it absolute. It must exist.
                          Plain ftp:// is refused: it sends the password unencrypted.
                          s3://[KEYID@]BUCKET/PREFIX/: S3-compatible object storage (Amazon S3,
                          Cloudflare R2, Backblaze B2, DigitalOcean Spaces, Wasabi, MinIO, Ceph).
                          git+https://user@host[:port]/owner/repository.git,
                          git+ssh://user@host[:port]/absolute/path.git or git+file:///path: a git
                          repository whose branch a host serves as pages (one commit a publish)
    --endpoint URL        S3: the storage's https://host[:port] (default: Amazon S3 in the region;
                          http:// only for 127.0.0.1, ::1 or localhost)
    --region REGION       S3: the bucket's region (default: $AWS_REGION, $AWS_DEFAULT_REGION, the
                          profile's region in ~/.aws/config, else us-east-1)
    --path-style          S3: name the bucket in the path (https://host/BUCKET/KEY), as MinIO, Ceph
                          and most self-hosted servers need; otherwise chosen by the endpoint
    --profile NAME        S3: sign with this profile of ~/.aws/credentials. Otherwise the key comes
                          from AWS_ACCESS_KEY_ID and AWS_SECRET_ACCESS_KEY (and AWS_SESSION_TOKEN),
                          then the profile $AWS_PROFILE or "default", then the keyring; the secret
                          given with --password-stdin belongs to the KEYID of the address
    --public-read         S3: make each file readable by anyone (the public-read ACL), for a bucket
                          that is not public by its policy
    --branch BRANCH       git: the branch to publish to (default gh-pages; pages on codeberg.org);
                          made when it does not exist yet
    --folder FOLDER       git: the folder in the branch the page goes into (such as docs); default
                          the top of the branch. Every other file of the branch is kept
    --public-address URL  the page's public address, printed after publishing: the bucket's
                          website endpoint, the CDN's or your own domain's address ("/" at the end:
                          the page's name is added). GitHub, GitLab and Codeberg Pages addresses
                          are worked out without it
    --name NAME           the name on the server: a plain name or a path inside the folder
    --identity KEYFILE    SFTP and git+ssh: log in with this private key ("~/" is your home
                          folder; its passphrase from --password-stdin or --ask-stdin)
    --agent               SFTP and git+ssh: log in with the keys of the running ssh-agent
    --password-stdin      read the password (S3: the secret access key; git+https: the personal
                          access token) from the first line of standard input; otherwise it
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
    --cacert FILE         FTP over TLS, S3 and git+https: trust the authorities in FILE (PEM)
                          instead of the system's trust store
    --pin-cert SHA256:...  FTP over TLS, S3 and git+https: accept exactly the certificate with this
                          fingerprint (for a self-signed server)
    --machine-readable    print only records on standard output, one a line: "progress SENT TOTAL",
                          "published BYTES ONE-STEP", "listed COUNT", "removed NAME", "text TEXT",
                          "message TEXT", "no-keyring", "failure KIND [FINGERPRINT]" (last); in
                          NAME and TEXT "\\" stands for "\" and "\xHH" for a control character
)";
}

} // namespace optiloom::cli

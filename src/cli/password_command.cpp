// optiloom-cli password: the login password of a destination kept in the desktop's keyring, or removed from it.
#include "cli_support.h"
#include "commands.h"
#include "helper_io.h"

#include "publish/destination.h"
#include "transfer/keyring.h"

namespace optiloom::cli {

namespace {

// What is kept for the destination, as the messages name it: "the password of me on example.com", "the secret
// access key of KEYID for the bucket NAME", "the token of me on github.com".
std::string secretWords(const PublishDestination& destination) {
    if (destination.protocol == PublishProtocol::S3) {
        return "the secret access key of " + InQuotes(destination.user) + " for the " + ServerName(destination);
    }
    if (destination.protocol == PublishProtocol::GitHttps) {
        return "the token of " + destination.user + " on " + ServerName(destination);
    }
    return "the password of " + destination.user + " on " + ServerName(destination);
}

std::string capitalised(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    return text;
}

} // namespace

std::string PasswordHelp() {
    return R"(optiloom-cli password store URL [--password-stdin] | forget URL
    Keeps the password of URL's login (read from the first line of standard input) in the
    desktop's keyring, or removes it. Publishing to URL then needs no --password-stdin. For
    s3://KEYID@BUCKET/ it is the secret access key of the key id KEYID; for git+https:// the
    personal access token (GitHub, GitLab and Codeberg make them in the account's settings).
    --password-stdin      read it from standard input (as without it; for scripts that say so)
    Exit status: 0 done; 1 no keyring answers (or nothing was kept, for forget); 2 bad usage.
    Example:
        optiloom-cli password store s3://AKIAIOSFODNN7EXAMPLE@my-bucket/ --password-stdin <key.txt
)";
}

int RunPasswordCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        out << PasswordHelp();
        return kExitOk;
    }
    const bool store = !args.empty() && args[0] == "store";
    const bool stdinSaid = store && args.size() == 3 && args[2] == "--password-stdin";
    if ((args.size() != 2 && !stdinSaid) || (args[0] != "store" && args[0] != "forget")) {
        throw UsageError("password: expected \"store URL [--password-stdin]\" or \"forget URL\"");
    }
    PublishDestination destination;
    try {
        destination = ParseDestination(args[1]);
    } catch (const PublishError& error) {
        throw UsageError(std::string("password: ") + error.what());
    }
    if (destination.protocol == PublishProtocol::GitFile) {
        throw UsageError("password: a git+file:// repository is on this computer and needs no password");
    }
    if (destination.protocol == PublishProtocol::S3 && destination.user.empty()) {
        throw UsageError("password: name the access key id the secret belongs to: s3://KEYID@BUCKET/");
    }
    const std::string words = secretWords(destination);
    if (store) {
        const std::string password = ReadPasswordFromStdin();
        if (password.empty()) {
            return ExitFailed(err, "nothing on standard input; nothing was kept");
        }
        StoreKeyringPassword(destination, password);
        out << capitalised(words) << " is kept in the keyring\n";
        return kExitOk;
    }
    if (!ForgetKeyringPassword(destination)) {
        return ExitFailed(err, "the keyring kept nothing as " + words);
    }
    out << capitalised(words) << " was removed from the keyring\n";
    return kExitOk;
}

} // namespace optiloom::cli

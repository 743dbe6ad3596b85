// optiloom-cli password: the login password of a destination kept in the desktop's keyring, or removed from it.
#include "cli_support.h"
#include "commands.h"
#include "helper_io.h"

#include "publish/destination.h"
#include "transfer/keyring.h"

namespace optiloom::cli {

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
    if (args[0] == "store") {
        const std::string password = ReadPasswordFromStdin();
        if (password.empty()) {
            return ExitFailed(err, "no password on standard input; nothing was kept");
        }
        StoreKeyringPassword(destination, password);
        out << "The password of " << destination.user << " on " << ServerName(destination)
            << " is kept in the keyring\n";
        return kExitOk;
    }
    if (!ForgetKeyringPassword(destination)) {
        return ExitFailed(err,
                          "the keyring kept no password of " + destination.user + " on " + ServerName(destination));
    }
    out << "The password of " << destination.user << " on " << ServerName(destination)
        << " was removed from the keyring\n";
    return kExitOk;
}

} // namespace optiloom::cli

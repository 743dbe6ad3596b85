// What "publish" and "generate --publish" share: the publishing options (publish_options.cpp) and running one
// upload (publish_command.cpp).
#pragma once

#include "cli_support.h"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom::cli {

struct PublishOptions {
    std::optional<std::string> to;
    std::optional<std::string> name;
    std::optional<std::string> identity;
    bool agent = false;
    std::optional<std::string> knownHosts;
    std::optional<std::string> acceptHostKey;
    std::optional<std::string> caCert;
    std::optional<std::string> pinCert;
    bool passwordStdin = false;
    bool savePassword = false;
    // The desktop's keyring is neither read nor written: a program that found it refused asks it no more.
    bool noKeyring = false;
    bool machineReadable = false;
    bool askStdin = false;
    std::optional<long> timeout;
};

// The publish command's own options beside the publishing ones.
struct PublishCommandOptions {
    PublishOptions publish;
    std::optional<std::string> file;
    bool test = false;
    bool help = false;
};

// optiloom-cli publish's arguments, checked (FILE or --test, with the publishing options). Throws UsageError.
PublishCommandOptions ParsePublishCommand(const std::vector<std::string>& args);

// Consumes the option just read by reader when it is a publishing option; false when it is not one.
bool ReadPublishOption(ArgReader& reader, PublishOptions& options);

// Refuses contradictory publishing options (two ways to log in, a pin together with --cacert).
void CheckPublishOptions(const PublishOptions& options, std::string_view command);

// Publishes page under remoteName to options.to; the outcome goes to out, a failure to err. Returns the exit
// status.
int PublishBytes(const PublishOptions& options, std::string_view page, const std::string& remoteName, std::ostream& out,
                 std::ostream& err);

// The help lines of the publishing options.
std::string PublishOptionsHelp();

} // namespace optiloom::cli

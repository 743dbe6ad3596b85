// What "publish" and "generate --publish" share: the publishing options (publish_options.cpp) and running one
// upload (publish_command.cpp).
#pragma once

#include "cli_support.h"

#include "publish/destination.h"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom {
struct PublishRequest;
}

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
    bool machineReadable = false;
    bool askStdin = false;
    std::optional<long> timeout;
    // S3-compatible object storage (s3://).
    std::optional<std::string> endpoint;
    std::optional<std::string> region;
    bool pathStyle = false;
    std::optional<std::string> profile;
    bool publicRead = false;
    // A git repository (git+https, git+ssh, git+file): the branch and the folder in it.
    std::optional<std::string> branch;
    std::optional<std::string> folder;
    // The page's public address as the user gives it (a bucket website endpoint, a CDN, a custom domain).
    std::optional<std::string> publicAddress;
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

// The destination --to names, with a git repository's --branch (by default the branch the host's Pages serve)
// and --folder. Throws PublishError(BadAddress).
PublishDestination DestinationOfOptions(const PublishOptions& options);

// Sets what the target's own options say in request: the S3 storage's endpoint, region, addressing, profile and
// public read.
void SetTargetOptions(const PublishOptions& options, PublishRequest& request);

// Where a published page is seen: --public-address (with remoteName appended when it ends in "/"), else for
// GitHub, GitLab and Codeberg the Pages address; empty when neither says.
std::string PublicAddressOfOptions(const PublishOptions& options, const PublishDestination& destination,
                                   const std::string& remoteName);

// Publishes page under remoteName to options.to; the outcome goes to out, a failure to err. Returns the exit
// status.
int PublishBytes(const PublishOptions& options, std::string_view page, const std::string& remoteName, std::ostream& out,
                 std::ostream& err);

// The help lines of the publishing options.
std::string PublishOptionsHelp();

} // namespace optiloom::cli

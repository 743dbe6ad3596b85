// The publishing options of optiloom-cli: the examples of publish --help are usage the command accepts (every
// option exists and they fit together; running them would reach the examples' own hosts, which no test contacts,
// while the manual's examples that can run on this computer do, in tests/docs), and the public address said after
// publishing.
#include "cli/commands.h"
#include "cli/publish_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

namespace optiloom::cli {
namespace {

// The commands after "Example:" or "Examples:", continuation lines joined, cut into words at spaces.
std::vector<std::vector<std::string>> examplesOf(const std::string& help) {
    std::vector<std::vector<std::string>> examples;
    std::istringstream lines(help);
    bool inExamples = false;
    std::string joined;
    for (std::string line; std::getline(lines, line);) {
        if (line == "    Example:" || line == "    Examples:") {
            inExamples = true;
            continue;
        }
        if (!inExamples || !line.starts_with("        ")) {
            inExamples = false;
            continue;
        }
        joined += line;
        if (joined.ends_with('\\')) {
            joined.pop_back();
            continue;
        }
        std::istringstream words(joined);
        examples.emplace_back();
        for (std::string word; words >> word;) {
            examples.back().push_back(word);
        }
        joined.clear();
    }
    return examples;
}

TEST(PublishOptions, publishExamples_areAcceptedUsage) {
    const std::vector<std::vector<std::string>> examples = examplesOf(PublishHelp());
    ASSERT_GE(examples.size(), 4u);
    bool s3 = false;
    bool git = false;
    for (const std::vector<std::string>& example : examples) {
        ASSERT_GE(example.size(), 3u);
        EXPECT_EQ(example[0], "optiloom-cli");
        EXPECT_EQ(example[1], "publish");
        const std::vector<std::string> args(example.begin() + 2, example.end());
        PublishCommandOptions options;
        EXPECT_NO_THROW(options = ParsePublishCommand(args)) << ::testing::PrintToString(args);
        const PublishDestination destination = DestinationOfOptions(options.publish);
        s3 = s3 || destination.protocol == PublishProtocol::S3;
        git = git || IsGitDestination(destination);
    }
    EXPECT_TRUE(s3 && git) << "an example for object storage and one for git";
}

// After publishing the command says where the page is seen: the address given, else the Pages address.
TEST(PublishOptions, publicAddress_givenOrThePagesAddress) {
    const struct {
        std::string to;
        std::optional<std::string> folder;
        std::optional<std::string> given;
        std::string expected;
    } rows[] = {
        {"git+https://me@github.com/me/offers.git", "launch", std::nullopt,
         "https://me.github.io/offers/launch/index.htm"},
        {"git+ssh://git@gitlab.com/team/site.git", "public", std::nullopt, "https://team.gitlab.io/site/index.htm"},
        {"git+https://me@codeberg.org/me/pages.git", std::nullopt, std::nullopt, "https://me.codeberg.page/index.htm"},
        {"git+https://me@github.com/me/offers.git", std::nullopt, "https://offer.example.com/",
         "https://offer.example.com/index.htm"},
        {"s3://my-bucket/offer/", std::nullopt, "https://d111.cloudfront.net/offer/",
         "https://d111.cloudfront.net/offer/index.htm"},
        {"s3://my-bucket/offer/", std::nullopt, std::nullopt, ""},
        {"git+ssh://git@git.example.com/srv/site.git", std::nullopt, std::nullopt, ""},
    };
    for (const auto& row : rows) {
        PublishOptions options;
        options.to = row.to;
        options.folder = row.folder;
        options.publicAddress = row.given;
        EXPECT_EQ(PublicAddressOfOptions(options, DestinationOfOptions(options), "index.htm"), row.expected) << row.to;
    }
}

} // namespace
} // namespace optiloom::cli

// The examples of optiloom-cli publish --help are usage the command accepts: every option exists and they fit
// together. Running them would reach the examples' own hosts, which no test contacts; the manual's examples that
// can run on this computer do (tests/docs).
#include "cli/commands.h"
#include "cli/publish_support.h"

#include <gtest/gtest.h>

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

TEST(HelpExamples, publishExamples_areAcceptedUsage) {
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

} // namespace
} // namespace optiloom::cli

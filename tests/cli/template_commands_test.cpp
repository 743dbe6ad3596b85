// optiloom-cli templates check and generate's word on placeholders no step replaces, run as the built program.
#include "support/occurrences.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace optiloom {
namespace {

using test::RunResult;
using test::TempDir;

RunResult runCli(const std::vector<std::string>& args) {
    std::vector<std::string> command{OPTILOOM_CLI_PATH};
    command.insert(command.end(), args.begin(), args.end());
    return test::RunProgram(command);
}

TEST(GenerateWarning, unknownPlaceholder_warnedOncePerName_pageUnchanged) {
    TempDir dir;
    const std::string templateText = "<li>%%BULLET1%%</li> %%DATE%% %%title%% %%DATE%% %%TITLE%%";
    dir.write("Templates/Offer.tem", templateText);
    const RunResult result = runCli({"generate", "--app-dir", dir.path().string(), "--set", "Title=T", "--stdout"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "<li></li> %%DATE%% %%title%% %%DATE%% T\r\n");
    EXPECT_EQ(test::CountOf(result.err, "%%DATE%%"), 1u) << result.err;
    EXPECT_EQ(test::CountOf(result.err, "%%title%%"), 1u) << result.err;
    EXPECT_EQ(test::CountOf(result.err, "warning:"), 2u) << result.err;
    EXPECT_NE(result.err.find("the template \"Offer\" holds %%DATE%%, which no step replaces"), std::string::npos);
}

TEST(GenerateWarning, knownPlaceholdersOnly_saysNothing) {
    TempDir dir;
    dir.write("Templates/Offer.tem", "%%TITLE%% 100%% %%AUTORESPONDER%%");
    const RunResult result = runCli({"generate", "--app-dir", dir.path().string(), "--stdout"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
}

TEST(TemplatesCheck, exitStatusSaysWhatWasFound) {
    TempDir dir;
    const auto bundled = std::filesystem::path(OPTILOOM_TEMPLATES_DIR);
    const std::string good = (bundled / "Minimal.tem").string();
    const std::string bad = dir.write("Mine.tem", "<p>%%DATE%%</p>").string();

    const RunResult passed = runCli({"templates", "check", "--bundled", good});
    EXPECT_EQ(passed.status, 0) << passed.out << passed.err;
    EXPECT_EQ(passed.out, good + ": ok\n");

    const RunResult found = runCli({"templates", "check", good, bad});
    EXPECT_EQ(found.status, 3);
    EXPECT_NE(found.out.find(bad + ": unknown placeholder %%DATE%%"), std::string::npos) << found.out;
    EXPECT_NE(found.out.find(bad + ": has no preview picture Mine.jpg"), std::string::npos) << found.out;

    const RunResult missing = runCli({"templates", "check", (dir.path() / "none.tem").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("none.tem"), std::string::npos);

    EXPECT_EQ(runCli({"templates", "check"}).status, 2);
    EXPECT_EQ(runCli({"templates", "preview"}).status, 2);
}

} // namespace
} // namespace optiloom

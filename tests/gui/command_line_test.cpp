// The window program's --help and --version: printed before any window exists; other arguments open the window.
#include "command_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace optiloom {
namespace {

TEST(WindowCommandLine, helpAndVersion_printAndExit) {
    std::ostringstream help;
    EXPECT_EQ(HandleInfoOptions({"--help"}, help), 0);
    EXPECT_EQ(help.str(), WindowHelpText());
    EXPECT_TRUE(help.str().starts_with("optiloom: ")) << help.str();

    std::ostringstream version;
    EXPECT_EQ(HandleInfoOptions({"-style", "fusion", "--version"}, version), 0);
    EXPECT_EQ(version.str(), std::string("optiloom ") + OPTILOOM_VERSION + "\n");
}

TEST(WindowCommandLine, otherArguments_openTheWindow) {
    std::ostringstream out;
    EXPECT_EQ(HandleInfoOptions({}, out), std::nullopt);
    EXPECT_EQ(HandleInfoOptions({"-platform", "offscreen"}, out), std::nullopt);
    EXPECT_EQ(out.str(), "");
}

} // namespace
} // namespace optiloom

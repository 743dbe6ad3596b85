// optiloom-cli templates check and generate's word on placeholders no step replaces, run as the built program.
#include "imaging/jpeg_decoder.h"
#include "support/occurrences.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "utils/file_io.h"

#include <gtest/gtest.h>

namespace optiloom {
namespace {

using test::RunResult;
using test::TempDir;

// Runs the built program with no environment or working folder given, unlike the installed-tree
// runs.
RunResult runCli(const std::vector<std::string>& args) {
    std::vector<std::string> command{OPTILOOM_CLI_PATH};
    command.insert(command.end(), args.begin(), args.end());
    return test::RunProgram(command);
}

TEST(GenerateWarning, unknownPlaceholder_warnedOncePerName_pageUnchanged) {
    TempDir dir;
    // %%title%% in lower case is not %%TITLE%%, so it stays and is warned about; %%BULLET1%% is
    // replaced with nothing, since no bullet is set.
    const std::string templateText = "<li>%%BULLET1%%</li> %%DATE%% %%title%% %%DATE%% %%TITLE%%";
    dir.write("Templates/Offer.tem", templateText);
    const RunResult result = runCli({"generate", "--app-dir", dir.path().string(), "--set", "Title=T", "--stdout"});
    ASSERT_EQ(result.status, 0) << result.err;
    // Each unknown name stays in the page unchanged, and a CRLF is added at the end.
    EXPECT_EQ(result.out, "<li></li> %%DATE%% %%title%% %%DATE%% T\r\n");
    EXPECT_EQ(test::CountOf(result.err, "%%DATE%%"), 1u) << result.err;
    EXPECT_EQ(test::CountOf(result.err, "%%title%%"), 1u) << result.err;
    // Two warnings for the two distinct unknown names, although %%DATE%% appears twice.
    EXPECT_EQ(test::CountOf(result.err, "warning:"), 2u) << result.err;
    EXPECT_NE(result.err.find("the template \"Offer\" holds %%DATE%%, which no step replaces"), std::string::npos);
}

TEST(GenerateWarning, knownPlaceholdersOnly_saysNothing) {
    TempDir dir;
    // "100%%" is not read as a placeholder, so a stray %% after a number gives no warning.
    dir.write("Templates/Offer.tem", "%%TITLE%% 100%% %%AUTORESPONDER%%");
    const RunResult result = runCli({"generate", "--app-dir", dir.path().string(), "--stdout"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
}

// Exit statuses: 0 when every file passes, 3 when any finding is printed (findings go to stdout),
// 1 when a file can't be read and 2 for usage errors.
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
    // Both findings for Mine.tem are printed, so checking a file goes on after its first finding.
    EXPECT_NE(found.out.find(bad + ": has no preview picture Mine.jpg"), std::string::npos) << found.out;

    // A broken background declaration fails with and without --bundled; a missing one only with it.
    const std::string broken =
        dir.write("Broken.tem", "<meta name=\"optiloom:backgrounds\" content=\"headline: navy; headline: #2B5A8C; "
                                "hero: #000\">\n" +
                                    ReadFileBytes(bundled / "Minimal.tem"))
            .string();
    for (const bool bundledRules : {false, true}) {
        std::vector<std::string> args = {"templates", "check", broken};
        if (bundledRules) {
            args.insert(args.begin() + 2, "--bundled");
        }
        const RunResult checked = runCli(args);
        EXPECT_EQ(checked.status, 3) << checked.out;
        EXPECT_NE(checked.out.find("\"navy\" for the headline is not a colour"), std::string::npos) << checked.out;
    }
    const std::string bare = dir.write("Bare.tem", "<p>%%TITLE%%</p>").string();
    // Without --bundled a template may lack a background declaration; --bundled requires one.
    EXPECT_EQ(runCli({"templates", "check", bare}).out.find("background declaration"), std::string::npos);
    EXPECT_NE(runCli({"templates", "check", "--bundled", bare}).out.find("has no background declaration"),
              std::string::npos);

    const RunResult missing = runCli({"templates", "check", (dir.path() / "none.tem").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("none.tem"), std::string::npos);

    // check with no file and preview with no file are both usage errors.
    EXPECT_EQ(runCli({"templates", "check"}).status, 2);
    EXPECT_EQ(runCli({"templates", "preview"}).status, 2);
}

// The samples' inputs can be set as generate sets them: a template whose page is all headline colour is taken in the
// colour --set gives it.
TEST(TemplatesPreview, setChangesTheSamplesInputs) {
    TempDir dir;
    const std::string file =
        dir.write("Solid.tem", "<!DOCTYPE html><html><body style=\"margin:0;background:%%HCOLOR%%\"></body></html>")
            .string();
    // The --set values are checked before any rendering, so these two runs need neither chromium
    // nor ImageMagick.
    const RunResult bad = runCli({"templates", "preview", file, "--set", "HColor=orange"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("orange"), std::string::npos) << bad.err;
    EXPECT_EQ(runCli({"templates", "preview", file, "--set", "NoSuchKey=1"}).status, 2);
    // Rendering needs both programs at these paths; without them the rest of the test is skipped
    // and only the checks above have run.
    if (!std::filesystem::exists("/usr/bin/chromium") || !std::filesystem::exists("/usr/bin/convert")) {
        GTEST_SKIP() << "chromium and imagemagick are not installed";
    }
    const RunResult made = runCli({"templates", "preview", file, "--set", "HColor=#FF0000"});
    ASSERT_EQ(made.status, 0) << made.err;
    const Bitmap picture = DecodeJpegFile(dir.path() / "Solid.jpg");
    // The preview is 400 pixels wide, and (200, 145) is taken as a point inside the page; pixels
    // are 0xAARRGGBB, so shift 16 is red and shift 8 is green.
    ASSERT_EQ(picture.width, 400);
    const std::uint32_t middle = picture.at(200, 145);
    EXPECT_GT((middle >> 16) & 0xFFu, 0xE0u) << std::hex << middle;
    EXPECT_LT((middle >> 8) & 0xFFu, 0x20u) << std::hex << middle;

    // Without --set, a headline declared on a dark background is sampled in white, not black.
    const std::string dark =
        dir.write("Dark.tem", "<!DOCTYPE html><html><head><meta name=\"optiloom:backgrounds\" content=\"headline: "
                              "#102030\"></head><body style=\"margin:0;background:%%HCOLOR%%\"></body></html>")
            .string();
    ASSERT_EQ(runCli({"templates", "preview", dark}).status, 0);
    const std::uint32_t sampled = DecodeJpegFile(dir.path() / "Dark.jpg").at(200, 145);
    // Only the low (blue) byte is checked: above 0xE0 rules out black, as the comment above
    // expects white.
    EXPECT_GT(sampled & 0xFFu, 0xE0u) << std::hex << sampled;
}

} // namespace
} // namespace optiloom

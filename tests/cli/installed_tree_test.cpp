// optiloom-cli installed: the built program in <prefix>/bin, its data in <prefix>/share/optiloom, the user's files
// in $XDG_DATA_HOME/optiloom, and nothing written under the prefix.
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>

namespace optiloom {
namespace {

namespace fs = std::filesystem;
using test::RunResult;
using test::TempDir;

// Every entry under root with its size (folders -1) and modification time.
std::map<std::string, std::pair<std::intmax_t, fs::file_time_type>> treeListing(const fs::path& root) {
    // Keys are paths relative to root, so two listings of the same folder taken before and after a
    // run compare entry by entry; a file rewritten at the same size still differs by its
    // modification time.
    std::map<std::string, std::pair<std::intmax_t, fs::file_time_type>> listing;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::intmax_t size = entry.is_regular_file() ? static_cast<std::intmax_t>(entry.file_size()) : -1;
        listing[fs::relative(entry.path(), root).string()] = {size, entry.last_write_time()};
    }
    return listing;
}

// Each test gets a fresh prefix laid out as installed: the built program copied into bin and the
// bundled templates into share/optiloom/Templates; home is both the working folder and the parent
// of XDG_DATA_HOME.
class InstalledTree : public ::testing::Test {
protected:
    InstalledTree() {
        fs::create_directories(prefix.path() / "bin");
        // The program runs from this copy, not from the build folder, so listing the bundled
        // templates without --app-dir shows that it finds its data from its own place under the
        // prefix.
        fs::copy_file(OPTILOOM_CLI_PATH, cli());
        fs::create_directories(data());
        fs::copy(OPTILOOM_TEMPLATES_DIR, data() / "Templates");
    }

    fs::path cli() const { return prefix.path() / "bin" / "optiloom-cli"; }
    fs::path data() const { return prefix.path() / "share" / "optiloom"; }
    fs::path user() const { return home.path() / "data" / "optiloom"; }

    RunResult run(const std::vector<std::string>& args) const {
        std::vector<std::string> command{cli().string()};
        command.insert(command.end(), args.begin(), args.end());
        // Every run points XDG_DATA_HOME at home/data, so the user's folder is always user().
        return test::RunProgram(command, {}, {{"XDG_DATA_HOME", (home.path() / "data").string()}}, home.path());
    }

    TempDir prefix;
    TempDir home;
};

TEST_F(InstalledTree, listsBundledAndUserTemplatesAndWritesOnlyInTheUsersFolder) {
    home.write("data/optiloom/Templates/Amazing offer.tem", "<p>mine: %%TITLE%%</p>");
    // Replaces the bundled "Course": the listed names are equal, letter case ignored.
    home.write("data/optiloom/Templates/course.tem", "<p>my course: %%TITLE%%</p>");
    // Taken after the fixture and the user's files are written, so any change made later by the
    // program shows up as a difference.
    const auto before = treeListing(prefix.path());

    const RunResult listed = run({"templates"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    // The names come sorted, and "course.tem" is listed once, as Course, in place of the bundled
    // template rather than next to it.
    EXPECT_EQ(listed.out, "Amazing offer\nCourse\nFree Report\nMinimal\nNewsletter\nWebinar\n");

    const fs::path settings = user() / "settings.dat";
    const RunResult made = run({"generate", "--template", "Course", "--set", "Title=Cash", "--set",
                                "Filename=course.htm", "--save-settings", settings.string()});
    ASSERT_EQ(made.status, 0) << made.err;
    const fs::path page = user() / "Output" / "course.htm";
    // The confirmation breaks its line with LF then CR.
    EXPECT_EQ(made.out, "You have successful saved your file as:\n\r" + page.string() + "\n");
    // The text comes from the user's course template, not the bundled one, and the page ends with
    // CRLF.
    EXPECT_EQ(home.read("data/optiloom/Output/course.htm"), "<p>my course: Cash</p>\r\n");
    EXPECT_TRUE(fs::is_regular_file(settings));

    // A bundled template, with the settings the user saved.
    const RunResult bundled =
        run({"generate", "--template", "Minimal", "--settings", settings.string(), "--set", "Filename=minimal.htm"});
    ASSERT_EQ(bundled.status, 0) << bundled.err;
    // The title saved in the settings file reaches a page made from a bundled template.
    EXPECT_NE(home.read("data/optiloom/Output/minimal.htm").find("Cash"), std::string::npos);

    // Nothing was added, resized or rewritten under the prefix.
    EXPECT_EQ(treeListing(prefix.path()), before);
}

TEST_F(InstalledTree, appDirStillChoosesThePortableLayout) {
    TempDir app;
    app.write("Templates/Solo.tem", "<p>solo</p>");
    const RunResult listed = run({"templates", "--app-dir", app.path().string()});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, "Solo\n");
    const RunResult made = run({"generate", "--app-dir", app.path().string(), "--set", "Filename=solo.htm"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(app.read("Output/solo.htm"), "<p>solo</p>\r\n");
    // With --app-dir both Templates and Output live in the app folder, and the user's folder is
    // never created.
    EXPECT_FALSE(fs::exists(user()));
}

} // namespace
} // namespace optiloom

/*
 * Tests how DetectAppFolders chooses between a portable layout, where data and user folders are
 * both the program's folder, and an installed layout, with data in share/optiloom beside bin and
 * user data under XDG_DATA_HOME or HOME. Each fixture test gets fresh temporary prefix and home
 * folders, with XDG_DATA_HOME removed and HOME pointed at the temporary home, so the machine's own
 * environment cannot change the outcome. Separate tests cover PortableFolders, EnsureUserFolder
 * creating folders and reporting a blocked path, and BrandingFolder choosing between the user and
 * data folders.
 */
#include "desktop/app_folders.h"
#include "support/temp_dir.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace optiloom {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Sets an environment variable (or removes it) for one test and puts the old value back.
class ScopedEnv {
public:
    // The old value is copied into a string before setenv runs, because a later setenv may
    // overwrite the memory getenv pointed to.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        // A null value means the variable is removed, so one class covers both setting and
        // clearing.
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // A variable that did not exist before is removed again rather than left set to an empty
    // string.
    ~ScopedEnv() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char* m_name;
    std::optional<std::string> m_old;
};

class DetectAppFoldersTest : public ::testing::Test {
protected:
    fs::path bin() const { return prefix.path() / "bin"; }

    TempDir prefix;
    TempDir home;
    // Members are built in declaration order, so home exists before HOME reads its path. They are
    // destroyed in reverse, so the environment is restored before the temporary folders go.
    ScopedEnv dataHome{"XDG_DATA_HOME", nullptr};
    // setenv copies the value, so the pointer into the path only has to live through this call.
    ScopedEnv homeVariable{"HOME", home.path().c_str()};
};

TEST_F(DetectAppFoldersTest, templatesBesideTheProgramIsPortable) {
    prefix.write("bin/Templates/Offer.tem", "t");
    // A share folder does not change that: the folder beside the program decides first.
    fs::create_directories(prefix.path() / "share" / "optiloom");
    // The trailing empty component adds a separator, and every expected folder below ends in one
    // too.
    const AppFolders folders = DetectAppFolders(bin() / "");
    EXPECT_EQ(folders.mode, AppMode::Portable);
    EXPECT_EQ(folders.dataDir, bin() / "");
    EXPECT_EQ(folders.userDir, bin() / "");
}

TEST_F(DetectAppFoldersTest, shareFolderBesideBinIsInstalledWithTheUsersFolderInXdgDataHome) {
    fs::create_directories(bin());
    fs::create_directories(prefix.path() / "share" / "optiloom");
    // This inner override is destroyed at the end of the test body, before the fixture puts the
    // variables back.
    const ScopedEnv xdg("XDG_DATA_HOME", (home.path() / "data").c_str());
    const AppFolders folders = DetectAppFolders(bin() / "");
    EXPECT_EQ(folders.mode, AppMode::Installed);
    EXPECT_EQ(folders.dataDir, prefix.path() / "share" / "optiloom" / "");
    EXPECT_EQ(folders.userDir, home.path() / "data" / "optiloom" / "");
    EXPECT_EQ(ManualFile(folders), prefix.path() / "share" / "optiloom" / "manual.html");
    // Detecting writes nothing.
    EXPECT_FALSE(fs::exists(home.path() / "data"));
}

TEST_F(DetectAppFoldersTest, xdgDataHomeUnsetEmptyOrRelativeFallsBackToHome) {
    fs::create_directories(bin());
    fs::create_directories(prefix.path() / "share" / "optiloom");
    // Each of the three values must be ignored; the cast lets the braced list deduce const char*.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/data"}) {
        const ScopedEnv xdg("XDG_DATA_HOME", value);
        // bin() is passed here without a trailing separator and the share folder beside it is
        // still found.
        EXPECT_EQ(DetectAppFolders(bin()).userDir, home.path() / ".local" / "share" / "optiloom" / "")
            << (value ? value : "unset");
    }
}

// With no Templates and no share folder, the program's own folder is used.
TEST_F(DetectAppFoldersTest, neitherLayoutIsPortableInTheProgramsFolder) {
    fs::create_directories(bin());
    const AppFolders folders = DetectAppFolders(bin());
    EXPECT_EQ(folders.mode, AppMode::Portable);
    EXPECT_EQ(folders.dataDir, bin() / "");
}

// A relative folder is resolved against the current directory and given a trailing separator.
TEST(PortableFolders, bothFoldersAreTheGivenOneMadeAbsolute) {
    const AppFolders folders = PortableFolders("some/app");
    EXPECT_EQ(folders.mode, AppMode::Portable);
    EXPECT_EQ(folders.dataDir, fs::current_path() / "some" / "app" / "");
    EXPECT_EQ(folders.userDir, folders.dataDir);
}

TEST(EnsureUserFolder, makesTheFolderWithItsParents) {
    TempDir dir;
    AppFolders folders = PortableFolders(dir.path());
    folders.userDir = dir.path() / "a" / "b" / "optiloom" / "";
    EnsureUserFolder(folders);
    EXPECT_TRUE(fs::is_directory(folders.userDir));
    // A second call on an existing folder must not throw, or the test fails.
    EnsureUserFolder(folders);
}

// A plain file named share blocks creating share/optiloom. The error carries the whole user folder
// as its path, while its message names the blocking file.
TEST(EnsureUserFolder, aFileInTheWayIsNamedInTheError) {
    TempDir dir;
    dir.write("share", "a file where a folder belongs");
    AppFolders folders = PortableFolders(dir.path());
    folders.userDir = dir.path() / "share" / "optiloom" / "";
    try {
        EnsureUserFolder(folders);
        // Reached only when EnsureUserFolder returned without throwing.
        ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
        EXPECT_EQ(error.path(), folders.userDir);
        EXPECT_NE(std::string(error.what()).find((dir.path() / "share").string()), std::string::npos) << error.what();
    }
}

// The data folder is returned both with no config file anywhere and with one only in the data
// folder. Once the user folder holds DBConfig.dat, the user folder is returned.
TEST(BrandingFolder, theUsersBrandingWinsOverTheDistributors) {
    TempDir data;
    TempDir user;
    AppFolders folders{AppMode::Installed, data.appDir(), user.appDir()};
    EXPECT_EQ(BrandingFolder(folders), data.appDir());
    data.write("dbconfig.dat", "[Settings]\n");
    EXPECT_EQ(BrandingFolder(folders), data.appDir());
    user.write("DBConfig.dat", "[Settings]\n");
    EXPECT_EQ(BrandingFolder(folders), user.appDir());
}

} // namespace
} // namespace optiloom

// Writes that fail for real (a full file system) and the leftovers of killed writers: the previous file
// stays whole, the error names the path and the reason, and no temporary file piles up.
#include "compose/page_output.h"
#include "config/settings_file.h"
#include "support/temp_dir.h"
#include "utils/errors.h"
#include "utils/file_io.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <set>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

namespace optiloom {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A small file system of its own mounted over a folder, so writes run out of space as on a full disk.
class FullDisk {
public:
    explicit FullDisk(const fs::path& folder) : m_folder(folder) {
        fs::create_directories(folder);
        m_mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") == 0;
        m_error = m_mounted ? 0 : errno;
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    ~FullDisk() {
        if (m_mounted) {
            ::umount2(m_folder.c_str(), MNT_DETACH);
        }
    }
    bool mounted() const { return m_mounted; }
    std::string whyNot() const { return std::strerror(m_error); }

private:
    fs::path m_folder;
    bool m_mounted = false;
    int m_error = 0;
};

TPageSettings pageOfSize(size_t bytes) {
    TPageSettings settings;
    settings.cbxTemplates = "Offer";
    settings.memAutoresponder = std::string(bytes, 'x');
    // The page alone: the thank-you page beside it is written before it and holds no form.
    settings.chkThanks = false;
    return settings;
}

TEST(WriteFailure, fullDiskKeepsTheOldSettingsAndPageAndSaysWhy) {
    const TempDir dir;
    const fs::path app = dir.path() / "app";
    const FullDisk disk(app);
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a small file system here: " << disk.whyNot();
    }
    std::filesystem::create_directories(app / "Templates");
    WriteFileAtomic(app / "Templates" / "Offer.tem", "<form>%%AUTORESPONDER%%</form>");
    const TPageSettings small = pageOfSize(1000);
    SaveConfiguration(app / "", small);
    ASSERT_EQ(ProducePage(app / "", small, true).outcome, OutputOutcome::Saved);
    const std::string oldSettings = ReadFileBytes(app / "settings.dat");
    const std::string oldPage = ReadFileBytes(app / "Output" / "squeeze.htm");

    const TPageSettings big = pageOfSize(1'000'000);
    struct Attempt {
        const char* what;
        std::function<void()> write;
        fs::path path;
    };
    const Attempt attempts[] = {
        {"settings", [&] { SaveConfiguration(app / "", big); }, app / "settings.dat"},
        {"page", [&] { ProducePage(app / "", big, true); }, app / "Output" / "squeeze.htm"},
    };
    for (const Attempt& attempt : attempts) {
        try {
            attempt.write();
            ADD_FAILURE() << attempt.what << ": no error on a full disk";
        } catch (const FileError& error) {
            EXPECT_EQ(error.path(), attempt.path) << attempt.what;
            EXPECT_EQ(error.reason(), "No space left on device") << attempt.what;
            EXPECT_NE(std::string(error.what()).find(attempt.path.string()), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(ReadFileBytes(app / "settings.dat"), oldSettings);
    EXPECT_EQ(ReadFileBytes(app / "Output" / "squeeze.htm"), oldPage);
    // The backup of the file the failed save would have replaced is that file.
    EXPECT_EQ(namesIn(app), (std::set<std::string>{"Output", "Templates", "settings.dat", "settings.dat.bak"}));
    EXPECT_EQ(ReadFileBytes(app / "settings.dat.bak"), oldSettings);
    EXPECT_EQ(namesIn(app / "Output"), std::set<std::string>{"squeeze.htm"});
}

TEST(StaleTemporaries, leftoversOfAKilledWriteOfTheSameFileAreRemovedByTheNextWrite) {
    const TempDir dir;
    // What writers killed mid-write leave, beside look-alikes that are not theirs.
    for (const char* name : {".settings.dat.tmp-a1B2c3", ".settings.dat.tmp-ZZZZZZ", ".page.htm.tmp-a1B2c3",
                             ".settings.dat.tmp-abc", "settings.dat.tmp-a1B2c3", ".settings.dat.tmp-a1B2c3x"}) {
        dir.write(name, "partial");
    }
    WriteFileAtomic(dir.path() / "settings.dat", "whole");
    EXPECT_EQ(namesIn(dir.path()),
              (std::set<std::string>{"settings.dat", ".page.htm.tmp-a1B2c3", ".settings.dat.tmp-abc",
                                     "settings.dat.tmp-a1B2c3", ".settings.dat.tmp-a1B2c3x"}));
    EXPECT_EQ(dir.read("settings.dat"), "whole");
}

TEST(StaleTemporaries, theFileOfAWriterStillAtWorkIsLeftAlone) {
    const TempDir dir;
    const fs::path busy = dir.write(".settings.dat.tmp-busy01", "being written");
    // A live writer holds the lock on its temporary file until it renames it.
    const int fd = ::open(busy.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    WriteFileAtomic(dir.path() / "settings.dat", "mine");
    EXPECT_TRUE(fs::exists(busy));
    ::close(fd);
    WriteFileAtomic(dir.path() / "settings.dat", "mine again");
    EXPECT_FALSE(fs::exists(busy));
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"settings.dat"});
}

TEST(StaleTemporaries, theLongestFileNamesStillSaveAndLeaveNothingBehind) {
    const TempDir dir;
    const std::string longest(255, 'p');
    WriteFileAtomic(dir.path() / longest, "page");
    EXPECT_EQ(dir.read(longest), "page");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{longest});
}

} // namespace
} // namespace optiloom

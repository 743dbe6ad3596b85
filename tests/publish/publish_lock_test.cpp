/*
 * Tests where publish locks are kept and that a held lock shuts out a second publish.
 * PublishLockFolderAmong keeps the shared folder when it is missing or the user's own, and chooses
 * the user's own folder when another user owns the shared one or it is reached through a symbolic
 * link.
 */
#include "transfer/publish_lock.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace optiloom {
namespace {

namespace fs = std::filesystem;

TEST(PublishLock, sharedFolderTakenByAnotherUser_isPassedOverForTheUsersOwn) {
    test::TempDir dir;
    const fs::path shared = dir.path() / "optiloom-shared";
    const fs::path own = dir.path() / "home" / ".cache" / "optiloom" / "locks";
    fs::create_directory(shared);
    // Another user's id now owns the shared folder; the test stops if chown fails.
    ASSERT_EQ(::chown(shared.c_str(), ::getuid() + 4242, ::getgid()), 0);

    const fs::path chosen = PublishLockFolderAmong(shared, own);
    EXPECT_EQ(chosen, own);
    const PublishDestination destination = ParseDestination("sftp://me@example.org/site/");
    PublishLock lock(destination, "index.htm", chosen);
    lock.record(".index.htm.0a1b2c3d4e5f.optiloom-tmp");
    struct stat status {};
    ASSERT_EQ(::lstat(own.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, ::getuid());
    // 077 masks the group and other permission bits; none may be set on the own lock folder.
    EXPECT_EQ(status.st_mode & 077, 0u);
    // A second publish of the page still meets the first one's lock there.
    EXPECT_THROW(PublishLock(destination, "index.htm", chosen), PublishError);
}

TEST(PublishLock, sharedFolderOfTheUserOrFree_isUsed) {
    test::TempDir dir;
    const fs::path shared = dir.path() / "optiloom-shared";
    EXPECT_EQ(PublishLockFolderAmong(shared, dir.path() / "own"), shared);
    EXPECT_EQ(PublishLockFolderAmong(shared, dir.path() / "own"), shared);
    EXPECT_FALSE(fs::exists(dir.path() / "own"));

    const fs::path link = dir.path() / "optiloom-link";
    fs::create_directory_symlink(shared, link);
    EXPECT_EQ(PublishLockFolderAmong(link, dir.path() / "own"), dir.path() / "own");
}

} // namespace
} // namespace optiloom

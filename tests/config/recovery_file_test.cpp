// The recovery file: written beside settings.dat without touching it, read back after a crash, and removed.
#include "config/recovery_file.h"
#include "config/settings_file.h"
#include "support/every_field.h"
#include "support/temp_dir.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace optiloom {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A fixed list of three names, built on the first call and shared by every test in this file, so
// the results do not depend on which fonts are installed.
const FontList& testFonts() {
    static const FontList fonts({"Arial", "Courier New", "Verdana"});
    return fonts;
}

TEST(RecoveryFile, keepsEveryInputAndLeavesSettingsDatAlone) {
    TempDir dir;
    dir.write("settings.dat", "the saved file");
    TPageSettings typed = test::EveryFieldSet(testFonts().names());
    typed.cbxTemplates = "Free Report";
    EXPECT_FALSE(HasRecoveryFile(dir.path()));
    // With no recovery file present, a read returns nullopt and does not throw.
    EXPECT_EQ(ReadRecoveryFile(dir.path(), TPageSettings{}, testFonts()), std::nullopt);

    WriteRecoveryFile(dir.path(), typed);
    EXPECT_TRUE(HasRecoveryFile(dir.path()));
    EXPECT_EQ(RecoveryFilePath(dir.path()), dir.path() / "settings.recovery.dat");
    EXPECT_EQ(dir.read("settings.dat"), "the saved file");
    // In the settings file's format: a recovery file can be loaded as settings.dat too.
    EXPECT_EQ(dir.read("settings.recovery.dat"), EncodeSettingsFile(typed));
    // The read takes the two output-choice flags from this argument and not from the file, so
    // expected is typed with only those two flags replaced.
    TPageSettings current;
    current.rbtClipboard = true;
    current.rbtSaveWeb = false;
    TPageSettings expected = typed;
    expected.rbtClipboard = true;
    expected.rbtSaveWeb = false;
    EXPECT_EQ(ReadRecoveryFile(dir.path(), current, testFonts()), expected);

    DiscardRecoveryFile(dir.path());
    EXPECT_FALSE(HasRecoveryFile(dir.path()));
    // Discarding when there is no file does not throw, so a caller may discard without checking
    // first.
    EXPECT_NO_THROW(DiscardRecoveryFile(dir.path()));
    // The saved settings.dat keeps its bytes through the write, the read and the discard.
    EXPECT_EQ(dir.read("settings.dat"), "the saved file");
}

TEST(RecoveryFile, aProcessKilledWhileWritingLeavesTheLastWholeFile) {
    TempDir dir;
    TPageSettings first;
    first.edtTitle = "first";
    // The file that exists before the child starts, so that an earlier whole version is always on
    // disk.
    WriteRecoveryFile(dir.path(), first);
    // A child writes large inputs over and over until it is killed at a moment the test does not choose.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TPageSettings big;
        // A 4 MiB value (4194304 bytes) makes each write long, so the kill has a good chance of
        // landing in the middle of one.
        big.memAutoresponder = std::string(4 * 1024 * 1024, 'x');
        // The loop has no exit, so the child never returns into the test framework; SIGKILL is the
        // only way it ends.
        for (int i = 0;; ++i) {
            big.edtTitle = "round " + std::to_string(i);
            WriteRecoveryFile(dir.path(), big);
        }
    }
    // Until the child has replaced the file at least once.
    while (ReadRecoveryFile(dir.path(), {}, testFonts())->edtTitle == "first") {
        ::usleep(1000);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Read only after waitpid, so the file is exactly as the killed child left it.
    const std::optional<TPageSettings> read = ReadRecoveryFile(dir.path(), {}, testFonts());
    ASSERT_TRUE(read);
    // rfind with position 0 tests for a prefix: the title must come from one of the child's rounds
    // and not be "first".
    EXPECT_EQ(read->edtTitle.rfind("round ", 0), 0u) << read->edtTitle;
    // The size must be exactly 4194304 bytes, because a value cut off mid-write would be shorter.
    EXPECT_EQ(read->memAutoresponder.size(), 4u * 1024 * 1024);
}

TEST(RecoveryFile, failuresNameTheFile) {
    TempDir dir;
    // A folder at the recovery file's path makes both writing and removing fail.
    fs::create_directory(dir.path() / "settings.recovery.dat");
    EXPECT_THROW(WriteRecoveryFile(dir.path(), TPageSettings{}), FileError);
    // A folder at that path does not count as a recovery file.
    EXPECT_FALSE(HasRecoveryFile(dir.path()));
    try {
        DiscardRecoveryFile(dir.path());
        FAIL() << "removed a folder";
    } catch (const FileError& error) {
        // The error carries the recovery file's path, so a message built from it names the file.
        EXPECT_EQ(error.path(), dir.path() / "settings.recovery.dat");
    }
    TempDir damaged;
    // "big" is not a whole number, so the read fails with a ConversionError and not a FileError.
    damaged.write("settings.recovery.dat", "<%%HSize%%>big<%%/HSize%%>");
    EXPECT_THROW(ReadRecoveryFile(damaged.path(), TPageSettings{}, testFonts()), ConversionError);
}

} // namespace
} // namespace optiloom

// Save and load of settings.dat in the application folder, failures included.
#include "config/settings_file.h"
#include "support/temp_dir.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <set>
#include <sys/resource.h>

namespace optiloom {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The list is built once and shared for the whole test run; loading checks font names against it.
const FontList& testFonts() {
    static const FontList fonts({"Arial", "Courier New", "Verdana"});
    return fonts;
}

// Covers a CRLF value, a colour, a font from the list, a size, a flag and a 3000-character value,
// all of which must survive a save and a load.
TPageSettings someSettings() {
    TPageSettings s;
    s.edtTitle = "Free Report";
    s.memHeadline = "Get it\r\ntoday";
    s.cbxHColor = 0x000000FFu;
    s.cbxIFont = "Verdana";
    s.cbxBSize = 20;
    s.chkIItalic = true;
    s.memAutoresponder = std::string(3000, 'a');
    return s;
}

// A set of bare file names, so each check ignores order and catches any leftover temporary or
// backup file.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) {
        names.insert(item.path().filename().string());
    }
    return names;
}

TEST(ConfigurationFile, saveThenLoadRestoresTheInputs) {
    const TempDir dir;
    SaveConfiguration(dir.appDir(), someSettings());
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"settings.dat"});
    // The file on disk is exactly what EncodeSettingsFile produces; the first save makes no
    // backup.
    EXPECT_EQ(dir.read("settings.dat"), EncodeSettingsFile(someSettings()));
    EXPECT_EQ(LoadConfiguration(dir.appDir(), TPageSettings{}, testFonts()), someSettings());
}

TEST(ConfigurationFile, secondSaveReplacesTheWholeFileKeepingTheFirstAsBackup) {
    const TempDir dir;
    SaveConfiguration(dir.appDir(), someSettings());
    const TPageSettings shorter;
    SaveConfiguration(dir.appDir(), shorter);
    EXPECT_EQ(dir.read("settings.dat"), EncodeSettingsFile(shorter));
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"settings.dat", "settings.dat.bak"}));
    // The backup holds the previous file, and the new file replaces the old one in full rather
    // than only its changed entries.
    EXPECT_EQ(dir.read("settings.dat.bak"), EncodeSettingsFile(someSettings()));
    // The backup is the file the last save replaced, not the first ever.
    SaveConfiguration(dir.appDir(), someSettings());
    EXPECT_EQ(dir.read("settings.dat.bak"), EncodeSettingsFile(shorter));
}

TEST(ConfigurationFile, aBackupThatCannotBeWrittenStopsTheSaveAndKeepsTheFile) {
    const TempDir dir;
    SaveConfiguration(dir.appDir(), someSettings());
    // A non-empty directory where the backup goes makes the backup impossible.
    dir.write("settings.dat.bak/inside", "kept");
    try {
        SaveConfiguration(dir.appDir(), TPageSettings{});
        FAIL() << "saved without a backup";
    } catch (const FileError& error) {
        // The error names the backup path, and the save stops before settings.dat is touched.
        EXPECT_EQ(error.path(), dir.path() / "settings.dat.bak");
    }
    EXPECT_EQ(dir.read("settings.dat"), EncodeSettingsFile(someSettings()));
    EXPECT_EQ(dir.read("settings.dat.bak/inside"), "kept");
}

TEST(ConfigurationFile, theSummaryNamesTheTitleAndTheStampFollowsEachSave) {
    const TempDir dir;
    // With no file there is neither a summary nor a stamp.
    EXPECT_EQ(SummarizeConfiguration(dir.appDir()), std::nullopt);
    EXPECT_EQ(StampOfConfiguration(dir.appDir()), std::nullopt);
    // Another run's file in Windows-1252, with an entry that would not load: its title is still shown.
    std::string file = EncodeSettingsFile(someSettings());
    // Free Report is 11 characters and the HSize entry with its value is 13, so each replace swaps
    // exactly that text.
    file.replace(file.find("Free Report"), 11, "Caf\xE9 news");
    file.replace(file.find("<%%HSize%%>34"), 13, "<%%HSize%%>big");
    dir.write("settings.dat", file);
    const std::optional<SavedConfigurationSummary> summary = SummarizeConfiguration(dir.appDir());
    ASSERT_TRUE(summary.has_value());
    // The single Windows-1252 byte \xE9 comes back as the two UTF-8 bytes \xC3\xA9, and the bad
    // HSize value does not prevent the summary.
    EXPECT_EQ(summary->title, "Caf\xC3\xA9 news");
    EXPECT_EQ(summary->stamp, StampOfConfiguration(dir.appDir()));
    // The stamp matches the file's size in bytes and a modification time close to now.
    EXPECT_EQ(summary->stamp.size, file.size());
    const auto age = std::chrono::system_clock::now() - summary->saved;
    EXPECT_LT(std::chrono::abs(age), std::chrono::hours(1));

    SaveConfiguration(dir.appDir(), TPageSettings{});
    // A new save changes the stamp, and the empty default title is summarised as an empty string.
    EXPECT_NE(StampOfConfiguration(dir.appDir()), summary->stamp);
    EXPECT_EQ(SummarizeConfiguration(dir.appDir())->title, "");
}

TEST(ConfigurationFile, aValueHoldingANulIsRefusedAndTheOldFileStays) {
    // A load stops reading at the first NUL, so such a file would not load back: it is never written.
    const TempDir dir;
    SaveConfiguration(dir.appDir(), someSettings());
    TPageSettings withNul = someSettings();
    // The explicit length keeps the NUL inside the string; the one-argument constructor would stop
    // at it.
    withNul.memBullet3 = std::string("pasted\0text", 11);
    try {
        SaveConfiguration(dir.appDir(), withNul);
        FAIL() << "saved a file that would not load back";
    } catch (const ConversionError& error) {
        EXPECT_NE(std::string(error.what()).find("Bullet3 holds a NUL character"), std::string::npos) << error.what();
    }
    EXPECT_EQ(dir.read("settings.dat"), EncodeSettingsFile(someSettings()));
    // No backup appears, so the NUL is found before any file is touched.
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"settings.dat"});
}

TEST(ConfigurationFile, existingNameInOtherCaseIsTheOneReplacedAndRead) {
    const TempDir dir;
    // The existing file differs only in case, so it is the one backed up and overwritten, keeping
    // its name, while the backup takes the lower-case name.
    dir.write("Settings.DAT", "old");
    SaveConfiguration(dir.appDir(), someSettings());
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"Settings.DAT", "settings.dat.bak"}));
    EXPECT_EQ(dir.read("settings.dat.bak"), "old");
    EXPECT_EQ(dir.read("Settings.DAT"), EncodeSettingsFile(someSettings()));
    EXPECT_EQ(LoadConfiguration(dir.appDir(), TPageSettings{}, testFonts()), someSettings());
}

TEST(ConfigurationFile, missingFileLoadsNothing) {
    const TempDir dir;
    // A missing file or missing folder means nothing to load, not an error.
    EXPECT_EQ(LoadConfiguration(dir.appDir(), someSettings(), testFonts()), std::nullopt);
    EXPECT_EQ(LoadConfiguration(dir.path() / "no such folder", someSettings(), testFonts()), std::nullopt);
    // A folder is not a settings file.
    fs::create_directory(dir.path() / "settings.dat");
    // A directory at settings.dat is also treated as no file.
    EXPECT_EQ(LoadConfiguration(dir.appDir(), someSettings(), testFonts()), std::nullopt);
}

TEST(ConfigurationFile, unreadableFileIsAFileError) {
    const TempDir dir;
    // Reading /proc/self/mem from offset 0 fails with an I/O error even for root.
    fs::create_symlink("/proc/self/mem", dir.path() / "settings.dat");
    try {
        LoadConfiguration(dir.appDir(), TPageSettings{}, testFonts());
        FAIL() << "no file error";
    } catch (const FileError& error) {
        // The error carries the path, a non-empty reason, and a message that includes the path.
        EXPECT_EQ(error.path(), dir.path() / "settings.dat");
        EXPECT_FALSE(error.reason().empty());
        EXPECT_NE(std::string(error.what()).find((dir.path() / "settings.dat").string()), std::string::npos);
    }
}

TEST(ConfigurationFile, absurdlyLargeFileIsRefused) {
    const TempDir dir;
    const fs::path file = dir.write("settings.dat", "");
    // One byte over kMaxSettingsFileBytes is enough to be refused with LimitError before the
    // content is read.
    fs::resize_file(file, kMaxSettingsFileBytes + 1); // sparse: costs no disk
    EXPECT_THROW(LoadConfiguration(dir.appDir(), TPageSettings{}, testFonts()), LimitError);
}

TEST(ConfigurationFile, badEntryLoadsNothing) {
    const TempDir dir;
    std::string file = EncodeSettingsFile(someSettings());
    const std::string good = "<%%IBold%%>0<%%/IBold%%>";
    // A flag value that is not a number fails conversion, and the whole load fails rather than
    // loading the other entries.
    file.replace(file.find(good), good.size(), "<%%IBold%%>maybe<%%/IBold%%>");
    dir.write("settings.dat", file);
    TPageSettings shown;
    EXPECT_THROW(
        {
            if (auto loaded = LoadConfiguration(dir.appDir(), shown, testFonts())) {
                shown = *loaded;
            }
        },
        ConversionError);
    // The throw happens before the assignment, so the shown settings keep their defaults.
    EXPECT_EQ(shown, TPageSettings{});
}

// A save that fails must leave the folder as it was: no new or changed file, no temporary file.
void expectSaveFails(const fs::path& appDir, const fs::path& expectedPath) {
    try {
        SaveConfiguration(appDir, someSettings());
        FAIL() << "the save did not fail";
    } catch (const FileError& error) {
        // Every failing save must name the path that failed, give a non-empty reason and include
        // the path in its message.
        EXPECT_EQ(error.path(), expectedPath);
        EXPECT_FALSE(error.reason().empty());
        EXPECT_NE(std::string(error.what()).find(expectedPath.string()), std::string::npos) << error.what();
    }
}

TEST(ConfigurationFile, saveBlockedByAFolderLeavesNoTrace) {
    const TempDir dir;
    dir.write("settings.dat/inside", "kept");
    dir.write("other.txt", "x");
    // A non-empty directory at settings.dat cannot be replaced; afterwards only the two original
    // entries remain.
    expectSaveFails(dir.appDir(), dir.path() / "settings.dat");
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"other.txt", "settings.dat"}));
    EXPECT_EQ(dir.read("settings.dat/inside"), "kept");
}

TEST(ConfigurationFile, saveIntoAMissingFolderFails) {
    const TempDir dir;
    // The empty last component gives the application folder a trailing separator.
    expectSaveFails(dir.path() / "gone" / "", dir.path() / "gone" / "settings.dat");
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

TEST(ConfigurationFile, saveIntoAFileStandingForTheFolderFails) {
    const TempDir dir;
    dir.write("app", "a file");
    // A regular file standing at the folder's path makes the save fail, and the file itself is
    // left unchanged.
    expectSaveFails(dir.path() / "app" / "", dir.path() / "app" / "settings.dat");
    EXPECT_EQ(dir.read("app"), "a file");
}

// Limits the size of files this process writes, so a write fails part-way (EFBIG) as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // SIGXFSZ is ignored so that passing the limit makes write fail with EFBIG rather than
        // ending the test process.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limited = m_old;
        // Only the soft limit is lowered, so the destructor can raise it back.
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Not copyable, so the old limit and handler are restored exactly once.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST(ConfigurationFile, saveFailingPartWayKeepsTheOldFile) {
    const TempDir dir;
    // Small enough for its backup to fit under the limit.
    const std::string before = "<%%Title%%>kept<%%/Title%%>\r\n";
    dir.write("settings.dat", before);
    {
        const FileSizeLimit limit(1024); // the new file needs about 4 KB
        expectSaveFails(dir.appDir(), dir.path() / "settings.dat");
    }
    // The backup fits under the limit but the new file does not, so the failure comes part-way and
    // the old file must stay as it was.
    EXPECT_EQ(dir.read("settings.dat"), before);
    // The backup written before the failure remains, and no temporary file is left behind.
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"settings.dat", "settings.dat.bak"}));
    EXPECT_EQ(dir.read("settings.dat.bak"), before);
}

TEST(ConfigurationFile, confirmationsAreTheWindowsTexts) {
    // The confirmation texts must match these strings character for character.
    EXPECT_EQ(kConfigurationSavedMessage, "Configuration saved successfully!");
    EXPECT_EQ(kConfigurationLoadedMessage, "Configuration loaded successfully!");
}

} // namespace
} // namespace optiloom

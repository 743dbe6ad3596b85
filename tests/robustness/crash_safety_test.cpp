// Every file the program writes survives its writer being killed at any moment: the settings file and
// a page file are either the complete old or the complete new version afterwards, and the temporary
// files a killed writer leaves behind are removed by the next write.
#include "compose/page_generator.h"
#include "compose/page_output.h"
#include "compose/template_catalogue.h"
#include "config/settings_file.h"
#include "support/temp_dir.h"
#include "utils/file_io.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace optiloom {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Fixed, so a failure repeats: the kill moments, as parts of one round of writes, follow from it.
constexpr unsigned kSeed = 20240611;
constexpr int kKills = 300;

TPageSettings versionOf(char letter) {
    TPageSettings settings;
    settings.cbxTemplates = "Kill";
    settings.edtTitle = std::string("Version ") + letter;
    // Big enough (about 1.5 MB per file) that many kills land in the middle of a write.
    std::string code;
    for (int line = 0; code.size() < 1'500'000; ++line) {
        code += std::string(60, letter) + ' ' + std::to_string(line) + "\r\n";
    }
    settings.memAutoresponder = code;
    settings.edtFilename = "page.htm";
    return settings;
}

// The hidden temporary files of WriteFileAtomic in a folder.
int temporariesIn(const fs::path& folder) {
    int count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        count += name.starts_with(".") && name.find(".tmp-") != std::string::npos ? 1 : 0;
    }
    return count;
}

// Saves the settings and the page, version A then version B, until killed. Never returns.
[[noreturn]] void writeForever(const fs::path& appDir, const TPageSettings& a, const TPageSettings& b) {
    try {
        for (;;) {
            for (const TPageSettings* version : {&a, &b}) {
                SaveConfiguration(appDir, *version);
                ProducePage(appDir, *version, true);
            }
        }
    } catch (...) {
        ::_exit(2);
    }
}

TEST(CrashSafety, settingsAndPagesAreWholeAfterEverySigkill) {
    const TempDir dir;
    const std::string templateText = "<title>%%TITLE%%</title>\n<form>%%AUTORESPONDER%%</form>\n";
    dir.write("Templates/Kill.tem", templateText);
    const TPageSettings a = versionOf('A');
    const TPageSettings b = versionOf('B');
    const std::string settingsA = EncodeSettingsFile(a);
    const std::string settingsB = EncodeSettingsFile(b);
    const std::string pageA = PageFileBytes(GeneratePage(templateText, a));
    const std::string pageB = PageFileBytes(GeneratePage(templateText, b));
    ASSERT_NE(settingsA, settingsB);
    ASSERT_NE(pageA, pageB);

    // One round of the writer, timed, so the kill moments spread over whole rounds on any machine.
    const auto started = std::chrono::steady_clock::now();
    for (const TPageSettings* version : {&b, &a}) {
        SaveConfiguration(dir.appDir(), *version);
        ProducePage(dir.appDir(), *version, true);
    }
    const auto round =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    std::cout << "[          ] one round of writes takes " << round.count() / 1000 << " ms\n";
    std::mt19937 random(kSeed);
    std::uniform_int_distribution<long> delay(0, round.count());

    int leftBehind = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            writeForever(dir.appDir(), a, b);
        }
        ::usleep(static_cast<useconds_t>(delay(random)));
        ::kill(writer, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer failed on its own, kill " << kill;

        const std::string settings = ReadFileBytes(dir.path() / "settings.dat");
        ASSERT_TRUE(settings == settingsA || settings == settingsB)
            << "settings.dat is partial after kill " << kill << ": " << settings.size() << " bytes";
        const std::string page = ReadFileBytes(dir.path() / "Output" / "page.htm");
        ASSERT_TRUE(page == pageA || page == pageB)
            << "the page is partial after kill " << kill << ": " << page.size() << " bytes";
        // Each write removes what an earlier killed write left: at most the one just interrupted remains.
        const int temporaries = temporariesIn(dir.path()) + temporariesIn(dir.path() / "Output");
        ASSERT_LE(temporaries, 2) << "after kill " << kill;
        leftBehind += temporaries > 0 ? 1 : 0;
    }
    std::cout << "[          ] " << kKills << " kills survived; " << leftBehind << " of them landed mid-write (seed "
              << kSeed << ")\n";

    // The next run's writes clear what the last kill left, and nothing of it shows as a template.
    SaveConfiguration(dir.appDir(), a);
    ProducePage(dir.appDir(), a, true);
    EXPECT_EQ(temporariesIn(dir.path()), 0);
    EXPECT_EQ(temporariesIn(dir.path() / "Output"), 0);
    EXPECT_EQ(ListTemplateNames(dir.appDir()), std::vector<std::string>{"Kill"});
    EXPECT_EQ(dir.read("settings.dat"), settingsA);
    EXPECT_EQ(dir.read("Output/page.htm"), pageA);
}

} // namespace
} // namespace optiloom

// Runs the window's tests in one QApplication, offscreen unless a platform is given.
#include "support/fake_desktop.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

int main(int argc, char* argv[]) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    std::filesystem::path runtimeFolder;
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        // Qt wants a private runtime folder; mkdtemp makes it with mode 0700.
        std::string folder = (std::filesystem::temp_directory_path() / "optiloom-gui-runtime-XXXXXX").string();
        if (::mkdtemp(folder.data()) != nullptr) {
            ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
            runtimeFolder = folder;
        }
    }
    int result = 0;
    {
        // Every window gets a recording launcher; should one ever reach the system's, it finds an empty
        // desktop with no application to start.
        optiloom::test::FakeDesktop desktop;
        QApplication application(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (!runtimeFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtimeFolder, ignored);
    }
    return result;
}

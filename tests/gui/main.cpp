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
        // No test may start a real browser or desktop opener: the whole run sees an empty desktop whose
        // xdg-open does nothing. Tests that check launches put their own fake desktop on top.
        optiloom::test::FakeDesktop desktop;
        const auto opener = desktop.write(desktop.root() / "bin" / "xdg-open", "#!/bin/sh\nexit 0\n");
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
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

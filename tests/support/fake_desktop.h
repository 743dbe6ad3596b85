// A desktop of temporary folders for launcher tests: XDG folders, programs that record their arguments, no
// current desktop name and no session bus. The environment is restored when the object goes.
#pragma once

#include "support/temp_dir.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace optiloom::test {

class FakeDesktop {
public:
    FakeDesktop() {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS", "PATH",
                                 "XDG_CURRENT_DESKTOP", "DBUS_SESSION_BUS_ADDRESS"}) {
            const char* value = std::getenv(name);
            m_saved[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
        }
        setenv("HOME", (root() / "home-folder").c_str(), 1);
        setenv("XDG_CONFIG_HOME", configHome().c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (configDir(1).string() + ":" + configDir(2).string()).c_str(), 1);
        setenv("XDG_DATA_HOME", dataHome().c_str(), 1);
        setenv("XDG_DATA_DIRS", (dataDir(1).string() + ":" + dataDir(2).string()).c_str(), 1);
        const std::string path = m_saved["PATH"].value_or("/usr/bin:/bin");
        setenv("PATH", ((root() / "bin").string() + ":" + path).c_str(), 1);
        std::filesystem::create_directories(root() / "bin");
        unsetenv("XDG_CURRENT_DESKTOP");
        // A bus address nobody listens on: the launch's bus messages fail at once instead of reaching the
        // user's session or starting a bus.
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root() / "no-bus").string()).c_str(), 1);
    }
    FakeDesktop(const FakeDesktop&) = delete;
    FakeDesktop& operator=(const FakeDesktop&) = delete;
    ~FakeDesktop() {
        for (const auto& [name, value] : m_saved) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

    // The desktop names, as a session sets them ("ubuntu:GNOME").
    void setCurrentDesktop(const std::string& names) const { setenv("XDG_CURRENT_DESKTOP", names.c_str(), 1); }

    const std::filesystem::path& root() const { return m_dir.path(); }
    std::filesystem::path configHome() const { return root() / "config-home"; }
    std::filesystem::path configDir(int n) const { return root() / ("config-dir" + std::to_string(n)); }
    std::filesystem::path dataHome() const { return root() / "data-home"; }
    std::filesystem::path dataDir(int n) const { return root() / ("data-dir" + std::to_string(n)); }

    // Writes a file below the root.
    std::filesystem::path write(const std::filesystem::path& path, const std::string& text) const {
        return m_dir.write(std::filesystem::relative(path, root()), text);
    }

    // An executable script at path that records its arguments, each ended by NUL, in a file named by record.
    std::filesystem::path writeRecorder(const std::filesystem::path& path, const std::string& record) const {
        write(path, "#!/bin/sh\n"
                    "printf '%s\\0' \"$@\" > \"" +
                        (root() / record).string() + ".tmp\"\n" + "mv \"" + (root() / record).string() + ".tmp\" \"" +
                        (root() / record).string() + "\"\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    // The arguments recorded under record, waiting until the started program has written them (up to a
    // generous bound, so a hung launch fails the test instead of blocking it).
    std::optional<std::vector<std::string>> recordedArguments(const std::string& record) const {
        const std::filesystem::path file = root() / record;
        for (int i = 0; i < 2000 && !std::filesystem::exists(file); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!std::filesystem::exists(file)) {
            return std::nullopt;
        }
        const std::string bytes = m_dir.read(std::filesystem::relative(file, root()));
        std::vector<std::string> arguments;
        std::size_t start = 0;
        for (std::size_t nul = bytes.find('\0'); nul != std::string::npos; nul = bytes.find('\0', start)) {
            arguments.push_back(bytes.substr(start, nul - start));
            start = nul + 1;
        }
        return arguments;
    }

private:
    TempDir m_dir;
    std::map<std::string, std::optional<std::string>> m_saved;
};

} // namespace optiloom::test

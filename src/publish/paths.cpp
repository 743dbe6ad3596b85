#include "paths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace optiloom {

namespace {

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return home;
    }
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return std::filesystem::current_path();
}

} // namespace

std::filesystem::path DefaultUserKnownHosts() {
    return homeFolder() / ".ssh" / "known_hosts";
}

std::filesystem::path DefaultOwnKnownHosts() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
        return std::filesystem::path(config) / "optiloom" / "known_hosts";
    }
    return homeFolder() / ".config" / "optiloom" / "known_hosts";
}

} // namespace optiloom

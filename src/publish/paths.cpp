/*
 * Gives the default known-hosts locations and expands a typed "~", both built on the home folder,
 * and merges an older known-hosts file into the program's own. AdoptKnownHosts splits both files
 * with lines(), collects the entries of the older file that are new, and rewrites ownFile whole,
 * with its old content followed by them.
 */
#include "paths.h"

#include "utils/errors.h"
#include "utils/file_io.h"

#include <algorithm>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace optiloom {

namespace {

// HOME when it is set and non-empty, then the password database's home for this user, then the
// current folder.
std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return home;
    }
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return std::filesystem::current_path();
}

// Splits on "\n" and drops one trailing "\r" per line, so lines ending in "\r\n" compare equal to
// the same lines ending in "\n". A final line break yields no empty last line, while empty lines
// inside are kept: "a\n\nb" gives "a", "" and "b".
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> found;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        found.push_back(std::move(line));
        start = end + 1;
    }
    return found;
}

} // namespace

std::filesystem::path ExpandHomeFolder(const std::string& typed) {
    if (typed == "~") {
        return homeFolder();
    }
    if (typed.starts_with("~/")) {
        return homeFolder() / typed.substr(2);
    }
    return typed;
}

std::filesystem::path DefaultUserKnownHosts() {
    return homeFolder() / ".ssh" / "known_hosts";
}

std::filesystem::path DefaultOwnKnownHosts() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
        return std::filesystem::path(config) / "optiloom" / "known_hosts";
    }
    return homeFolder() / ".config" / "optiloom" / "known_hosts";
}

void AdoptKnownHosts(const std::filesystem::path& olderFile, const std::filesystem::path& ownFile) {
    if (!IsExistingFile(olderFile) || olderFile == ownFile) {
        return;
    }
    std::string own = IsExistingFile(ownFile) ? ReadFileBytes(ownFile) : std::string();
    const std::vector<std::string> have = lines(own);
    std::string added;
    for (const std::string& line : lines(ReadFileBytes(olderFile))) {
        if (!line.empty() && std::find(have.begin(), have.end(), line) == have.end() &&
            added.find(line + "\n") == std::string::npos) {
            added += line + "\n";
        }
    }
    if (added.empty()) {
        return;
    }
    // Keeps the last existing entry and the first added one on separate lines.
    if (!own.empty() && !own.ends_with('\n')) {
        own += '\n';
    }
    std::error_code error;
    // ownFile may be the first file in a folder that does not exist yet.
    std::filesystem::create_directories(ownFile.parent_path(), error);
    if (error) {
        throw FileError("Cannot create the folder", ownFile.parent_path(), error.message());
    }
    WriteFileAtomic(ownFile, own + added);
}

} // namespace optiloom

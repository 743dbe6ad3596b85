/*
 * Works out where publishing keeps its files (under the home folder or the XDG folders) and keeps
 * known-hosts files as plain text. AdoptKnownHosts and AppendKnownHost both end in appendEntries,
 * which keeps the existing bytes as they are and rewrites the whole file with the new lines after
 * them, so entries are only ever added. IsRevokedHostKey only reads, scanning each line for a
 * "@revoked" marker.
 */
#include "known_hosts.h"

#include "utils/errors.h"
#include "utils/file_io.h"
#include "utils/text_lines.h"

#include <algorithm>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace optiloom {

namespace {

// HOME wins when it is set and non-empty, then this account's home from the password database,
// then the current folder, so some path is always returned.
std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return home;
    }
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return std::filesystem::current_path();
}

// Writes the file's entries and then the lines added (each ended with a line break), making its folder first.
void appendEntries(const std::filesystem::path& file, const std::string& added) {
    std::string content;
    if (IsExistingFile(file)) {
        content = ReadFileBytes(file);
        // Without this break the first added entry would join the file's last line and spoil both
        // entries.
        if (!content.empty() && !content.ends_with('\n')) {
            content += '\n';
        }
    } else if (file.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error);
        if (error) {
            throw FileError("Cannot create the folder", file.parent_path(), error.message());
        }
    }
    WriteFileAtomic(file, content + added);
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
    // XDG_CONFIG_HOME counts only when it is an absolute path; an unset, empty or relative value
    // falls back to ~/.config.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
        return std::filesystem::path(config) / "optiloom" / "known_hosts";
    }
    return homeFolder() / ".config" / "optiloom" / "known_hosts";
}

std::filesystem::path DefaultGitCacheFolder() {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/') {
        return std::filesystem::path(cache) / "optiloom" / "git";
    }
    return homeFolder() / ".cache" / "optiloom" / "git";
}

void AdoptKnownHosts(const std::filesystem::path& olderFile, const std::filesystem::path& ownFile) {
    if (!IsExistingFile(olderFile) || olderFile == ownFile) {
        return;
    }
    // A missing own file has no entries, so every non-empty line of the older file gets added.
    const std::string own = IsExistingFile(ownFile) ? ReadFileBytes(ownFile) : std::string();
    const std::vector<std::string_view> have = SplitLines(own);
    const std::string older = ReadFileBytes(olderFile);
    std::string added;
    for (const std::string_view line : SplitLines(older)) {
        const std::string entry = std::string(line) + "\n";
        // Blank lines are dropped, lines already in ownFile are skipped, and a line repeated in
        // the older file is added once.
        if (!line.empty() && std::find(have.begin(), have.end(), line) == have.end() &&
            added.find(entry) == std::string::npos) {
            added += entry;
        }
    }
    // When ownFile already holds every entry, it is not rewritten at all.
    if (!added.empty()) {
        appendEntries(ownFile, added);
    }
}

bool IsRevokedHostKey(const std::filesystem::path& file, std::string_view keyBase64) {
    if (file.empty() || keyBase64.empty() || !IsExistingFile(file)) {
        return false;
    }
    const std::string content = ReadFileBytes(file);
    for (const std::string_view line : SplitLines(content)) {
        // "@revoked hosts keytype base64 [comment]", fields apart by spaces or tabs.
        std::vector<std::string_view> fields;
        size_t at = 0;
        // At most four fields are cut, so a trailing comment with spaces is never split. For
        // "@revoked * ssh-ed25519 AAAAC3 laptop" the fields are "@revoked", "*", "ssh-ed25519" and
        // "AAAAC3".
        while (fields.size() < 4) {
            at = line.find_first_not_of(" \t", at);
            if (at == std::string_view::npos) {
                break;
            }
            // find_first_of gives npos for the last field on a line; min clamps that to the line's
            // end.
            const size_t end = std::min(line.find_first_of(" \t", at), line.size());
            fields.push_back(line.substr(at, end - at));
            at = end;
        }
        // The host field is never compared, so the key counts as revoked for every host; lines
        // with fewer than four fields never match.
        if (fields.size() == 4 && fields[0] == "@revoked" && fields[3] == keyBase64) {
            return true;
        }
    }
    return false;
}

void AppendKnownHost(const std::filesystem::path& file, std::string_view entry) {
    std::string line(entry);
    if (!line.ends_with('\n')) {
        line += '\n';
    }
    appendEntries(file, line);
}

} // namespace optiloom

/*
 * Works out where the program reads its data and writes the user's files. DetectAppFolders looks
 * around the executable: a Templates folder beside it (found in any letter case) means portable,
 * otherwise an existing ../share/optiloom means installed, and anything else falls back to
 * portable. Only the installed mode asks UserDataHome for a home, so only that path can throw for
 * a missing home. Both folders of an AppFolders end in a separator. In the installed mode
 * EnsureUserFolder must run before anything is written to userDir.
 */
#include "app_folders.h"

#include "utils/errors.h"
#include "utils/file_io.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace optiloom {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kProgramFolder = "optiloom";

fs::path withSeparator(const fs::path& folder) {
    // Appending an empty path adds a trailing separator only when the path ends in a name: "/a/b"
    // becomes "/a/b/", and "/a/b/" stays as it is.
    return folder.lexically_normal() / "";
}

std::string homeFromPasswordDatabase() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system sets no size limit, so 16384 bytes are used instead.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // Any failure, or an entry without a home folder, gives the empty string, which UserDataHome
    // treats as no home.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr) {
        return {};
    }
    return found->pw_dir;
}

} // namespace

AppFolders PortableFolders(const fs::path& appDir) {
    AppFolders folders;
    folders.mode = AppMode::Portable;
    folders.dataDir = fs::absolute(appDir) / "";
    folders.userDir = folders.dataDir;
    return folders;
}

fs::path UserDataHome() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG rules ask, and the HOME fallback is used.
    if (dataHome != nullptr && fs::path(dataHome).is_absolute()) {
        return withSeparator(dataHome);
    }
    const char* homeVariable = std::getenv("HOME");
    std::string home = homeVariable != nullptr ? homeVariable : "";
    if (home.empty()) {
        home = homeFromPasswordDatabase();
    }
    if (home.empty()) {
        throw Error("No folder for your files: neither XDG_DATA_HOME nor HOME is set and the user has no home folder");
    }
    return withSeparator(fs::path(home) / ".local" / "share");
}

AppFolders DetectAppFolders(const fs::path& executableFolder) {
    fs::path exeDir = fs::absolute(executableFolder).lexically_normal();
    // Normalizing keeps a trailing separator ("/usr/bin/"), which leaves the filename empty;
    // stripping it makes parent_path() below give the prefix, "/usr", so the share folder is
    // "/usr/share/optiloom".
    if (!exeDir.has_filename()) {
        exeDir = exeDir.parent_path();
    }
    // Decided by what lies around the program, never by whether its folder is writable: root can write anywhere.
    if (IsExistingFolder(ResolveNoCase(exeDir, "Templates"))) {
        return PortableFolders(exeDir);
    }
    const fs::path shareDir = exeDir.parent_path() / "share" / kProgramFolder;
    if (IsExistingFolder(shareDir)) {
        AppFolders folders;
        folders.mode = AppMode::Installed;
        folders.dataDir = withSeparator(shareDir);
        folders.userDir = withSeparator(UserDataHome() / kProgramFolder);
        return folders;
    }
    return PortableFolders(exeDir);
}

void EnsureUserFolder(const AppFolders& folders) {
    std::error_code ec;
    fs::create_directories(folders.userDir, ec);
    // The folder check also rejects a path that exists but is not a folder when no error code was
    // set.
    if (ec || !IsExistingFolder(folders.userDir)) {
        throw FileError("Cannot create the folder for your files", folders.userDir,
                        ec ? ec.message() : "Not a directory");
    }
}

fs::path BrandingFolder(const AppFolders& folders) {
    if (IsExistingFile(ResolveNoCase(folders.userDir, "dbconfig.dat"))) {
        return folders.userDir;
    }
    return folders.dataDir;
}

fs::path ManualFile(const AppFolders& folders) {
    return folders.dataDir / kManualFileName;
}

} // namespace optiloom

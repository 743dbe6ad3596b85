/*
 * Gives each destination and remote name an exclusive lock, so two publishes to the same place
 * cannot overlap, with a record file beside it for a temporary name. The constructor makes the
 * private folder, opens a lock file named by a hash of the address and remote name, and takes a
 * non-blocking flock that lasts until the destructor closes the descriptor. A name written with
 * record() is read back as the leftover by the next holder of the same lock.
 */
#include "publish_lock.h"

#include "utils/conversions.h"
#include "utils/file_io.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace optiloom {

namespace {

// FNV-1a: a stable short file name for an address of any length and any characters.
std::string hashName(std::string_view text) {
    // Bytes are folded in one at a time, so text of any length becomes 64 bits, written below as
    // 16 lower-case characters for shifts 60 down to 0.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    std::string name;
    for (int shift = 60; shift >= 0; shift -= 4) {
        name += HexDigit(static_cast<unsigned>(hash >> shift), HexCase::Lower);
    }
    return name;
}

// Whether folder is a folder of ours: not a link, owned by this user (made closed to others).
bool isPrivateFolder(const std::filesystem::path& folder) {
    struct stat status {};
    // lstat does not follow links, so a link to a folder fails S_ISDIR. Only the type and the
    // owner are checked, not the permission bits.
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid();
}

void makePrivateFolder(const std::filesystem::path& folder) {
    // An existing folder is accepted and then judged by isPrivateFolder. mkdir makes only the last
    // component, so the parent must already exist.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw FileError("Cannot create the folder", folder, std::strerror(errno));
    }
    if (!isPrivateFolder(folder)) {
        throw FileError("Cannot use the folder", folder, "it is not a folder of this user");
    }
}

std::filesystem::path homeCacheFolder() {
    // Only absolute values are used; an unset, empty or relative variable falls through to the
    // next choice.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/') {
        return std::filesystem::path(cache) / "optiloom";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return std::filesystem::path(home) / ".cache" / "optiloom";
    }
    return std::filesystem::path("/tmp") / ("optiloom-cache-" + std::to_string(::getuid()));
}

} // namespace

std::filesystem::path PublishLockFolderAmong(const std::filesystem::path& shared, const std::filesystem::path& own) {
    // Another user may have made the shared name first, to keep this user from publishing: it is passed over.
    if ((::mkdir(shared.c_str(), 0700) == 0 || errno == EEXIST) && isPrivateFolder(shared)) {
        return shared;
    }
    std::error_code ignored;
    // Errors are ignored here because the constructor's makePrivateFolder creates own and reports
    // any failure.
    std::filesystem::create_directories(own.parent_path(), ignored);
    return own;
}

std::filesystem::path PublishLockFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
        return std::filesystem::path(runtime) / "optiloom";
    }
    return PublishLockFolderAmong(std::filesystem::path("/tmp") / ("optiloom-" + std::to_string(::getuid())),
                                  homeCacheFolder() / "locks");
}

PublishLock::PublishLock(const PublishDestination& destination, std::string_view remoteName,
                         const std::filesystem::path& folder) {
    makePrivateFolder(folder);
    const std::string key = hashName(DestinationAddress(destination) + std::string(remoteName));
    const std::filesystem::path lockFile = folder / (key + ".lock");
    m_recordFile = folder / (key + ".tmpname");
    m_fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) {
        throw FileError("Cannot open the lock file", lockFile, std::strerror(errno));
    }
    // LOCK_NB makes a second publish to the same place fail at once with Busy instead of waiting.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        if (error == EWOULDBLOCK) {
            throw PublishError(PublishFailure::Busy,
                               "This page is being published to the same place already; wait until that ends");
        }
        throw FileError("Cannot lock the file", lockFile, std::strerror(error));
    }
    // The record is read only once the lock is held, so no other holder of this lock can be
    // writing it meanwhile.
    if (IsExistingFile(m_recordFile)) {
        m_leftover = ReadFileBytes(m_recordFile);
    }
}

PublishLock::~PublishLock() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void PublishLock::record(const std::string& temporaryName) {
    WriteFileAtomic(m_recordFile, temporaryName);
}

} // namespace optiloom

#include "file_io.h"

#include "conversions.h"
#include "errors.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace optiloom {

namespace fs = std::filesystem;

namespace {

// Closes a descriptor on every path out of a function.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    int get() const { return m_fd; }
    // Closes now and reports the result, so a failed final flush is not lost.
    int close() {
        const int rc = ::close(m_fd);
        m_fd = -1;
        return rc;
    }

private:
    int m_fd;
};

// mkostemp replaces these six trailing characters of a name pattern with a unique text.
constexpr size_t kUniqueSuffixLength = 6;
constexpr std::string_view kTemporaryMark = ".tmp-";

// The start of the temporary files' names for target: hidden, so no listing shows them, and cut so
// that the whole name stays within the file system's limit even for the longest target names.
std::string temporaryPrefix(const fs::path& target) {
    constexpr size_t kMaxKeptName = NAME_MAX - 1 - kTemporaryMark.size() - kUniqueSuffixLength;
    const std::string fileName = target.filename().string();
    // Built by appending: GCC 12 at -O2 reports a false -Wrestrict for "." + std::string (its bug 105329).
    std::string prefix(".");
    prefix += std::string_view(fileName).substr(0, kMaxKeptName);
    prefix += kTemporaryMark;
    return prefix;
}

// A writer killed mid-write (power cut, SIGKILL) leaves its temporary file behind; the next write of
// the same target removes such leftovers. A writer holds a lock on its temporary file until the file
// is renamed, so the file of a writer still at work is left alone: only unlocked ones are removed.
void removeStaleTemporaries(const fs::path& folder, const std::string& prefix) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + kUniqueSuffixLength || name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        const Descriptor fd(::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat opened {};
        struct stat named {};
        if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fd.get(), &opened) != 0 ||
            !S_ISREG(opened.st_mode) || ::lstat(it->path().c_str(), &named) != 0 || named.st_ino != opened.st_ino ||
            named.st_dev != opened.st_dev) {
            continue;
        }
        ::unlink(it->path().c_str());
    }
}

// The file a write of target replaces: target itself, or for a symbolic link the file at the end of its chain,
// so the link stays a link. A link to nowhere names the file to create. A chain too long or looping ends where
// it stands; the rename then fails or replaces that link.
fs::path finalTarget(const fs::path& target) {
    // The limit the system itself puts on links followed in one path (Linux's MAXSYMLINKS).
    constexpr int kMaxLinks = 40;
    fs::path file = target;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(file, ec))) {
            break;
        }
        const fs::path next = fs::read_symlink(file, ec);
        if (ec) {
            break;
        }
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    return file;
}

// Gives the new file the permission bits of the file it replaces, and its owner and group where the system
// allows (a user may hand a file only to a group of theirs); a new file gets what the umask leaves of 0666.
// Returns 0, or the errno of a failed change of the permission bits.
int takeOverAttributes(int fd, const fs::path& file) {
    struct stat replaced {};
    if (::stat(file.c_str(), &replaced) != 0 || !S_ISREG(replaced.st_mode)) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return ::fchmod(fd, 0666 & ~mask) == 0 ? 0 : errno;
    }
    // The owner first: changing it clears set-id bits, which the mode then restores.
    if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0) {
        [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid);
    }
    return ::fchmod(fd, replaced.st_mode & 07777) == 0 ? 0 : errno;
}

// Why a target that exists but is no regular file is not replaced, or nothing for a regular file or none. A
// page file put in place of a named pipe or a device would leave the reader of the pipe waiting and the device
// gone (as root).
std::optional<std::string> notRegularFile(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) {
        return SystemReason(EISDIR);
    }
    const char* kind = S_ISFIFO(info.st_mode)                           ? "a named pipe"
                       : S_ISSOCK(info.st_mode)                         ? "a socket"
                       : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "a device"
                                                                        : "no file";
    return std::string("Not a regular file but ") + kind;
}

// The default action of SIGXFSZ ends the process at once, with the temporary file left behind; ignored, a write
// beyond the file size limit fails with EFBIG, reported and cleaned up like any other failed write. A handler
// the program set up itself is kept.
void ignoreFileSizeSignal() {
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
        (current.sa_flags & SA_SIGINFO) == 0) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, nullptr);
    }
}

} // namespace

std::string SizeLimitText(std::uintmax_t bytes) {
    constexpr std::uintmax_t kKiB = 1024;
    if (bytes >= kKiB * kKiB && bytes % (kKiB * kKiB) == 0) {
        return std::to_string(bytes / (kKiB * kKiB)) + " MiB";
    }
    if (bytes >= kKiB && bytes % kKiB == 0) {
        return std::to_string(bytes / kKiB) + " KiB";
    }
    return std::to_string(bytes) + " bytes";
}

void RequireNameWithoutNul(const fs::path& path, const char* action) {
    // The system reads a name up to its first NUL: "Output/\0x-files" would name the Output folder itself.
    if (path.native().find('\0') != std::string::npos) {
        throw FileError(action, path, "the name holds a NUL character, which no file name can hold");
    }
}

std::string ReadFileBytes(const fs::path& path, std::uintmax_t maxBytes) {
    RequireNameWithoutNul(path, "Cannot open file");
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        throw FileError("Cannot open file", path, SystemReason(errno));
    }
    const auto tooLarge = [&] {
        return LimitError("The file \"" + path.string() + "\" is larger than the limit of " + SizeLimitText(maxBytes) +
                          " for files of its kind");
    };
    std::string bytes;
    // A file that says it is too large is refused before any memory is spent on it; the count while
    // reading still guards files that grow meanwhile and those that do not know their size.
    struct stat info {};
    if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode)) {
        if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
            throw tooLarge();
        }
        bytes.reserve(static_cast<size_t>(info.st_size));
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError("Cannot read file", path, SystemReason(errno));
        }
        if (n == 0) {
            break;
        }
        if (bytes.size() + static_cast<size_t>(n) > maxBytes) {
            throw tooLarge();
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

void WriteFileAtomic(const fs::path& target, std::string_view bytes) {
    RequireNameWithoutNul(target, "Cannot create file");
    const fs::path file = finalTarget(target);
    if (const std::optional<std::string> why = notRegularFile(file)) {
        throw FileError("Cannot replace file", target, *why);
    }
    ignoreFileSizeSignal();
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const std::string prefix = temporaryPrefix(file);
    removeStaleTemporaries(folder, prefix);
    const std::string pattern = (folder / (prefix + std::string(kUniqueSuffixLength, 'X'))).string();
    std::vector<char> name;
    int created = -1;
    // A cleaner in another process may take a fresh file for a leftover in the instant before it is
    // locked; the unlinked file is then given up and another one made.
    for (int attempt = 0; attempt < 8; ++attempt) {
        name.assign(pattern.begin(), pattern.end());
        name.push_back('\0');
        created = ::mkostemp(name.data(), O_CLOEXEC);
        if (created < 0) {
            throw FileError("Cannot create file", target, SystemReason(errno));
        }
        struct stat info {};
        if (::flock(created, LOCK_EX | LOCK_NB) == 0 && ::fstat(created, &info) == 0 && info.st_nlink > 0) {
            break;
        }
        ::close(created);
        created = -1;
    }
    if (created < 0) {
        throw FileError("Cannot create file", target, SystemReason(EBUSY));
    }
    Descriptor fd(created);
    const std::string temporary(name.data());
    const auto fail = [&](const char* action, int error) {
        ::unlink(temporary.c_str());
        throw FileError(action, target, SystemReason(error));
    };
    if (const int error = takeOverAttributes(fd.get(), file); error != 0) {
        fail("Cannot create file", error);
    }
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("Cannot write file", errno);
        }
        written += static_cast<size_t>(n);
    }
    if (::fsync(fd.get()) != 0 && errno != EINVAL) {
        fail("Cannot write file", errno);
    }
    // The duplicate keeps the lock until the rename, so no cleaner takes the finished file for a leftover.
    const Descriptor lock(::dup(fd.get()));
    if (fd.close() != 0) {
        fail("Cannot write file", errno);
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        fail("Cannot replace file", errno);
    }
}

void CopyFileFlushed(const fs::path& source, const fs::path& target) {
    RequireNameWithoutNul(source, "Cannot open file");
    RequireNameWithoutNul(target, "Cannot create file");
    ignoreFileSizeSignal();
    const Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        throw FileError("Cannot open file", source, SystemReason(errno));
    }
    struct stat info {};
    if (::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        throw FileError("Cannot copy file", source,
                        S_ISDIR(info.st_mode) ? SystemReason(EISDIR) : "Not a regular file");
    }
    Descriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (out.get() < 0) {
        throw FileError("Cannot create file", target, SystemReason(errno));
    }
    const auto fail = [&](const char* action, const fs::path& path, int error) {
        ::unlink(target.c_str());
        throw FileError(action, path, SystemReason(error));
    };
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("Cannot read file", source, errno);
        }
        if (n == 0) {
            break;
        }
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::write(out.get(), buffer + written, static_cast<size_t>(n - written));
            if (w < 0) {
                if (errno == EINTR) {
                    continue;
                }
                fail("Cannot write file", target, errno);
            }
            written += w;
        }
    }
    if (::fsync(out.get()) != 0 && errno != EINVAL) {
        fail("Cannot write file", target, errno);
    }
    if (out.close() != 0) {
        fail("Cannot write file", target, errno);
    }
}

namespace {

// Why target cannot be replaced or removed as a folder: it exists and is no folder (a link counts as none).
std::optional<std::string> notFolder(const fs::path& target) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
        return std::nullopt;
    }
    const char* kind = S_ISREG(info.st_mode)                            ? "a file"
                       : S_ISLNK(info.st_mode)                          ? "a symbolic link"
                       : S_ISFIFO(info.st_mode)                         ? "a named pipe"
                       : S_ISSOCK(info.st_mode)                         ? "a socket"
                       : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "a device"
                                                                        : "no folder";
    return std::string("Not a folder but ") + kind;
}

// Removes the leftover new folders of writers that were killed: a writer holds a lock on its folder until the
// swap, so the folder of a writer still at work is left alone.
void removeStaleFolders(const fs::path& parent, const std::string& prefix) {
    std::error_code ec;
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + kUniqueSuffixLength || name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        const Descriptor fd(::open(it->path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
        if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

void syncFolder(const fs::path& folder) {
    const Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) {
        ::fsync(fd.get());
    }
}

} // namespace

void ReplaceFolderAtomic(const fs::path& target, const std::function<void(const fs::path& folder)>& fill) {
    RequireNameWithoutNul(target, "Cannot replace folder");
    if (const std::optional<std::string> why = notFolder(target)) {
        throw FileError("Cannot replace folder", target, *why);
    }
    const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string prefix = temporaryPrefix(target);
    removeStaleFolders(parent, prefix);
    std::string pattern = (parent / (prefix + std::string(kUniqueSuffixLength, 'X'))).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw FileError("Cannot create folder", target, SystemReason(errno));
    }
    const fs::path fresh = pattern;
    const Descriptor lock(::open(fresh.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (lock.get() >= 0) {
        ::flock(lock.get(), LOCK_EX | LOCK_NB);
    }
    const auto removeFresh = [&] {
        std::error_code ignored;
        fs::remove_all(fresh, ignored);
    };
    try {
        ::chmod(
            fresh.c_str(), 0777 & ~[] {
                const mode_t mask = ::umask(0);
                ::umask(mask);
                return mask;
            }());
        fill(fresh);
        syncFolder(fresh);
    } catch (...) {
        removeFresh();
        throw;
    }
    // The old folder and the new one change places in one step; the old one, now under the new one's name, goes.
    if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        removeFresh();
        syncFolder(parent);
        return;
    }
    const int exchangeError = errno;
    if (exchangeError == ENOENT) {
        if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            syncFolder(parent);
            return;
        }
    } else if (exchangeError == EINVAL || exchangeError == ENOSYS) {
        // A file system that cannot exchange: the old folder steps aside under a hidden name first.
        std::string aside = (parent / (prefix + std::string(kUniqueSuffixLength, 'X'))).string();
        if (::mkdtemp(aside.data()) != nullptr && ::rename(target.c_str(), aside.c_str()) == 0) {
            if (::rename(fresh.c_str(), target.c_str()) == 0) {
                std::error_code ignored;
                fs::remove_all(aside, ignored);
                syncFolder(parent);
                return;
            }
            const int error = errno;
            ::rename(aside.c_str(), target.c_str());
            removeFresh();
            throw FileError("Cannot replace folder", target, SystemReason(error));
        }
    }
    const int error = errno;
    removeFresh();
    throw FileError("Cannot replace folder", target, SystemReason(error));
}

void RemoveFolder(const fs::path& target) {
    RequireNameWithoutNul(target, "Cannot remove folder");
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return;
    }
    std::error_code ec;
    fs::remove_all(target, ec);
    if (ec) {
        throw FileError("Cannot remove folder", target, ec.message());
    }
}

fs::path ResolveNoCase(const fs::path& base, const fs::path& relative) {
    fs::path current = base;
    for (const fs::path& component : relative) {
        const fs::path exact = current / component;
        std::error_code ec;
        if (fs::symlink_status(exact, ec).type() != fs::file_type::not_found || component == "." || component == "..") {
            current = exact;
            continue;
        }
        const std::string wanted = component.string();
        std::string best;
        for (fs::directory_iterator it(current, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (EqualsIgnoreAsciiCase(name, wanted) && (best.empty() || name < best)) {
                best = name;
            }
        }
        current = best.empty() ? exact : current / best;
    }
    return current;
}

bool IsExistingFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool IsExistingFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

fs::path ExecutableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        exe = fs::current_path() / "optiloom";
    }
    return exe.parent_path() / "";
}

} // namespace optiloom

#include "file_io.h"

#include "conversions.h"
#include "errors.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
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

} // namespace

std::string ReadFileBytes(const fs::path& path, std::uintmax_t maxBytes) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        throw FileError("Cannot open file", path, SystemReason(errno));
    }
    std::string bytes;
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
            throw LimitError("The file \"" + path.string() + "\" is larger than the limit of " +
                             std::to_string(maxBytes / (1024 * 1024)) + " MiB for files of its kind");
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

void WriteFileAtomic(const fs::path& target, std::string_view bytes) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // Built by appending: GCC 12 at -O2 reports a false -Wrestrict for "." + std::string (its bug 105329).
    std::string temporaryName(".");
    temporaryName += target.filename().string();
    temporaryName += ".tmp-XXXXXX";
    std::string pattern = (folder / temporaryName).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    Descriptor fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        throw FileError("Cannot create file", target, SystemReason(errno));
    }
    const std::string temporary(name.data());
    const auto fail = [&](const char* action, int error) {
        ::unlink(temporary.c_str());
        throw FileError(action, target, SystemReason(error));
    };
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd.get(), 0666 & ~mask) != 0) {
        fail("Cannot create file", errno);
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
    if (fd.close() != 0) {
        fail("Cannot write file", errno);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        fail("Cannot replace file", errno);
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

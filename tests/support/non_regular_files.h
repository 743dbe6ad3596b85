// Things that are no regular file (a named pipe, a device, a socket, a folder), made where a test needs one to
// stand where a file is to be written.
#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace optiloom::test {

enum class SpecialFile { NamedPipe, Device, Socket, Folder };

inline const char* SpecialFileName(SpecialFile kind) {
    switch (kind) {
    case SpecialFile::NamedPipe:
        return "a named pipe";
    case SpecialFile::Device:
        return "a device";
    case SpecialFile::Socket:
        return "a socket";
    case SpecialFile::Folder:
        break;
    }
    return "a folder";
}

// The reason a write refuses it with.
inline std::string RefusalReason(SpecialFile kind) {
    return kind == SpecialFile::Folder ? std::string("Is a directory")
                                       : std::string("Not a regular file but ") + SpecialFileName(kind);
}

// Makes one at path; false when the system does not allow it here (a device needs the right to make one). The
// device is a new node with the numbers of /dev/full, so no real device is ever at stake.
inline bool MakeSpecialFile(const std::filesystem::path& path, SpecialFile kind) {
    switch (kind) {
    case SpecialFile::NamedPipe:
        return ::mkfifo(path.c_str(), 0600) == 0;
    case SpecialFile::Device:
        return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0;
    case SpecialFile::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.string().size() >= sizeof address.sun_path) {
            return false;
        }
        std::strcpy(address.sun_path, path.c_str());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool made = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0) {
            ::close(fd);
        }
        return made;
    }
    case SpecialFile::Folder:
        return std::filesystem::create_directory(path);
    }
    return false;
}

inline bool IsSpecialFile(const std::filesystem::path& path, SpecialFile kind) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return false;
    }
    switch (kind) {
    case SpecialFile::NamedPipe:
        return S_ISFIFO(info.st_mode);
    case SpecialFile::Device:
        return S_ISCHR(info.st_mode);
    case SpecialFile::Socket:
        return S_ISSOCK(info.st_mode);
    case SpecialFile::Folder:
        return S_ISDIR(info.st_mode);
    }
    return false;
}

inline constexpr SpecialFile kSpecialFiles[] = {SpecialFile::NamedPipe, SpecialFile::Device, SpecialFile::Socket,
                                                SpecialFile::Folder};

} // namespace optiloom::test

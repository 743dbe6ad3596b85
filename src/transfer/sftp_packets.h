// The SFTP packets Optiloom sends on SFTP channels of its own, as bytes, and the replies it reads there. libssh
// sends only the plain rename, which OpenSSH refuses over an existing file, and offers no call for other extended
// requests: the posix-rename@openssh.com request is made here. libssh 0.10 also waits for each write's
// acknowledgement before it sends the next; an upload keeps many writes in flight with the packets made here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace optiloom {

inline constexpr std::string_view kPosixRename = "posix-rename@openssh.com";
// A reply longer than this is no answer to a rename: the channel is not read further.
inline constexpr std::uint32_t kMaxSftpReplyBytes = 256 * 1024;

// The channel's opening: an SSH_FXP_INIT of version 3, with its length in front.
std::string SftpInitPacket();

// The request to rename from over to (replacing it), with its length in front.
std::string PosixRenamePacket(std::uint32_t requestId, std::string_view from, std::string_view to);

// Opening path for writing (created, or emptied when it exists) with the permission bits mode.
std::string OpenForWritingPacket(std::uint32_t requestId, std::string_view path, std::uint32_t mode);

// Writing data at offset into the open file handle.
std::string WritePacket(std::uint32_t requestId, std::string_view handle, std::uint64_t offset, std::string_view data);

// Closing the open file handle.
std::string ClosePacket(std::uint32_t requestId, std::string_view handle);

// The length a packet's first four bytes give. Throws PublishError(Server) for a length of 0 or above
// kMaxSftpReplyBytes.
std::uint32_t SftpPacketLength(std::string_view header);

// Whether a packet's body (after its length) is the server's SSH_FXP_VERSION.
bool IsSftpVersion(std::string_view body);

// An SSH_FXP_STATUS body: its code (0 for done) and the server's message, which may be empty.
struct SftpStatus {
    std::uint32_t code = 0;
    std::string message;
};
// Throws PublishError(Server) when body is no status reply.
SftpStatus ReadSftpStatus(std::string_view body);

// A reply to a request: its request id, and either a file handle (SSH_FXP_HANDLE, status.code 0) or a status.
struct SftpReply {
    std::uint32_t requestId = 0;
    SftpStatus status;
    std::string handle;
};
// Throws PublishError(Server) when body is neither a status nor a handle reply.
SftpReply ReadSftpReply(std::string_view body);

} // namespace optiloom

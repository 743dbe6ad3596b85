/*
 * Builds the bytes of SFTP version 3 requests and reads the server's replies, with every integer
 * in big-endian order. Most builders write a body (type, then request id when the type has one)
 * and let withLength put the body's size in front. WritePacket writes the length first from a
 * computed size, so the data is appended only once. The readers take bodies whose length is
 * already removed: SftpPacketLength checks the four-byte length, and IsSftpVersion, ReadSftpStatus
 * and ReadSftpReply read what follows.
 */
#include "sftp_packets.h"

#include "publish/destination.h"

#include <algorithm>

namespace optiloom {

namespace {

// SFTP packet types.
constexpr std::uint8_t kFxpInit = 1;
constexpr std::uint8_t kFxpVersion = 2;
constexpr std::uint8_t kFxpOpen = 3;
constexpr std::uint8_t kFxpClose = 4;
constexpr std::uint8_t kFxpWrite = 6;
constexpr std::uint8_t kFxpStatus = 101;
constexpr std::uint8_t kFxpHandle = 102;
// SSH_FXF_WRITE | SSH_FXF_CREAT | SSH_FXF_TRUNC, and the attribute flag of the permission bits.
constexpr std::uint32_t kOpenForWriting = 0x02 | 0x08 | 0x10;
constexpr std::uint32_t kAttributePermissions = 0x04;
constexpr std::uint8_t kFxpExtended = 200;
constexpr std::uint32_t kSftpVersion = 3;

void appendByte(std::string& packet, std::uint8_t byte) {
    packet += static_cast<char>(byte);
}

// Most significant byte first: 0x00000102 becomes 00 00 01 02.
void appendU32(std::string& packet, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        packet += static_cast<char>((value >> shift) & 0xFF);
    }
}

// An SFTP string is its byte count as a u32 followed by the bytes, with no terminating zero: "ab"
// becomes 00 00 00 02 'a' 'b'.
void appendString(std::string& packet, std::string_view text) {
    appendU32(packet, static_cast<std::uint32_t>(text.size()));
    packet += text;
}

// The high half comes first, so the 64-bit value is big-endian as a whole.
void appendU64(std::string& packet, std::uint64_t value) {
    appendU32(packet, static_cast<std::uint32_t>(value >> 32));
    appendU32(packet, static_cast<std::uint32_t>(value & 0xFFFFFFFFu));
}

[[noreturn]] void unexpectedReply() {
    throw PublishError(PublishFailure::Server, "The server answered with an unexpected SFTP reply");
}

// Four bytes must exist from at; each caller checks the size before reading.
std::uint32_t readU32(std::string_view bytes, size_t at) {
    std::uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// The init body 01 00 00 00 03, five bytes, gets 00 00 00 05 in front.
std::string withLength(const std::string& body) {
    std::string packet;
    appendU32(packet, static_cast<std::uint32_t>(body.size()));
    return packet + body;
}

} // namespace

// SSH_FXP_INIT carries a version instead of a request id.
std::string SftpInitPacket() {
    std::string body;
    appendByte(body, kFxpInit);
    appendU32(body, kSftpVersion);
    return withLength(body);
}

// An SSH_FXP_EXTENDED request whose name string selects the rename; the two paths follow as
// strings.
std::string PosixRenamePacket(std::uint32_t requestId, std::string_view from, std::string_view to) {
    std::string body;
    appendByte(body, kFxpExtended);
    appendU32(body, requestId);
    appendString(body, kPosixRename);
    appendString(body, from);
    appendString(body, to);
    return withLength(body);
}

std::string OpenForWritingPacket(std::uint32_t requestId, std::string_view path, std::uint32_t mode) {
    std::string body;
    appendByte(body, kFxpOpen);
    appendU32(body, requestId);
    appendString(body, path);
    // After the open flags, the attribute flags say that only the permission bits follow, so mode
    // is the one attribute sent.
    appendU32(body, kOpenForWriting);
    appendU32(body, kAttributePermissions);
    appendU32(body, mode);
    return withLength(body);
}

std::string WritePacket(std::uint32_t requestId, std::string_view handle, std::uint64_t offset, std::string_view data) {
    std::string packet;
    // Type 1, request id 4, handle length 4 plus the handle, offset 8, data length 4 plus the
    // data. A 4-byte handle and 1000 bytes of data give 1025, so the packet is 1029 bytes.
    const size_t bodyLength = 1 + 4 + 4 + handle.size() + 8 + 4 + data.size();
    packet.reserve(4 + bodyLength);
    appendU32(packet, static_cast<std::uint32_t>(bodyLength));
    appendByte(packet, kFxpWrite);
    appendU32(packet, requestId);
    appendString(packet, handle);
    appendU64(packet, offset);
    appendString(packet, data);
    return packet;
}

std::string ClosePacket(std::uint32_t requestId, std::string_view handle) {
    std::string body;
    appendByte(body, kFxpClose);
    appendU32(body, requestId);
    appendString(body, handle);
    return withLength(body);
}

// A header shorter than four bytes reads as length 0, so it is refused like a length of 0.
std::uint32_t SftpPacketLength(std::string_view header) {
    const std::uint32_t length = header.size() >= 4 ? readU32(header, 0) : 0;
    if (length == 0 || length > kMaxSftpReplyBytes) {
        throw PublishError(PublishFailure::Server, "The server sent a malformed SFTP reply");
    }
    return length;
}

bool IsSftpVersion(std::string_view body) {
    return !body.empty() && body.front() == static_cast<char>(kFxpVersion);
}

SftpStatus ReadSftpStatus(std::string_view body) {
    // Type, request id, code; then the message as a string, which old servers leave out.
    if (body.size() < 9 || body.front() != static_cast<char>(kFxpStatus)) {
        unexpectedReply();
    }
    // Offsets in the body: type at 0, request id at 1, code at 5, message length at 9, message
    // from 13.
    SftpStatus status;
    status.code = readU32(body, 5);
    if (body.size() >= 13) {
        const std::uint32_t length = readU32(body, 9);
        // A declared length longer than what remains is cut to the bytes present: length 50 with
        // 20 bytes after offset 13 keeps those 20.
        status.message = std::string(body.substr(13, std::min<size_t>(length, body.size() - 13)));
    }
    return status;
}

SftpReply ReadSftpReply(std::string_view body) {
    if (body.size() < 5) {
        unexpectedReply();
    }
    SftpReply reply;
    reply.requestId = readU32(body, 1);
    // The request id is read for both reply kinds; a status reply leaves handle empty.
    if (body.front() == static_cast<char>(kFxpStatus)) {
        reply.status = ReadSftpStatus(body);
        return reply;
    }
    // Type, request id, the handle as a string.
    if (body.front() != static_cast<char>(kFxpHandle) || body.size() < 9 || readU32(body, 5) > body.size() - 9 ||
        readU32(body, 5) == 0) {
        unexpectedReply();
    }
    // The handle's length, read at offset 5, must be nonzero and fit after offset 9: a 13-byte
    // body allows a handle of up to 4 bytes.
    reply.handle = std::string(body.substr(9, readU32(body, 5)));
    return reply;
}

} // namespace optiloom

/*
 * Builds and reads raw SFTP packets as byte strings for a second channel. Outgoing init and
 * posix-rename requests get a four-byte length prefix. Replies are read by length, by type byte
 * and by status fields, all big-endian, with strings prefixed by their length.
 */
#include "sftp_rename_codec.h"

#include "publish/destination.h"

#include <algorithm>

namespace optiloom {

namespace {

// SFTP packet types.
constexpr std::uint8_t kFxpInit = 1;
constexpr std::uint8_t kFxpVersion = 2;
constexpr std::uint8_t kFxpStatus = 101;
constexpr std::uint8_t kFxpExtended = 200;
constexpr std::uint32_t kSftpVersion = 3;

void appendByte(std::string& packet, std::uint8_t byte) {
    packet += static_cast<char>(byte);
}

// Most significant byte first: 258 is written as 00 00 01 02.
void appendU32(std::string& packet, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        packet += static_cast<char>((value >> shift) & 0xFF);
    }
}

void appendString(std::string& packet, std::string_view text) {
    appendU32(packet, static_cast<std::uint32_t>(text.size()));
    packet += text;
}

// The caller must ensure that at + 4 does not pass the end of bytes.
std::uint32_t readU32(std::string_view bytes, size_t at) {
    std::uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// The prefix counts only the body, not its own four bytes.
std::string withLength(const std::string& body) {
    std::string packet;
    appendU32(packet, static_cast<std::uint32_t>(body.size()));
    return packet + body;
}

} // namespace

std::string SftpInitPacket() {
    std::string body;
    appendByte(body, kFxpInit);
    appendU32(body, kSftpVersion);
    return withLength(body);
}

std::string PosixRenamePacket(std::uint32_t requestId, std::string_view from, std::string_view to) {
    std::string body;
    appendByte(body, kFxpExtended);
    appendU32(body, requestId);
    appendString(body, kPosixRename);
    appendString(body, from);
    appendString(body, to);
    return withLength(body);
}

std::uint32_t SftpPacketLength(std::string_view header) {
    const std::uint32_t length = header.size() >= 4 ? readU32(header, 0) : 0;
    // A header shorter than four bytes counts as length 0 and is refused. The upper bound is
    // checked before the caller allocates the body.
    if (length == 0 || length > kMaxSftpReplyBytes) {
        throw PublishError(PublishFailure::Server, "The server sent a malformed SFTP reply");
    }
    return length;
}

bool IsSftpVersion(std::string_view body) {
    // Only the type byte is checked; the version number that follows is ignored.
    return !body.empty() && body.front() == static_cast<char>(kFxpVersion);
}

SftpStatus ReadSftpStatus(std::string_view body) {
    // Type, request id, code; then the message as a string, which old servers leave out.
    if (body.size() < 9 || body.front() != static_cast<char>(kFxpStatus)) {
        throw PublishError(PublishFailure::Server, "The server answered the rename with an unexpected reply");
    }
    SftpStatus status;
    // The code sits at offset 5, after the type byte and the four-byte request id.
    status.code = readU32(body, 5);
    if (body.size() >= 13) {
        const std::uint32_t length = readU32(body, 9);
        // The text is clipped to the bytes present, so a length the server overstates never reads
        // past the body.
        status.message = std::string(body.substr(13, std::min<size_t>(length, body.size() - 13)));
    }
    return status;
}

} // namespace optiloom

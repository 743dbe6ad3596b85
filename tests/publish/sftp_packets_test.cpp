// The requests Optiloom makes itself (posix-rename, and an upload's open, writes and close) as bytes on the wire,
// and the replies a server sends to them, on byte fixtures written out by hand from the SFTP draft (version 3) and
// OpenSSH's PROTOCOL file.
#include "publish/destination.h"
#include "transfer/sftp_packets.h"

#include <gtest/gtest.h>

#include <string>

namespace optiloom {
namespace {

using namespace std::string_literals;

TEST(SftpPackets, requestsAreTheBytesAnOpenSshServerReads) {
    // uint32 length 5, SSH_FXP_INIT (1), uint32 version 3.
    EXPECT_EQ(SftpInitPacket(), "\x00\x00\x00\x05\x01\x00\x00\x00\x03"s);
    // uint32 length, SSH_FXP_EXTENDED (200), uint32 id, then three strings (uint32 length, bytes): the request
    // name, the old path, the new path. Paths go as they are, spaces and UTF-8 included.
    const std::string expected = "\x00\x00\x00\x3c"s        // 60 bytes follow
                                 "\xc8"s                    // SSH_FXP_EXTENDED
                                 "\x00\x00\x00\x07"s        // request id 7
                                 "\x00\x00\x00\x18"s        // 24
                                 "posix-rename@openssh.com" //
                                 "\x00\x00\x00\x07"s        // 7
                                 "www/.a~"                  //
                                 "\x00\x00\x00\x0c"s        // 12
                                 "www/\xc3\xa9 a.htm"s;     // é, a space
    EXPECT_EQ(PosixRenamePacket(7, "www/.a~", "www/\xc3\xa9 a.htm"), expected);
    EXPECT_EQ(PosixRenamePacket(0x01020304, "", "").substr(5, 4), "\x01\x02\x03\x04"s);
}

TEST(SftpPackets, packetLengths_refuseNothingAndTooMuch) {
    const struct {
        std::string header;
        std::uint32_t length; // 0: refused as malformed
    } rows[] = {
        {"\x00\x00\x00\x05"s, 5}, {"\x00\x04\x00\x00"s, 256 * 1024}, {"\x00\x00\x00\x00"s, 0},
        {"\x00\x04\x00\x01"s, 0}, {"\xff\xff\xff\xff"s, 0},          {"\x00\x00\x05"s, 0},
    };
    for (const auto& row : rows) {
        if (row.length != 0) {
            EXPECT_EQ(SftpPacketLength(row.header), row.length);
            continue;
        }
        try {
            SftpPacketLength(row.header);
            ADD_FAILURE() << "accepted a header of " << row.header.size() << " bytes";
        } catch (const PublishError& error) {
            EXPECT_EQ(error.failure(), PublishFailure::Server);
            EXPECT_STREQ(error.what(), "The server sent a malformed SFTP reply");
        }
    }
}

TEST(SftpPackets, versionReply_isRecognisedByItsType) {
    // SSH_FXP_VERSION (2), version 3, then an extension pair the reply may carry.
    EXPECT_TRUE(
        IsSftpVersion("\x02\x00\x00\x00\x03"s + "\x00\x00\x00\x18posix-rename@openssh.com\x00\x00\x00\x01"s + "1"));
    EXPECT_FALSE(IsSftpVersion("\x65\x00\x00\x00\x01"s));
    EXPECT_FALSE(IsSftpVersion(""));
}

TEST(SftpPackets, statusReplies_giveTheirCodeAndTheServersWords) {
    const struct {
        const char* name;
        std::string body;
        std::uint32_t code;
        std::string message;
    } rows[] = {
        // SSH_FXP_STATUS (101), id, code, message, language tag.
        {"done", "\x65\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x07Success\x00\x00\x00\x00"s, 0, "Success"},
        {"permission denied", "\x65\x00\x00\x00\x01\x00\x00\x00\x03\x00\x00\x00\x11Permission denied\x00\x00\x00\x00"s,
         3, "Permission denied"},
        // Version 3 servers may end after the code.
        {"no message", "\x65\x00\x00\x00\x01\x00\x00\x00\x04"s, 4, ""},
        // A message longer than the packet is read up to the packet's end.
        {"cut message", "\x65\x00\x00\x00\x01\x00\x00\x00\x04\x00\x00\x00\xff"s + "Fail", 4, "Fail"},
    };
    for (const auto& row : rows) {
        const SftpStatus status = ReadSftpStatus(row.body);
        EXPECT_EQ(status.code, row.code) << row.name;
        EXPECT_EQ(status.message, row.message) << row.name;
    }
    for (const std::string& notStatus :
         {"\x02\x00\x00\x00\x03\x00\x00\x00\x00"s, "\x65\x00\x00\x00\x01\x00\x00"s, ""s}) {
        try {
            ReadSftpStatus(notStatus);
            ADD_FAILURE() << "read a status from " << notStatus.size() << " bytes";
        } catch (const PublishError& error) {
            EXPECT_STREQ(error.what(), "The server answered with an unexpected SFTP reply");
        }
    }
}

TEST(SftpPackets, uploadRequestsAreTheBytesAnOpenSshServerReads) {
    // SSH_FXP_OPEN (3), id, the path, pflags WRITE|CREAT|TRUNC (0x1a), attributes: flags PERMISSIONS (4), 0644.
    EXPECT_EQ(OpenForWritingPacket(2, "www/.a", 0644), "\x00\x00\x00\x1b"s       // 27 bytes follow
                                                       "\x03\x00\x00\x00\x02"s   // SSH_FXP_OPEN, id 2
                                                       "\x00\x00\x00\x06www/.a"s // the path
                                                       "\x00\x00\x00\x1a"s       // pflags
                                                       "\x00\x00\x00\x04"s       // attribute flags
                                                       "\x00\x00\x01\xa4"s);     // 0644
    // SSH_FXP_WRITE (6), id, the handle, uint64 offset, the data as a string.
    EXPECT_EQ(WritePacket(0x0a0b0c0d, "h1", 0x0102030405060708ull, "ab\x00"s),
              "\x00\x00\x00\x1a"s                 // 26 bytes follow
              "\x06\x0a\x0b\x0c\x0d"s             // SSH_FXP_WRITE, id
              "\x00\x00\x00\x02h1"s               // the handle
              "\x01\x02\x03\x04\x05\x06\x07\x08"s // offset
              "\x00\x00\x00\x03"
              "ab\x00"s);
    // SSH_FXP_CLOSE (4), id, the handle.
    EXPECT_EQ(ClosePacket(9, "h1"), "\x00\x00\x00\x0b\x04\x00\x00\x00\x09\x00\x00\x00\x02h1"s);
}

TEST(SftpPackets, replies_giveTheHandleOrTheStatusOfTheirRequest) {
    const SftpReply handle = ReadSftpReply("\x66\x00\x00\x00\x05\x00\x00\x00\x04\x00\x01\x02\xff"s);
    EXPECT_EQ(handle.requestId, 5u);
    EXPECT_EQ(handle.handle, "\x00\x01\x02\xff"s);
    EXPECT_EQ(handle.status.code, 0u);

    const SftpReply refused = ReadSftpReply("\x65\x00\x00\x01\x00\x00\x00\x00\x03\x00\x00\x00\x06"s
                                            "Denied"s
                                            "\x00\x00\x00\x00"s);
    EXPECT_EQ(refused.requestId, 256u);
    EXPECT_EQ(refused.status.code, 3u);
    EXPECT_EQ(refused.status.message, "Denied");
    EXPECT_TRUE(refused.handle.empty());

    for (const std::string& malformed : {
             "\x66\x00\x00\x00\x05\x00\x00\x00\x09"s
             "abc"s,                                  // a handle longer than the packet
             "\x66\x00\x00\x00\x05\x00\x00\x00\x00"s, // an empty handle
             "\x67\x00\x00\x00\x05\x00\x00\x00\x00"s, // SSH_FXP_DATA: no answer to a write
             "\x65\x00"s,
         }) {
        EXPECT_THROW(ReadSftpReply(malformed), PublishError) << malformed.size();
    }
}

} // namespace
} // namespace optiloom

// The posix-rename request as bytes on the wire, and the replies a server sends to it, on byte fixtures written
// out by hand from the SFTP draft (version 3) and OpenSSH's PROTOCOL file.
#include "publish/destination.h"
#include "transfer/sftp_rename_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace optiloom {
namespace {

using namespace std::string_literals;

TEST(SftpRenameCodec, requestsAreTheBytesAnOpenSshServerReads) {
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

TEST(SftpRenameCodec, packetLengths_refuseNothingAndTooMuch) {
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

TEST(SftpRenameCodec, versionReply_isRecognisedByItsType) {
    // SSH_FXP_VERSION (2), version 3, then an extension pair the reply may carry.
    EXPECT_TRUE(
        IsSftpVersion("\x02\x00\x00\x00\x03"s + "\x00\x00\x00\x18posix-rename@openssh.com\x00\x00\x00\x01"s + "1"));
    EXPECT_FALSE(IsSftpVersion("\x65\x00\x00\x00\x01"s));
    EXPECT_FALSE(IsSftpVersion(""));
}

TEST(SftpRenameCodec, statusReplies_giveTheirCodeAndTheServersWords) {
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
            EXPECT_STREQ(error.what(), "The server answered the rename with an unexpected reply");
        }
    }
}

} // namespace
} // namespace optiloom

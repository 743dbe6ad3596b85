// Destination addresses and remote names: what is accepted, how it reads, and what is refused with which words.
#include "publish/destination.h"
#include "publish/publish_settings.h"
#include "support/temp_dir.h"
#include "transfer/publisher.h"

#include <gtest/gtest.h>

namespace optiloom {
namespace {

// The action is refused before any connection, with a message that says why.
template <typename Action> void expectRefused(Action action, std::string_view mentions) {
    try {
        action();
        ADD_FAILURE() << "accepted; expected a refusal mentioning " << mentions;
    } catch (const PublishError& error) {
        EXPECT_EQ(error.failure(), PublishFailure::BadAddress);
        EXPECT_NE(std::string(error.what()).find(mentions), std::string::npos) << error.what();
    }
}

TEST(PublishDestination, parse_readsEachPart) {
    const struct {
        std::string_view address;
        PublishProtocol protocol;
        std::string user;
        std::string host;
        std::uint16_t port;
        std::string folder;
        std::string written;
    } rows[] = {
        {"sftp://me@example.com/public_html/offer/", PublishProtocol::Sftp, "me", "example.com", 22,
         "public_html/offer/", "sftp://me@example.com/public_html/offer/"},
        {"SFTP://me@example.com:2222/www", PublishProtocol::Sftp, "me", "example.com", 2222, "www/",
         "sftp://me@example.com:2222/www/"},
        {"ftps://shop%40example.com@ftp.example.com/", PublishProtocol::FtpTls, "shop@example.com", "ftp.example.com",
         21, "", "ftps://shop%40example.com@ftp.example.com/"},
        {"ftps://u@h:990//var/www/", PublishProtocol::FtpTls, "u", "h", 990, "/var/www/", "ftps://u@h:990//var/www/"},
        {"sftp://u@h", PublishProtocol::Sftp, "u", "h", 22, "", "sftp://u@h/"},
        {"sftp://u@[::1]:2200/a%20b/", PublishProtocol::Sftp, "u", "[::1]", 2200, "a b/", "sftp://u@[::1]:2200/a%20b/"},
    };
    for (const auto& row : rows) {
        const PublishDestination destination = ParseDestination(row.address);
        EXPECT_EQ(destination.protocol, row.protocol) << row.address;
        EXPECT_EQ(destination.user, row.user) << row.address;
        EXPECT_EQ(destination.host, row.host) << row.address;
        EXPECT_EQ(destination.port, row.port) << row.address;
        EXPECT_EQ(destination.folder, row.folder) << row.address;
        EXPECT_EQ(DestinationAddress(destination), row.written) << row.address;
        EXPECT_EQ(ParseDestination(DestinationAddress(destination)), destination) << row.address;
    }
}

TEST(PublishDestination, parse_refusesWithTheReason) {
    const struct {
        std::string_view address;
        std::string_view mentions;
    } rows[] = {
        {"ftp://me@example.com/www/", "plain FTP sends the password and the page unencrypted"},
        {"FTP://me@example.com/", "Use ftps://user@host/folder/"},
        {"http://me@example.com/", "must start with sftp:// or ftps://"},
        {"sftp://example.com/www/", "names no user"},
        {"sftp://me:secret@example.com/", "a password never goes into an address"},
        {"sftp://@example.com/", "user name before \"@\" is empty"},
        {"sftp://me@/www/", "names no host"},
        {"sftp://me@exa mple.com/", "space"},
        {"sftp://me@example.com:0/", "port \"0\""},
        {"sftp://me@example.com:65536/", "port \"65536\""},
        {"sftp://me@example.com:22x/", "port \"22x\""},
        {"sftp://me@example.com/www/../etc/", "\"..\""},
        {"sftp://me@example.com/a//b/", "empty part"},
        {"sftp://me@example.com/a%2/", "two hexadecimal digits"},
        {"sftp://me@example.com/a?x=1", "\"?\""},
        {"sftp://me@ex$ample.com/", "host name"},
    };
    for (const auto& row : rows) {
        expectRefused([&] { ParseDestination(row.address); }, row.mentions);
    }
}

TEST(PublishDestination, remoteName_plainOrInsideTheFolder) {
    EXPECT_EQ(CheckRemoteName("index.htm"), "index.htm");
    EXPECT_EQ(CheckRemoteName("offer/index.htm"), "offer/index.htm");
    EXPECT_EQ(TemporaryRemoteName("index.htm"), ".index.htm.optiloom-tmp");
    EXPECT_EQ(TemporaryRemoteName("offer/a b.htm"), "offer/.a b.htm.optiloom-tmp");
    EXPECT_EQ(RemoteFolderOf("offer/x/index.htm"), "offer/x/");
    EXPECT_EQ(RemoteBaseName("offer/x/index.htm"), "index.htm");

    const struct {
        std::string_view name;
        std::string_view mentions;
    } refused[] = {
        {"", "empty"},
        {"/etc/passwd", "absolute path"},
        {"../index.htm", "\"..\" would leave the remote folder"},
        {"offer/../../index.htm", "\"..\""},
        {"offer//index.htm", "empty part"},
        {"./index.htm", "\".\""},
        {"offer\\index.htm", "\"\\\""},
        {"index\n.htm", "control character"},
        {"offer/", "empty part"},
    };
    for (const auto& row : refused) {
        expectRefused([&] { CheckRemoteName(row.name); }, row.mentions);
    }
}

TEST(PublishDestination, fingerprints_compareAcrossSpellings) {
    EXPECT_TRUE(SameCertificateFingerprint("SHA256:AB:CD:01", "sha256:abcd01"));
    EXPECT_TRUE(SameCertificateFingerprint(" AB:cd:01\n", "SHA256:AB:CD:01"));
    EXPECT_FALSE(SameCertificateFingerprint("SHA256:AB:CD:01", "SHA256:AB:CD:02"));
    EXPECT_FALSE(SameCertificateFingerprint("", ""));
    EXPECT_TRUE(SameHostKeyFingerprint("SHA256:abcDEF+/", "abcDEF+/="));
    EXPECT_FALSE(SameHostKeyFingerprint("SHA256:abcDEF", "SHA256:ABCDEF"));
    EXPECT_FALSE(SameHostKeyFingerprint("SHA256:", "SHA256:"));
}

} // namespace
} // namespace optiloom

namespace optiloom {
namespace {

TEST(PublishDestination, settingsFile_roundTripsAndDescribesTheDestination) {
    const test::TempDir dir;
    const std::filesystem::path file = dir.path() / "publish.ini";
    EXPECT_EQ(LoadPublishSettings(file), PublishSettings{});
    EXPECT_EQ(DestinationLine(PublishSettings{}), "No web host set up yet");

    PublishSettings settings;
    settings.protocol = PublishProtocol::FtpTls;
    settings.host = "ftp.example.com";
    settings.port = 2121;
    settings.user = "shop@example.com";
    settings.folder = "/var/www";
    settings.publicAddress = "https://example.com/";
    settings.pinnedCertificate = "SHA256:AB:CD";
    SavePublishSettings(file, settings);
    EXPECT_EQ(LoadPublishSettings(file), settings);
    EXPECT_EQ(DestinationLine(settings), "ftps://shop%40example.com@ftp.example.com:2121//var/www/");
    EXPECT_EQ(PublicPageAddress(settings, "offer.htm"), "https://example.com/offer.htm");
    settings.publicAddress = "https://example.com/special";
    EXPECT_EQ(PublicPageAddress(settings, "offer.htm"), "https://example.com/special");

    settings.folder = "a/../b";
    expectRefused([&] { DestinationOf(settings); }, "\"..\"");
    EXPECT_EQ(DestinationLine(settings), "No web host set up yet");
}

} // namespace
} // namespace optiloom

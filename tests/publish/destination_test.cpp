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

TEST(PublishDestination, s3_readsKeyIdBucketAndPrefix) {
    const struct {
        std::string_view address;
        std::string user;
        std::string bucket;
        std::string folder;
        std::string written;
    } rows[] = {
        {"s3://www.example.com/", "", "www.example.com", "", "s3://www.example.com/"},
        {"S3://launch-pages/offer/spring", "", "launch-pages", "offer/spring/", "s3://launch-pages/offer/spring/"},
        {"s3://AKIAEXAMPLE@my_bucket/a%20b/", "AKIAEXAMPLE", "my_bucket", "a b/", "s3://AKIAEXAMPLE@my_bucket/a%20b/"},
        {"s3://test%3Atester@bucket", "test:tester", "bucket", "", "s3://test%3Atester@bucket/"},
    };
    for (const auto& row : rows) {
        const PublishDestination destination = ParseDestination(row.address);
        EXPECT_EQ(destination.protocol, PublishProtocol::S3) << row.address;
        EXPECT_EQ(destination.user, row.user) << row.address;
        EXPECT_EQ(destination.host, row.bucket) << row.address;
        EXPECT_EQ(destination.folder, row.folder) << row.address;
        EXPECT_EQ(DestinationAddress(destination), row.written) << row.address;
        EXPECT_EQ(ParseDestination(DestinationAddress(destination)), destination) << row.address;
    }
    EXPECT_EQ(ServerName(ParseDestination("s3://pages/")), "bucket pages");
}

TEST(PublishDestination, s3_refusesWithTheReason) {
    const struct {
        std::string address;
        std::string_view mentions;
    } rows[] = {
        {"s3://key:secret@bucket/", "a secret never goes into an address"},
        {"s3://@bucket/", "access key id before \"@\" is empty"},
        {"s3:///folder/", "names no bucket"},
        {"s3://ab/", "is not one: 3 to 63"},
        {"s3://-bucket/", "is not one"},
        {"s3://bucket!/", "is not one"},
        {"s3://" + std::string(64, 'b') + "/", "is not one"},
        {"s3://bucket:9000/", "the storage's endpoint does"},
        {"s3://bucket//top/", "one \"/\""},
        {"s3://bucket/a/../b/", "\"..\""},
        {"s3://bucket/a?versionId=1", "\"?\""},
    };
    for (const auto& row : rows) {
        expectRefused([&] { ParseDestination(row.address); }, row.mentions);
    }
}

TEST(PublishDestination, remoteName_plainOrInsideTheFolder) {
    EXPECT_EQ(CheckRemoteName("index.htm"), "index.htm");
    EXPECT_EQ(CheckRemoteName("offer/index.htm"), "offer/index.htm");
    EXPECT_EQ(TemporaryRemoteName("index.htm", "0a1b2c3d4e5f"), ".index.htm.0a1b2c3d4e5f.optiloom-tmp");
    EXPECT_EQ(TemporaryRemoteName("offer/a b.htm", "abc"), "offer/.a b.htm.abc.optiloom-tmp");
    // Every upload gets a name of its own.
    EXPECT_NE(NewTemporaryToken(), NewTemporaryToken());
    EXPECT_EQ(NewTemporaryToken().size(), 12u);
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
    EXPECT_EQ(DestinationLine(PublishSettings{}, "index.htm"), "No web host set up yet");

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
    EXPECT_EQ(PublicPageAddress(settings, "offer.htm"), "https://example.com/offer.htm");
    // The line names where the page will be: its public address, else its path on the server.
    EXPECT_EQ(DestinationLine(settings, "offer.htm"), "https://example.com/offer.htm");
    PublishSettings noAddress = settings;
    noAddress.publicAddress.clear();
    EXPECT_EQ(DestinationLine(noAddress, "offer.htm"), "/var/www/offer.htm on ftp.example.com:2121");
    settings.publicAddress = "https://example.com/special";
    EXPECT_EQ(PublicPageAddress(settings, "offer.htm"), "https://example.com/special");

    settings.folder = "a/../b";
    expectRefused([&] { DestinationOf(settings); }, "\"..\"");
    EXPECT_EQ(DestinationLine(settings, "offer.htm"), "No web host set up yet");
}

TEST(PublishDestination, settingsProblems_areNamedFieldByField_inTheWindowsWords) {
    const auto problems = [](auto change) {
        PublishSettings settings;
        settings.host = "example.com";
        settings.user = "me";
        settings.folder = "public_html/offer";
        change(settings);
        return CheckPublishSettings(settings);
    };
    EXPECT_FALSE(problems([](PublishSettings&) {}).any());
    EXPECT_FALSE(problems([](PublishSettings& s) { s.folder = "/var/www/"; }).any());
    EXPECT_EQ(problems([](PublishSettings& s) { s.host.clear(); }).host,
              "Type the name of your web host's server, such as example.com.");
    EXPECT_NE(problems([](PublishSettings& s) { s.host = "my host.com"; }).host.find("no spaces"), std::string::npos);
    EXPECT_EQ(problems([](PublishSettings& s) { s.user.clear(); }).user, "Type the user name you log in with.");
    EXPECT_NE(problems([](PublishSettings& s) { s.folder = "a/../b"; }).folder.find("\"..\""), std::string::npos);
    EXPECT_NE(problems([](PublishSettings& s) { s.folder = "a//b"; }).folder.find("\"//\""), std::string::npos);
    EXPECT_EQ(problems([](PublishSettings& s) { s.login = PublishLogin::KeyFile; }).keyFile,
              "Choose your key file, or another way to log in.");
    // No message names an address or an option of the command line.
    const PublishSettingsProblems empty = problems([](PublishSettings& s) {
        s.host.clear();
        s.user.clear();
    });
    for (const std::string& text : {empty.host, empty.user}) {
        EXPECT_EQ(text.find("://"), std::string::npos) << text;
        EXPECT_EQ(text.find("--"), std::string::npos) << text;
    }
}

TEST(PublishDestination, storageAndGitSettings_roundTripAndDescribeTheirTargets) {
    const test::TempDir dir;
    const std::filesystem::path file = dir.path() / "publish.ini";
    PublishSettings s3;
    s3.protocol = PublishProtocol::S3;
    s3.host = "offer-pages";
    s3.user = "AKIAEXAMPLE";
    s3.folder = "launch";
    s3.endpoint = "https://minio.example.com:9000";
    s3.region = "eu-central-1";
    s3.pathStyle = true;
    s3.profile = "minio";
    s3.publicRead = true;
    s3.publicAddress = "https://d111.cloudfront.net/launch/";
    PublishSettings git;
    git.protocol = PublishProtocol::GitSsh;
    git.remote = "git+ssh://git@codeberg.org/me/pages.git";
    git.folder = "offer";
    git.login = PublishLogin::Agent;
    const struct {
        PublishSettings settings;
        std::string address;
        std::string line;
    } rows[] = {
        {s3, "s3://AKIAEXAMPLE@offer-pages/launch/", "https://d111.cloudfront.net/launch/index.htm"},
        // Codeberg serves the branch "pages" of a repository named so at the owner's own address.
        {git, "git+ssh://git@codeberg.org/me/pages.git", "https://me.codeberg.page/offer/index.htm"},
    };
    for (const auto& row : rows) {
        SavePublishSettings(file, row.settings);
        EXPECT_EQ(LoadPublishSettings(file), row.settings) << row.address;
        EXPECT_TRUE(row.settings.configured()) << row.address;
        EXPECT_FALSE(CheckPublishSettings(row.settings).any()) << row.address;
        EXPECT_EQ(DestinationAddress(DestinationOf(row.settings)), row.address);
        EXPECT_EQ(DestinationLine(row.settings, "index.htm"), row.line);
    }
    EXPECT_EQ(DestinationOf(git).branch, "pages");
    git.branch = "main";
    EXPECT_EQ(DestinationOf(git).branch, "main");
    // Without a public address or a Pages host, the line says where in the repository the page goes.
    git.remote = "git+ssh://git@git.example.com/srv/site.git";
    EXPECT_EQ(DestinationLine(git, "index.htm"),
              "offer/index.htm on the branch main of git+ssh://git@git.example.com/srv/site.git");

    const auto problems = [](PublishSettings settings, auto change) {
        change(settings);
        return CheckPublishSettings(settings);
    };
    EXPECT_NE(problems(s3, [](PublishSettings& s) { s.host.clear(); }).host.find("bucket's name"), std::string::npos);
    EXPECT_NE(problems(s3, [](PublishSettings& s) { s.host = "a/b"; }).host.find("3 to 63"), std::string::npos);
    EXPECT_NE(problems(s3, [](PublishSettings& s) { s.endpoint = "http://192.0.2.1"; }).endpoint.find("unencrypted"),
              std::string::npos);
    EXPECT_NE(problems(s3, [](PublishSettings& s) { s.region = "eu west"; }).region.find("eu-west-1"),
              std::string::npos);
    EXPECT_FALSE(problems(s3, [](PublishSettings& s) { s.user.clear(); }).any()) << "a profile may name the key";
    EXPECT_NE(problems(git, [](PublishSettings& s) { s.remote.clear(); }).remote.find("repository's address"),
              std::string::npos);
    EXPECT_NE(
        problems(git, [](PublishSettings& s) { s.remote = "https://github.com/me/site.git"; }).remote.find("git+"),
        std::string::npos);
    EXPECT_NE(problems(git, [](PublishSettings& s) { s.branch = "a..b"; }).branch.find("git does not accept"),
              std::string::npos);
    EXPECT_NE(problems(git, [](PublishSettings& s) { s.folder = "../up"; }).folder.find("\"..\""), std::string::npos);
}

TEST(PublishDestination, gitAddresses_followGitsConvention) {
    using enum PublishProtocol;
    const struct {
        std::string_view address;
        PublishDestination destination;
        std::string written;
    } rows[] = {
        {"git+https://me@github.com/owner/site.git",
         {GitHttps, "me", "github.com", 443, "", "/owner/site.git", ""},
         "git+https://me@github.com/owner/site.git"},
        {"GIT+HTTPS://me@git.example.com:8443/group/sub/site",
         {GitHttps, "me", "git.example.com", 8443, "", "/group/sub/site", ""},
         "git+https://me@git.example.com:8443/group/sub/site"},
        {"git+ssh://git@codeberg.org/owner/pages.git/",
         {GitSsh, "git", "codeberg.org", 22, "", "/owner/pages.git", ""},
         "git+ssh://git@codeberg.org/owner/pages.git"},
        {"git+ssh://me@127.0.0.1:2222/srv/git/my%20site.git",
         {GitSsh, "me", "127.0.0.1", 2222, "", "/srv/git/my site.git", ""},
         "git+ssh://me@127.0.0.1:2222/srv/git/my%20site.git"},
        {"git+file:///srv/site.git", {GitFile, "", "", 0, "", "/srv/site.git", ""}, "git+file:///srv/site.git"},
        {"git+file://localhost/mnt/share/site",
         {GitFile, "", "", 0, "", "/mnt/share/site", ""},
         "git+file:///mnt/share/site"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ParseDestination(row.address), row.destination) << row.address;
        EXPECT_TRUE(IsGitDestination(row.destination)) << row.address;
        EXPECT_EQ(DestinationAddress(row.destination), row.written) << row.address;
    }
}

TEST(PublishDestination, gitAddresses_refusedWithTheReason) {
    const struct {
        std::string_view address;
        std::string_view mentions;
    } rows[] = {
        {"git+http://me@example.com/site.git", "plain HTTP sends the token unencrypted"},
        {"git+https://github.com/owner/site.git", "names no user"},
        {"git+https://me:ghp_secret@github.com/owner/site.git", "a password never goes into an address"},
        {"git+https://me@github.com", "names no repository"},
        {"git+https://me@github.com/", "names no repository"},
        {"git+ssh://git@host/srv/../etc/site.git", "\"..\""},
        {"git+ssh://git@host/srv//site.git", "empty part"},
        {"git+file://server/srv/site.git", "a folder on this computer"},
        {"git+https://me@github.com/owner/site.git?ref=x", "\"?\""},
        {"git://github.com/owner/site.git", "git+https://, git+ssh:// or git+file://"},
    };
    for (const auto& row : rows) {
        expectRefused([&] { ParseDestination(row.address); }, row.mentions);
    }
}

TEST(PublishDestination, branchAndFolder_checkedAsGitChecksThem) {
    PublishDestination destination = ParseDestination("git+https://me@github.com/owner/site.git");
    const struct {
        std::string_view branch;
        std::string_view folder;
        std::string normalized;
    } accepted[] = {
        {"gh-pages", "", ""},
        {"pages", "docs", "docs/"},
        {"release/2024", "public/offer/", "public/offer/"},
    };
    for (const auto& row : accepted) {
        SetBranchAndFolder(destination, row.branch, row.folder);
        EXPECT_EQ(destination.branch, row.branch);
        EXPECT_EQ(destination.folder, row.normalized);
    }
    const struct {
        std::string_view branch;
        std::string_view folder;
        std::string_view mentions;
    } refused[] = {
        {"", "", "give the branch"},
        {"gh pages", "", "holds no space"},
        {"a..b", "", "git does not accept"},
        {"-x", "", "git does not accept"},
        {"x.lock", "", "git does not accept"},
        {"a:b", "", "holds no space"},
        {"gh-pages", "/docs", "leave out the leading"},
        {"gh-pages", "docs/../x", "\"..\""},
        {"gh-pages", "a//b", "empty part"},
    };
    for (const auto& row : refused) {
        expectRefused([&] { SetBranchAndFolder(destination, row.branch, row.folder); }, row.mentions);
    }
}

TEST(PublishDestination, leftovers_theRecordedOneAndTemporariesOlderThanAnHour) {
    const std::int64_t now = 1'700'000'000;
    const std::vector<RemoteEntry> entries = {
        {"index.htm", 1},
        {".index.htm.aaaaaaaaaaaa.optiloom-tmp", now - 10},   // another upload running now
        {".index.htm.bbbbbbbbbbbb.optiloom-tmp", now - 7200}, // two hours old
        {".index.htm.cccccccccccc.optiloom-tmp", now - 5},    // the one a killed run recorded
        {".index.htm.optiloom-tmp", now - 5},                 // the fixed name of earlier versions
        {".other.htm.dddddddddddd.optiloom-tmp", now - 7200}, // another page's
        {".index.htm.eeeeeeeeeeee.optiloom-tmp", 0},          // age unknown
    };
    EXPECT_EQ(LeftoversToRemove(entries, "index.htm", "offer/.index.htm.cccccccccccc.optiloom-tmp", now - 3600),
              (std::vector<std::string>{".index.htm.bbbbbbbbbbbb.optiloom-tmp", ".index.htm.cccccccccccc.optiloom-tmp",
                                        ".index.htm.optiloom-tmp"}));
    EXPECT_FALSE(IsTemporaryNameOf(".index.htm..optiloom-tmp.x", "index.htm"));
    EXPECT_FALSE(IsTemporaryNameOf("index.htm", "index.htm"));
}

TEST(PublishDestination, longestPageName_getsATemporaryNameTheServerTakes) {
    // 2-byte letters, so the cut must fall between two of them.
    std::string base;
    while (base.size() < 250) {
        base += "\xc3\xa9";
    }
    base += ".htm";
    const std::string temporary = TemporaryRemoteName("offer/" + base, "0a1b2c3d4e5f");
    const std::string name = RemoteBaseName(temporary);
    EXPECT_LE(name.size(), kMaxRemoteNameBytes);
    EXPECT_TRUE(name.ends_with(".0a1b2c3d4e5f.optiloom-tmp"));
    // The name is ".", the cut page name, "." and the token with the suffix (26 bytes): whole letters only.
    EXPECT_EQ((name.size() - 27) % 2, 0u) << "cut inside a letter";
    EXPECT_TRUE(IsTemporaryNameOf(name, base));
    EXPECT_FALSE(IsTemporaryNameOf(name, "x" + base));
}

} // namespace
} // namespace optiloom

// Publishing to S3-compatible object storage against a real server that checks every signature and payload hash
// (OpenStack Swift with s3api on 127.0.0.1).
#include "s3_server.h"
#include "transfer/publisher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

namespace optiloom {
namespace {

namespace fs = std::filesystem;
using test::S3Server;
using test::TempDir;

// Passed to the suite's server as a bucket that refuses ACLs; the last test expects its name
// inside the suggested bucket policy.
constexpr const char* kLockedBucket = "no-acls";

// Every test shares one plain HTTP server and the buckets made here, so objects one test stores
// stay visible to the rest. Each test gets its own TempDir for source files and the publish lock
// folder.
class S3Publish : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Options{0, {kLockedBucket}}: no clock offset, ACLs refused on kLockedBucket only, and
        // tls left false.
        s_server = new S3Server(S3Server::Options{0, {kLockedBucket}});
        // Buckets are made through Swift's own API, not S3, so setting up never depends on the
        // signing under test. "big", "cancel" and "stall" get their own buckets so that the tests
        // using them can check the whole key list.
        for (const char* bucket : {"pages", "big", "cancel", "stall", kLockedBucket}) {
            s_server->createBucket(bucket);
        }
    }
    // Deleting the server ends the child process the suite started. Resetting the pointer to null
    // makes a late server() call fail at once instead of reaching a freed object.
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }

    static S3Server& server() { return *s_server; }

    // The user part "test%3Atester" is kKeyId with its colon percent-encoded, because an unencoded
    // colon in a URL's user part would begin a password. An empty folder stores keys at the
    // bucket's root.
    PublishRequest request(const std::string& bucket, const std::string& folder = "") const {
        PublishRequest request;
        request.destination = ParseDestination("s3://test%3Atester@" + bucket + "/" + folder);
        request.remoteName = "index.htm";
        request.password = S3Server::kSecret;
        request.s3.endpoint = server().endpoint();
        request.timeoutSeconds = 20;
        request.lockFolder = m_dir.path() / "locks";
        return request;
    }

    // Writes the content under files/NAME in this test's folder and passes only that path, leaving
    // the inline content empty. Other tests build PublishFile by hand with inline content and no
    // path.
    PublishFile file(const std::string& name, const std::string& type, const std::string& content) const {
        return {m_dir.write("files/" + name, content), {}, name, type, {}};
    }

    // Returns the PublishError the action throws. If it returns normally, a non-fatal failure is
    // recorded and a placeholder error comes back, so the caller's remaining expectations still
    // run.
    static PublishError failureOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const PublishError& error) {
            return error;
        }
        ADD_FAILURE() << "it succeeded";
        return PublishError(PublishFailure::Server, "it succeeded");
    }

    // Filler that is not text and that varies by position: byte i is the low byte of (i * 7919) >>
    // 5. For example i = 1 gives 247 and i = 2 gives 15838 >> 5 = 494, which truncates to 238. A
    // chunk that is misplaced or sent twice therefore changes the stored body.
    static std::string bytes(std::size_t size) {
        std::string text(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            text[i] = static_cast<char>((i * 7919u) >> 5);
        }
        return text;
    }

    TempDir m_dir;
    static S3Server* s_server;
};

S3Server* S3Publish::s_server = nullptr;

TEST_F(S3Publish, setOfFiles_storedWithTheirTypesAndCacheTimes_thePageLast) {
    const std::vector<PublishFile> files = {
        file("style.css", "text/css", "body { color: #333 }"),
        file("pictures/banner.png", "image/png", bytes(3000)),
        file("pictures/photo.jpg", "image/jpeg", bytes(5000)),
        file("guide.pdf", "application/pdf", bytes(7000)),
        file("index.htm", "text/html; charset=utf-8", "<html>\xC3\xA9t\xC3\xA9</html>"),
    };
    const PublishResult result = PublishS3(request("pages", "spring/"), files);
    // Counted in UTF-8 bytes: the stylesheet is 20. The page is 18: six for "<html>", five for
    // "été" (each é takes two bytes), and seven for "</html>".
    EXPECT_EQ(result.bytes, 20u + 3000u + 5000u + 7000u + 18u);

    // The folder "spring/" is prefixed to every remote name, and the list is in sorted order, the
    // same order keys() reports.
    const std::vector<std::string> expectedKeys = {"spring/guide.pdf", "spring/index.htm", "spring/pictures/banner.png",
                                                   "spring/pictures/photo.jpg", "spring/style.css"};
    EXPECT_EQ(server().keys("pages"), expectedKeys);
    // Rows follow the order of files, so rows[i] describes files[i], with the page last. The
    // expected cache lifetimes are a day for the stylesheet and the PDF, a week for the images,
    // and a minute for the page.
    const struct {
        std::string key;
        std::string type;
        std::string cache;
    } rows[] = {
        {"spring/style.css", "text/css", "public, max-age=86400"},
        {"spring/pictures/banner.png", "image/png", "public, max-age=604800"},
        {"spring/pictures/photo.jpg", "image/jpeg", "public, max-age=604800"},
        {"spring/guide.pdf", "application/pdf", "public, max-age=86400"},
        {"spring/index.htm", "text/html; charset=utf-8", "public, max-age=60"},
    };
    // Swift's x-timestamp records when each object was stored. The page must not be older than the
    // newest other file; equal timestamps are accepted.
    double latestBeforePage = 0;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const S3Server::Object object = server().object("pages", rows[i].key);
        EXPECT_EQ(object.status, 200) << rows[i].key;
        EXPECT_EQ(object.body, files[i].source.empty() ? files[i].content : test::ReadText(files[i].source))
            << rows[i].key;
        EXPECT_EQ(object.contentType, rows[i].type) << rows[i].key;
        EXPECT_EQ(object.cacheControl, rows[i].cache) << rows[i].key;
        if (i + 1 < std::size(rows)) {
            latestBeforePage = std::max(latestBeforePage, object.timestamp);
        } else {
            EXPECT_GE(object.timestamp, latestBeforePage) << "the page went up before a file it needs";
        }
    }
}

// Each row stores keys that SigV4 signs only when they are encoded exactly as it canonicalises them, through the
// endpoint host and the addressing of the row (virtual-hosted addresses name the bucket in the host).
TEST_F(S3Publish, keysWithReservedAndNonAsciiCharacters_storedUnderTheirExactNames) {
    // Each row uses a different folder, so each row's listing holds only its own three names.
    const struct {
        std::string host;
        S3Addressing addressing;
        std::string folder;
    } rows[] = {
        {"127.0.0.1", S3Addressing::Automatic, "auto/"},
        {"localhost", S3Addressing::PathStyle, "path style/"},
        {"localhost", S3Addressing::VirtualHosted, "virtual+hosted/"},
    };
    // The names use '=', '+', a space, a two-byte UTF-8 é, '~', an apostrophe, parentheses, '%',
    // '!' and '*'. S3Server::object percent-encodes them for Swift, so each one is read back under
    // its exact name.
    const std::string names[] = {"a=b+c d \xC3\xA9.txt", "tilde~and'quote(1).htm", "50%!*.txt"};
    for (const auto& row : rows) {
        PublishRequest publish = request("pages");
        publish.destination.folder = row.folder;
        publish.s3.endpoint = server().endpoint(row.host);
        publish.s3.addressing = row.addressing;
        for (const std::string& name : names) {
            PublishS3(publish, {PublishFile{{}, "content of " + name, name, "text/plain", {}}});
            const S3Server::Object stored = server().object("pages", row.folder + name);
            EXPECT_EQ(stored.status, 200) << row.folder << name;
            EXPECT_EQ(stored.body, "content of " + name) << row.folder << name;
        }
        // TestConnection must list the same names unencoded. They are compared after sorting.
        std::vector<std::string> listed = TestConnection(publish);
        std::vector<std::string> expected(std::begin(names), std::end(names));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listed, expected) << row.folder;
    }
}

// One request is sent with a wrong secret and one with an unknown key id. The first goes through
// Publish and the second through TestConnection, so both paths report LoginRefused.
TEST_F(S3Publish, wrongSecretOrUnknownKey_refusedByTheServer) {
    PublishRequest wrongSecret = request("pages", "refused/");
    // This differs from kSecret only in the case of its last letter.
    wrongSecret.password = "testinG";
    const PublishError secret = failureOf([&] { Publish(wrongSecret, "<html></html>"); });
    EXPECT_EQ(secret.failure(), PublishFailure::LoginRefused);
    EXPECT_NE(std::string(secret.what()).find("secret is wrong for this key id"), std::string::npos) << secret.what();

    PublishRequest unknownKey = request("pages", "refused/");
    unknownKey.destination.user = "nobody:here";
    const PublishError key = failureOf([&] { TestConnection(unknownKey); });
    EXPECT_EQ(key.failure(), PublishFailure::LoginRefused);
    // Swift answers an unknown key as a wrong signature; Amazon S3 says InvalidAccessKeyId (the reply tests).
    EXPECT_NE(std::string(key.what()).find("key id \"nobody:here\""), std::string::npos) << key.what();

    // A refused login must leave nothing under the folder it aimed at.
    for (const std::string& stored : server().keys("pages")) {
        EXPECT_FALSE(stored.starts_with("refused/")) << stored;
    }
}

// 20 MiB is 20,971,520 bytes. The progress callback requires sent never to decrease and its last
// call to report the whole size, both as sent and as total.
TEST_F(S3Publish, twentyMegabytes_arriveWhole) {
    const std::string content = bytes(20u * 1024u * 1024u);
    PublishRequest publish = request("big");
    std::uint64_t lastSent = 0;
    std::uint64_t lastTotal = 0;
    publish.progress = [&](std::uint64_t sent, std::uint64_t total) {
        EXPECT_GE(sent, lastSent);
        lastSent = sent;
        lastTotal = total;
    };
    PublishS3(publish, {file("download.zip", "application/zip", content)});
    EXPECT_EQ(lastSent, content.size());
    EXPECT_EQ(lastTotal, content.size());
    const S3Server::Object stored = server().object("big", "download.zip");
    EXPECT_EQ(stored.body.size(), content.size());
    // EXPECT_TRUE is used here rather than EXPECT_EQ, so a mismatch does not print two 20 MiB
    // strings.
    EXPECT_TRUE(stored.body == content);
}

// Single-page publishing and the connection test must both name the missing bucket and the
// endpoint. The port is left out of the match because it changes from run to run.
TEST_F(S3Publish, missingBucket_namesTheBucket) {
    for (const auto& action : std::vector<std::function<void()>>{
             [&] { Publish(request("no-such-bucket"), "<html></html>"); },
             [&] { TestConnection(request("no-such-bucket")); },
         }) {
        const PublishError error = failureOf(action);
        EXPECT_EQ(error.failure(), PublishFailure::FolderMissing);
        EXPECT_NE(std::string(error.what()).find("There is no bucket \"no-such-bucket\" at \"http://127.0.0.1:"),
                  std::string::npos)
            << error.what();
    }
}

// An old page is published first. The second publish is cancelled once more than 2 MiB of the
// video has gone: the callback sets the flag and cancelRequested reads it.
TEST_F(S3Publish, cancelMidUpload_leavesThePageAsItWasAndNoObjectHalfWritten) {
    PublishS3(request("cancel"), {PublishFile{{}, "old page", "index.htm", "text/html", {}}});
    const std::string big = bytes(20u * 1024u * 1024u);
    PublishRequest publish = request("cancel");
    std::atomic<bool> cancel = false;
    publish.progress = [&](std::uint64_t sent, std::uint64_t) {
        if (sent > 2u * 1024u * 1024u) {
            cancel = true;
        }
    };
    publish.cancelRequested = [&] { return cancel.load(); };
    const PublishError error = failureOf([&] {
        PublishS3(publish, {file("video.mp4", "video/mp4", big), file("index.htm", "text/html", "new page")});
    });
    EXPECT_EQ(error.failure(), PublishFailure::Cancelled) << error.what();
    // The page goes last, so cancelling during the video leaves the old page in place. The key
    // list shows that no partial video was kept.
    EXPECT_EQ(server().object("cancel", "index.htm").body, "old page");
    EXPECT_EQ(server().keys("cancel"), std::vector<std::string>{"index.htm"}) << "the cut-off upload is not stored";
}

// Once 1 MiB has been sent, SIGSTOP freezes the whole server process. With a timeout of 2 seconds,
// the publish must end as Stalled.
TEST_F(S3Publish, serverThatStopsAnswering_endsAsStalledAndStoresNothingHalfWritten) {
    const std::string big = bytes(20u * 1024u * 1024u);
    PublishRequest publish = request("stall");
    publish.timeoutSeconds = 2;
    bool stopped = false;
    publish.progress = [&](std::uint64_t sent, std::uint64_t) {
        // The flag makes sure SIGSTOP is sent only once, however often progress is reported.
        if (!stopped && sent > 1024u * 1024u) {
            stopped = true;
            server().signal(SIGSTOP);
        }
    };
    const PublishError error = failureOf([&] {
        PublishS3(publish, {file("video.mp4", "video/mp4", big), file("index.htm", "text/html", "page")});
    });
    // The server must be resumed before any further call to it. Otherwise keys() here, and every
    // later test in the suite, would wait on a frozen server.
    server().signal(SIGCONT);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(error.failure(), PublishFailure::Stalled) << error.what();
    EXPECT_NE(std::string(error.what()).find("stopped answering (nothing for 2 seconds)"), std::string::npos)
        << error.what();
    EXPECT_TRUE(server().keys("stall").empty());
}

// The listing shows one level below the prefix: files by name and subfolders as "pictures/", not
// their contents. Afterwards no key containing the probe's name may remain in the bucket.
TEST_F(S3Publish, testConnection_listsThePrefixAndRemovesItsProbe) {
    PublishS3(request("pages", "listed/"),
              {file("pictures/a.png", "image/png", "a"), file("index.htm", "text/html", "i")});
    EXPECT_EQ(TestConnection(request("pages", "listed/")), (std::vector<std::string>{"index.htm", "pictures/"}));
    for (const std::string& stored : server().keys("pages")) {
        EXPECT_EQ(stored.find("optiloom-probe"), std::string::npos) << stored;
    }
}

// With publicRead set on the bucket that refuses ACLs, both paths fail as Server. The message
// explains the refusal and suggests a policy Resource covering the bucket and folder, and nothing
// is stored.
TEST_F(S3Publish, publicReadOnABucketWithoutAcls_saysToUseABucketPolicy) {
    PublishRequest locked = request(kLockedBucket, "site/");
    locked.s3.publicRead = true;
    for (const auto& action : std::vector<std::function<void()>>{
             [&] { TestConnection(locked); },
             [&] { Publish(locked, "<html></html>"); },
         }) {
        const PublishError error = failureOf(action);
        EXPECT_EQ(error.failure(), PublishFailure::Server);
        const std::string message = error.what();
        EXPECT_NE(message.find("does not allow ACLs"), std::string::npos) << message;
        EXPECT_NE(message.find("\"Resource\": \"arn:aws:s3:::no-acls/site/*\""), std::string::npos) << message;
    }
    EXPECT_TRUE(server().keys(kLockedBucket).empty());

    // Without publicRead the same bucket accepts the page, and publicRead on a bucket that allows
    // ACLs stores it too.
    locked.s3.publicRead = false;
    Publish(locked, "<html></html>");
    PublishRequest open = request("pages", "public/");
    open.s3.publicRead = true;
    Publish(open, "<html>public</html>");
    EXPECT_EQ(server().object("pages", "public/index.htm").body, "<html>public</html>");
}

// The same trust question as FTP over TLS: a certificate no authority vouches for is refused with its
// fingerprint, accepted once pinned or its authority given, and a different pin refuses it.
TEST_F(S3Publish, selfSignedCertificate_refusedUntilPinned) {
    // A second server, with TLS, its own folder and its own port. It stops when this test's scope
    // ends.
    S3Server secure(S3Server::Options{0, {}, true});
    secure.createBucket("pages");
    PublishRequest publish = request("pages");
    publish.s3.endpoint = secure.endpoint();

    const PublishError untrusted = failureOf([&] { Publish(publish, "<html></html>"); });
    EXPECT_EQ(untrusted.failure(), PublishFailure::UntrustedCertificate) << untrusted.what();
    EXPECT_TRUE(SameCertificateFingerprint(untrusted.fingerprint(), secure.fingerprint())) << untrusted.fingerprint();
    EXPECT_NE(std::string(untrusted.what()).find("Nothing was sent"), std::string::npos) << untrusted.what();

    PublishRequest otherPin = publish;
    // A pin as long as a colon-separated SHA-256 fingerprint (32 hex pairs and 31 colons make 95
    // characters), all zeros, so it cannot match the server's certificate.
    otherPin.pinnedCertificate = "SHA256:" + std::string(95, '0').replace(2, 1, ":");
    const PublishError mismatch = failureOf([&] { TestConnection(otherPin); });
    EXPECT_EQ(mismatch.failure(), PublishFailure::UntrustedCertificate);
    EXPECT_NE(std::string(mismatch.what()).find("IS NOT THE ONE YOU TRUSTED"), std::string::npos) << mismatch.what();
    // A refused certificate stops the request before anything is stored.
    EXPECT_TRUE(secure.keys("pages").empty());

    PublishRequest pinned = publish;
    pinned.pinnedCertificate = secure.fingerprint();
    Publish(pinned, "<html>pinned</html>");
    EXPECT_EQ(secure.object("pages", "index.htm").body, "<html>pinned</html>");

    // Reached by the name "localhost", which the certificate also covers, with the certificate
    // file given as the authority and no pin. The listing shows the page the pinned publish
    // stored.
    PublishRequest authority = publish;
    authority.s3.endpoint = secure.endpoint("localhost");
    authority.caCertFile = secure.certificate();
    EXPECT_EQ(TestConnection(authority), std::vector<std::string>{"index.htm"});
}

TEST_F(S3Publish, clockOffByAnHour_saysToSetTheClock) {
    // The server's clock runs 3600 seconds ahead. The request repeats request("pages") except that
    // it leaves timeoutSeconds at its default.
    S3Server skewed(S3Server::Options{3600, {}});
    skewed.createBucket("pages");
    PublishRequest publish;
    publish.destination = ParseDestination("s3://test%3Atester@pages/");
    publish.password = S3Server::kSecret;
    publish.s3.endpoint = skewed.endpoint();
    publish.remoteName = "index.htm";
    publish.lockFolder = m_dir.path() / "locks";
    try {
        Publish(publish, "<html></html>");
        ADD_FAILURE() << "published";
    } catch (const PublishError& error) {
        EXPECT_EQ(error.failure(), PublishFailure::Server);
        EXPECT_NE(std::string(error.what()).find("clock is more than 15 minutes off"), std::string::npos)
            << error.what();
    }
    // A request refused for clock skew stores nothing.
    EXPECT_TRUE(skewed.keys("pages").empty());
}

} // namespace
} // namespace optiloom

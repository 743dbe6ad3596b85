// Publishing over SFTP to a real OpenSSH sshd on 127.0.0.1, one server for the suite.
#include "test_servers.h"
#include "transfer/publish_lock.h"
#include "transfer/publisher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

namespace optiloom {
namespace {

namespace fs = std::filesystem;
using test::SshServer;
using test::TempDir;

// Byte i is (i * 131 + salt) mod 256, so salt 1 gives 1, 132, 7, … Because 131 is odd, any 256
// consecutive bytes hold every value from 0 to 255, NUL and CR included. A byte that is altered,
// dropped or translated therefore shows in a comparison. Different salts give different pages of
// the same length.
std::string SamplePage(size_t bytes, char salt) {
    std::string page;
    page.reserve(bytes);
    for (size_t i = 0; i < bytes; ++i) {
        page += static_cast<char>((i * 131 + static_cast<size_t>(salt)) % 256);
    }
    return page;
}

using test::FolderEntries;
using Entries = std::vector<std::string>;

// Returns 0 when stat fails, for example when the path no longer exists.
ino_t InodeOf(const fs::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Expects Publish to throw a PublishError and returns its failure kind, copying its text and its
// fingerprint out when the caller passes somewhere to put them. If Publish returns normally,
// ADD_FAILURE marks the test failed and Server is returned, so even a test expecting Server still
// fails.
PublishFailure FailureOf(const PublishRequest& request, std::string_view page, std::string* message = nullptr,
                         std::string* fingerprint = nullptr) {
    try {
        Publish(request, page);
    } catch (const PublishError& error) {
        if (message != nullptr) {
            *message = error.what();
        }
        if (fingerprint != nullptr) {
            *fingerprint = error.fingerprint();
        }
        return error.failure();
    }
    ADD_FAILURE() << "published";
    return PublishFailure::Server;
}

// One SshServer serves the whole suite and lives from SetUpTestSuite to TearDownTestSuite. The
// fixture itself, and with it dir, is built anew for each test, so known-hosts files and lock
// records never carry over from one test to the next.
class SftpPublish : public ::testing::Test {
protected:
    // Starts the sshd once, since all tests share it.
    static void SetUpTestSuite() { s_server = new SshServer(); }
    // The pointer is reset so that any use of server() after teardown fails at once rather than
    // reaching a deleted server.
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }

    // The site folder belongs to the shared server, so files from an earlier test must be removed
    // here. The known-hosts file lives in this test's fresh dir and has to be written again each
    // time.
    void SetUp() override {
        // Every test starts on an empty site, with the server's key known.
        test::ClearFolder(server().site());
        test::WriteText(knownHosts(), server().knownHostsLine());
    }

    // Valid only between SetUpTestSuite and TearDownTestSuite.
    static SshServer& server() { return *s_server; }
    // Optiloom's own known-hosts file. Tests remove or rewrite it to make the server's key
    // unknown, changed or revoked.
    fs::path knownHosts() const { return dir.path() / "optiloom_known_hosts"; }

    // folder goes into the server's address and name becomes the remote file name. userKnownHosts
    // points into dir and is only written by tests that want the user's own file to vouch for the
    // key. lockFolder also lives under dir, so lock records stay per test.
    PublishRequest request(const std::string& folder = "", const std::string& name = "index.htm") const {
        PublishRequest request;
        request.destination = ParseDestination(server().address(folder));
        request.remoteName = name;
        request.auth = SshAuth::KeyFile;
        request.identityFile = server().clientKey();
        request.userKnownHosts = dir.path() / "user_known_hosts";
        request.ownKnownHosts = knownHosts();
        request.timeoutSeconds = 20;
        request.lockFolder = dir.path() / "locks";
        return request;
    }

    TempDir dir;
    static SshServer* s_server;
};

SshServer* SftpPublish::s_server = nullptr;

// The page ends in CR LF and a NUL byte. A transfer that rewrites line ends or stops at a NUL
// would fail the byte-for-byte check.
TEST_F(SftpPublish, publish_pageArrivesByteForByte) {
    const std::string page = SamplePage(100'000, 1) + "\r\n\0end" + std::string(1, '\0');
    std::uint64_t lastSent = 0;
    PublishRequest publish = request();
    // Each report must carry strictly more bytes than the last, and total is always the page size.
    // lastSent reaching page.size() shows that the final report covers the whole page.
    publish.progress = [&](std::uint64_t sent, std::uint64_t total) {
        EXPECT_GT(sent, lastSent);
        EXPECT_EQ(total, page.size());
        lastSent = sent;
    };
    const PublishResult result = Publish(publish, page);
    EXPECT_EQ(result.bytes, page.size());
    EXPECT_TRUE(result.replacedInOneStep);
    EXPECT_FALSE(result.hostKeyAdded);
    EXPECT_EQ(lastSent, page.size());
    EXPECT_EQ(test::ReadText(server().site() / "index.htm"), page);
    // The temporary upload is gone and only the live page is left.
    EXPECT_EQ(FolderEntries(server().site()), Entries{"index.htm"});
}

TEST_F(SftpPublish, republish_replacesTheLivePageThroughOneRename) {
    const std::string oldPage = SamplePage(200'000, 2);
    const std::string newPage = SamplePage(150'000, 3);
    // Publish does not create a missing folder (see missingFolder_isReportedAndNothingIsCreated),
    // so "offer" must exist first.
    fs::create_directories(server().site() / "offer");
    Publish(request("", "offer/index.htm"), oldPage);

    const fs::path target = server().site() / "offer" / "index.htm";
    bool checked = false;
    ino_t uploadedInode = 0;
    PublishRequest again = request("", "offer/index.htm");
    // Only the first progress report inspects the folder, while the upload is still under way.
    again.progress = [&](std::uint64_t, std::uint64_t) {
        if (!checked) {
            // Mid-upload the visitors still get the whole old page; the new one grows beside it under a name of
            // its own.
            checked = true;
            EXPECT_EQ(test::ReadText(target), oldPage);
            const Entries entries = FolderEntries(server().site() / "offer");
            // The folder holds exactly the live page and one temporary, and the test expects the
            // temporary to be listed first.
            ASSERT_EQ(entries.size(), 2u);
            EXPECT_TRUE(IsTemporaryNameOf(entries[0], "index.htm")) << entries[0];
            // Records the temporary's inode while it is still being written.
            uploadedInode = InodeOf(server().site() / "offer" / entries[0]);
        }
    };
    const PublishResult result = Publish(again, newPage);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(result.replacedInOneStep);
    EXPECT_EQ(test::ReadText(target), newPage);
    // The file uploaded is the file now live: renamed, not copied.
    EXPECT_EQ(InodeOf(target), uploadedInode);
    EXPECT_EQ(FolderEntries(server().site() / "offer"), Entries{"index.htm"});
}

TEST_F(SftpPublish, unknownHostKey_refusedUntilItsFingerprintIsAccepted) {
    // The user's file in dir is never written here, so the key is now known to neither file.
    fs::remove(knownHosts());
    std::string message;
    std::string fingerprint;
    // The refusal carries the server's fingerprint, both as a field and in the message, so the
    // user can be shown it and asked.
    EXPECT_EQ(FailureOf(request(), "page", &message, &fingerprint), PublishFailure::UnknownHostKey);
    EXPECT_EQ(fingerprint, server().fingerprint());
    EXPECT_NE(message.find(server().fingerprint()), std::string::npos) << message;
    // Nothing reached the site: the refusal comes before any upload.
    EXPECT_TRUE(FolderEntries(server().site()).empty());

    PublishRequest wrong = request();
    // A fingerprint that does not match the server's is treated as no acceptance at all, and
    // Optiloom's file is not even created.
    wrong.acceptHostKey = "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    EXPECT_EQ(FailureOf(wrong, "page"), PublishFailure::UnknownHostKey);
    EXPECT_FALSE(fs::exists(knownHosts()));

    PublishRequest accepted = request();
    accepted.acceptHostKey = fingerprint;
    EXPECT_TRUE(Publish(accepted, "page").hostKeyAdded);
    EXPECT_EQ(test::ReadText(server().site() / "index.htm"), "page");
    EXPECT_NE(test::ReadText(knownHosts()).find("[127.0.0.1]:" + std::to_string(server().port())), std::string::npos);

    // From now on the host is known without being asked.
    EXPECT_FALSE(Publish(request(), "page 2").hostKeyAdded);
    EXPECT_EQ(test::ReadText(server().site() / "index.htm"), "page 2");
}

TEST_F(SftpPublish, knownToTheUsersOwnFile_isTrusted) {
    // Only the user's own file holds the key.
    fs::remove(knownHosts());
    PublishRequest publish = request();
    test::WriteText(publish.userKnownHosts, server().knownHostsLine());
    EXPECT_NO_THROW(Publish(publish, "page"));
    // A key trusted through the user's file is not copied into Optiloom's own file.
    EXPECT_FALSE(fs::exists(knownHosts()));
}

TEST_F(SftpPublish, changedHostKey_isRefusedEvenWhenAccepted) {
    // Optiloom's file pairs this host with a different key (stranger_key.pub), so the key the
    // server offers counts as changed.
    test::WriteText(knownHosts(), server().knownHostsLine(server().folder() / "stranger_key.pub"));
    PublishRequest publish = request();
    publish.acceptHostKey = server().fingerprint();
    std::string message;
    // Accepting the offered fingerprint does not override a recorded key that differs from it.
    EXPECT_EQ(FailureOf(publish, "page", &message), PublishFailure::HostKeyChanged);
    EXPECT_NE(message.find("HAS CHANGED"), std::string::npos) << message;
    EXPECT_NE(message.find(server().fingerprint()), std::string::npos) << message;
    EXPECT_TRUE(FolderEntries(server().site()).empty());
}

TEST_F(SftpPublish, revokedHostKey_isRefusedEvenWhenKnownOrAccepted) {
    // Each row puts a revocation in one of the two files. In the third row the revocation is for
    // the wildcard host "*": substr keeps the line from the key type onwards, and tabs are used as
    // separators.
    const std::string revoked = "@revoked " + server().knownHostsLine();
    const struct {
        std::string userFile;
        std::string ownFile;
    } rows[] = {
        {revoked, ""},                                                           // accepted by the user right now
        {revoked, server().knownHostsLine()},                                    // trusted earlier in Optiloom's file
        {"# comment\n", "@revoked\t*\t" + revoked.substr(revoked.find("ssh-"))}, // revoked for every host
    };
    for (const auto& row : rows) {
        PublishRequest publish = request();
        test::WriteText(publish.userKnownHosts, row.userFile);
        test::WriteText(knownHosts(), row.ownFile);
        publish.acceptHostKey = server().fingerprint();
        std::string message;
        // Revocation wins in every row: over acceptance, over trust in Optiloom's file, and for a
        // host matched only by "*".
        EXPECT_EQ(FailureOf(publish, "page", &message), PublishFailure::HostKeyChanged) << row.ownFile;
        EXPECT_NE(message.find("REVOKED HOST KEY"), std::string::npos) << message;
        // Optiloom's file is left exactly as written; a revoked key is never added to it.
        EXPECT_EQ(test::ReadText(knownHosts()), row.ownFile);
        EXPECT_TRUE(FolderEntries(server().site()).empty());
    }
}

TEST_F(SftpPublish, longestNameTheServerTakes_isPublishedAndReplaced) {
    // 251 + 4 = 255 characters, the usual longest single file name on Linux filesystems.
    const std::string name = std::string(251, 'p') + ".htm";
    Publish(request("", name), "first");
    // Publishing the same name a second time, which replaces the live page, also works at this
    // length.
    Publish(request("", name), "second");
    EXPECT_EQ(test::ReadText(server().site() / name), "second");
    EXPECT_EQ(FolderEntries(server().site()), Entries{name});
}

TEST_F(SftpPublish, livePageThatIsALink_isRefused_andTheLinkStays) {
    test::WriteText(server().site() / "real.htm", "the real page");
    // The live index.htm is a relative symbolic link to real.htm.
    fs::create_symlink("real.htm", server().site() / "index.htm");
    std::string message;
    // The publish is refused, and its message names the link's target. The link and the page it
    // points to are both left untouched.
    EXPECT_EQ(FailureOf(request(), "new page", &message), PublishFailure::Server);
    EXPECT_NE(message.find("is a symbolic link to \"real.htm\""), std::string::npos) << message;
    EXPECT_TRUE(fs::is_symlink(server().site() / "index.htm"));
    EXPECT_EQ(test::ReadText(server().site() / "real.htm"), "the real page");
    EXPECT_EQ(FolderEntries(server().site()), (Entries{"index.htm", "real.htm"}));
}

TEST_F(SftpPublish, testConnection_onAFolderThatTakesNoFile_fails) {
    // A second server whose sftp-server runs with -R, which refuses every request that writes.
    SshServer readOnly("internal-sftp -R");
    fs::create_directories(readOnly.site());
    test::WriteText(readOnly.site() / "a.htm", "a");
    // The request is built from the shared fixture and then pointed at the read-only server: its
    // address, its client key and its host key in Optiloom's file.
    PublishRequest test = request(readOnly.site().string() + "/");
    test.destination = ParseDestination(readOnly.address(readOnly.site().string() + "/"));
    test::WriteText(knownHosts(), readOnly.knownHostsLine());
    test.identityFile = readOnly.clientKey();
    // TestConnection tries to create a file, and the read-only server's refusal is reported as the
    // user being unable to create one.
    EXPECT_THAT([&] { TestConnection(test); },
                testing::ThrowsMessage<PublishError>(testing::HasSubstr("does not let this user create a file")));
    EXPECT_EQ(FolderEntries(readOnly.site()), Entries{"a.htm"});
    // A folder that takes files passes, and the test file is gone again.
    test::WriteText(knownHosts(), server().knownHostsLine());
    // On a folder that takes files, TestConnection passes and removes its test file again.
    EXPECT_NO_THROW(TestConnection(request()));
    EXPECT_TRUE(FolderEntries(server().site()).empty());
}

TEST_F(SftpPublish, wrongKey_isRefused) {
    PublishRequest publish = request();
    // A key the server does not accept for this user.
    publish.identityFile = server().strangerKey();
    std::string message;
    // The message names the user whose login was refused.
    EXPECT_EQ(FailureOf(publish, "page", &message), PublishFailure::LoginRefused);
    EXPECT_NE(message.find("refused the login of user \"" + server().user() + "\""), std::string::npos) << message;

    // A key file that does not exist fails locally with a FileError rather than a PublishError.
    publish.identityFile = dir.path() / "no_such_key";
    EXPECT_THROW(Publish(publish, "page"), FileError);
    EXPECT_TRUE(FolderEntries(server().site()).empty());
}

TEST_F(SftpPublish, missingFolder_isReportedAndNothingIsCreated) {
    std::string message;
    // A missing folder is reported by name, both when it is given as the destination folder and
    // when it is part of the remote name ("sub/").
    EXPECT_EQ(FailureOf(request("nope/"), "page", &message), PublishFailure::FolderMissing);
    EXPECT_NE(message.find("\"nope/\" does not exist"), std::string::npos) << message;
    EXPECT_EQ(FailureOf(request("", "sub/index.htm"), "page", &message), PublishFailure::FolderMissing);
    EXPECT_NE(message.find("sub/"), std::string::npos) << message;
    EXPECT_TRUE(FolderEntries(server().site()).empty());
}

// The progress callback asks for cancellation on its first report. The 2,000,000-byte page makes
// sure that report comes while the upload is still running.
TEST_F(SftpPublish, cancelMidUpload_leavesTheOldPageAndNoTemporaryFile) {
    Publish(request(), "the old page");
    bool cancel = false;
    PublishRequest publish = request();
    publish.progress = [&](std::uint64_t sent, std::uint64_t total) {
        // Every report must come before the end of the page; the cancellation must stop the upload
        // before it completes.
        EXPECT_LT(sent, total);
        cancel = true;
    };
    publish.cancelRequested = [&] { return cancel; };
    std::string message;
    EXPECT_EQ(FailureOf(publish, SamplePage(2'000'000, 4), &message), PublishFailure::Cancelled);
    EXPECT_EQ(test::ReadText(server().site() / "index.htm"), "the old page");
    EXPECT_EQ(FolderEntries(server().site()), Entries{"index.htm"});
}

TEST_F(SftpPublish, temporaryLeftByADroppedConnection_isRemovedByTheNextPublish) {
    // A temporary file under the name a dropped connection would leave for index.htm.
    test::WriteText(server().site() / ".index.htm.optiloom-tmp", "half a page");
    Publish(request(), "whole page");
    EXPECT_EQ(test::ReadText(server().site() / "index.htm"), "whole page");
    EXPECT_EQ(FolderEntries(server().site()), Entries{"index.htm"});
}

TEST_F(SftpPublish, absoluteFolder_andTestConnectionListsIt) {
    fs::create_directories(server().site() / "www");
    test::WriteText(server().site() / "www" / "old.htm", "x");
    const std::string absolute = (server().site() / "www").string() + "/";
    // The folder is given as an absolute path here.
    Publish(request(absolute), "page");
    EXPECT_EQ(test::ReadText(server().site() / "www" / "index.htm"), "page");
    // A folder given relative to the login ("www/") reaches the same folder. TestConnection
    // returns its listing, which now includes the page just published.
    EXPECT_EQ(TestConnection(request("www/")), (std::vector<std::string>{"index.htm", "old.htm"}));
}

TEST_F(SftpPublish, nothingListening_orNoSuchHost_isSaidPlainly) {
    PublishRequest refused = request();
    // A loopback port that nothing listens on, so the connection is refused.
    refused.destination.port = static_cast<std::uint16_t>(test::FreeLoopbackPort());
    std::string message;
    EXPECT_EQ(FailureOf(refused, "page", &message), PublishFailure::ConnectionRefused);
    EXPECT_NE(message.find("Cannot connect to \"127.0.0.1:"), std::string::npos) << message;

    PublishRequest unknown = request();
    // Names ending in ".invalid" never resolve, so this host cannot be found.
    unknown.destination.host = "no-such-host.invalid";
    EXPECT_EQ(FailureOf(unknown, "page", &message), PublishFailure::HostNotFound);
    EXPECT_NE(message.find("\"no-such-host.invalid\" was not found"), std::string::npos) << message;
}

// Cancels from another thread after a short while, as the window's Cancel does while a call blocks.
class CancelSoon {
public:
    // The thread sets the flag 300 ms after construction, while Publish is blocked waiting on the
    // server.
    CancelSoon()
        : m_thread([this] {
              std::this_thread::sleep_for(std::chrono::milliseconds(300));
              m_cancel = true;
          }) {}
    // Joining here means the thread never outlives the flag it writes.
    ~CancelSoon() { m_thread.join(); }
    // The returned function reads this object's flag, so it must not be called once the CancelSoon
    // is gone.
    std::function<bool()> check() {
        return [this] { return m_cancel.load(); };
    }

private:
    // Declared before m_thread so that the flag is initialised before the thread that writes it
    // starts.
    std::atomic<bool> m_cancel{false};
    std::thread m_thread;
};

TEST_F(SftpPublish, silentServer_endsWithCancelOrStall_neverWaitsOnIt) {
    // A listener that accepts connections and never sends anything.
    test::SilentListener silent;
    PublishRequest publish = request();
    publish.destination.port = static_cast<std::uint16_t>(silent.port());
    {
        CancelSoon soon;
        publish.cancelRequested = soon.check();
        // Cancelling from the other thread ends a call that is blocked waiting for the server's
        // greeting.
        EXPECT_EQ(FailureOf(publish, "page"), PublishFailure::Cancelled);
    }
    // Cleared because the callback refers to the CancelSoon destroyed at the end of the block
    // above.
    publish.cancelRequested = nullptr;
    // The connect deadline covers the greeting and the key exchange, however long the stall limit is.
    publish.connectTimeoutSeconds = 1;
    publish.timeoutSeconds = 60;
    std::string message;
    // The greeting and the key exchange fall under the 1-second connect deadline, not the
    // 60-second stall limit, so the publish ends in about a second.
    EXPECT_EQ(FailureOf(publish, "page", &message), PublishFailure::ConnectionRefused);
    EXPECT_NE(message.find("did not answer within 1 seconds"), std::string::npos) << message;
}

TEST_F(SftpPublish, stoppedServerMidUpload_stalls_thenTheNextPublishRemovesTheLeftover) {
    Publish(request(), "the old page");
    // 50,000,000 bytes, so the upload is still running when the server is stopped.
    const std::string page = SamplePage(50'000'000, 5);
    PublishRequest publish = request();
    publish.timeoutSeconds = 2;
    bool stopped = false;
    publish.progress = [&](std::uint64_t, std::uint64_t) {
        if (!stopped) {
            stopped = true;
            // SIGSTOP freezes the server's processes on the first progress report, so the upload
            // stalls midway.
            server().signalAll(SIGSTOP);
        }
    };
    std::string message;
    const PublishFailure failure = FailureOf(publish, page, &message);
    // Resumed before the ASSERT, so a failed assertion cannot leave the shared server frozen for
    // the tests that follow.
    server().signalAll(SIGCONT);
    // With timeoutSeconds at 2, the stalled upload is reported as Stalled.
    ASSERT_EQ(failure, PublishFailure::Stalled) << message;
    EXPECT_TRUE(test::ReadText(server().site() / "index.htm") == "the old page");

    std::vector<std::string> removed;
    PublishRequest again = request();
    // The next publish reports each leftover it removes. Exactly one is expected: the temporary of
    // the stalled run.
    again.removedLeftover = [&](const std::string& name) { removed.push_back(name); };
    Publish(again, "the whole new page");
    EXPECT_EQ(test::ReadText(server().site() / "index.htm"), "the whole new page");
    EXPECT_EQ(FolderEntries(server().site()), Entries{"index.htm"});
    EXPECT_EQ(removed.size(), 1u);
}

TEST_F(SftpPublish, secondPublishOfThePageWhileOneRuns_isRefusedAtOnce) {
    const std::string page = SamplePage(3'000'000, 6);
    std::string secondMessage;
    PublishFailure second = PublishFailure::Server;
    PublishRequest first = request();
    first.progress = [&](std::uint64_t, std::uint64_t) {
        if (secondMessage.empty()) {
            // The second publish runs inside the first one's progress callback, on the same thread
            // and for the same page, destination and lock folder. It must be refused with Busy at
            // once rather than wait. Checking the message keeps it to one attempt.
            second = FailureOf(request(), "the other page", &secondMessage);
        }
    };
    // The first publish finishes normally, and only its page is left on the site.
    Publish(first, page);
    EXPECT_EQ(second, PublishFailure::Busy);
    EXPECT_NE(secondMessage.find("being published"), std::string::npos) << secondMessage;
    EXPECT_TRUE(test::ReadText(server().site() / "index.htm") == page);
    EXPECT_EQ(FolderEntries(server().site()), Entries{"index.htm"});
}

TEST_F(SftpPublish, republish_keepsTheLivePagesMode) {
    Publish(request(), "first");
    // The live page's mode is changed to 0640 between the two publishes.
    fs::permissions(server().site() / "index.htm", fs::perms(0640));
    Publish(request(), "second");
    EXPECT_EQ(test::ReadText(server().site() / "index.htm"), "second");
    // The replacement keeps the live page's mode. The mask keeps only the permission bits.
    EXPECT_EQ(fs::status(server().site() / "index.htm").permissions() & fs::perms::all, fs::perms(0640));
}

// A small filesystem of its own under the site, so the server's disk fills up; unmounted at the end.
class SmallDisk {
public:
    // Mounts a tmpfs of 1 MiB on the folder. Mounting needs privileges, so a failed mount only
    // leaves mounted() false.
    explicit SmallDisk(const fs::path& folder) : m_folder(folder) {
        fs::create_directories(folder);
        m_mounted = ::mount("optiloom-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") == 0;
    }
    // MNT_DETACH detaches the mount even while the server still holds files open inside it.
    ~SmallDisk() {
        if (m_mounted) {
            ::umount2(m_folder.c_str(), MNT_DETACH);
        }
    }
    bool mounted() const { return m_mounted; }

private:
    fs::path m_folder;
    bool m_mounted = false;
};

// OpenSSH's SFTP answers a write to a full disk with a bare "Failure"; the publish names the full disk, keeps the
// live page and leaves no temporary file.
TEST_F(SftpPublish, fullDisk_isNamed_andTheLivePageStays) {
    SmallDisk disk(server().site() / "small");
    // errno still holds the error from the failed mount in the constructor.
    if (!disk.mounted()) {
        GTEST_SKIP() << "mounting a small filesystem is not allowed here: " << std::strerror(errno);
    }
    Publish(request("small/"), "the old page");
    std::string message;
    // 3,000,000 bytes cannot fit on a 1 MiB filesystem, so a write fails partway through the
    // upload.
    EXPECT_EQ(FailureOf(request("small/"), SamplePage(3'000'000, 'f'), &message), PublishFailure::DiskFull);
    EXPECT_NE(message.find("disk is full"), std::string::npos) << message;
    EXPECT_EQ(test::ReadText(server().site() / "small" / "index.htm"), "the old page");
    EXPECT_EQ(FolderEntries(server().site() / "small"), Entries{"index.htm"});
}

TEST_F(SftpPublish, keyWithPassphrase_asksForIt_andAWrongOneIsRefused) {
    const fs::path key = dir.path() / "locked_key";
    fs::copy_file(server().clientKey(), key);
    // ssh-keygen -p changes the key's passphrase from the empty one (-P "") to "open sesame" (-N).
    ASSERT_EQ(
        test::RunProgram({"/usr/bin/ssh-keygen", "-q", "-p", "-N", "open sesame", "-P", "", "-f", key.string()}).status,
        0);
    PublishRequest publish = request();
    publish.identityFile = key;
    std::vector<SecretKind> asked;
    publish.askSecret = [&](SecretKind kind) -> std::optional<std::string> {
        asked.push_back(kind);
        return std::string("open sesame");
    };
    Publish(publish, "locked");
    // The passphrase is asked for exactly once, and for nothing else.
    EXPECT_EQ(asked, std::vector<SecretKind>{SecretKind::Passphrase});
    EXPECT_EQ(test::ReadText(server().site() / "index.htm"), "locked");

    publish.askSecret = [](SecretKind) -> std::optional<std::string> { return std::string("wrong"); };
    // A wrong passphrase is reported as a refused login.
    EXPECT_EQ(FailureOf(publish, "x"), PublishFailure::LoginRefused);
}

// A page set as Finish makes it, page first: the page, a picture in its files folder, the thank-you page.
std::vector<PublishFile> SampleSet(const std::string& page, const std::string& picture, const std::string& thanks) {
    // The page must come first and carry the request's default remote name, "index.htm".
    // PublishSet refuses a set whose page name differs (see
    // setWithoutItsPage_orWithANameLeavingTheFolder_isRefusedBeforeConnecting). Only the picture
    // sets the sixth field.
    std::vector<PublishFile> files(3);
    files[0] = {{}, page, "index.htm", "text/html", {}};
    files[1] = {{}, picture, "index-files/cover-3fa9c2.webp", "image/webp", {}, true};
    files[2] = {{}, thanks, "index-thanks.htm", "text/html", {}};
    return files;
}

// What the SFTP server logged since offset: its requests that write ("mkdir NAME", "open NAME", "rename NAME"),
// each name relative to the site, in the order the server took them.
std::vector<std::string> WritesLogged(const SshServer& server, size_t offset) {
    // Only the part of the log after offset is read, so a test can watch a single publish by
    // taking the log's size just before it.
    const std::string log = server.log().substr(offset);
    const std::string site = server.site().string() + "/";
    std::vector<std::string> writes;
    // Returns the first quoted name at or after from, with the site prefix removed when it has
    // one. For example, "/site/index.htm" becomes "index.htm".
    const auto quoted = [&](size_t from) {
        const size_t open = log.find('"', from);
        const size_t close = log.find('"', open + 1);
        std::string name = log.substr(open + 1, close - open - 1);
        return name.starts_with(site) ? name.substr(site.size()) : name;
    };
    // at walks from newline to newline, and each line is the text after one newline up to the next
    // one.
    for (size_t at = 0; (at = log.find('\n', at)) != std::string::npos; ++at) {
        const size_t next = log.find('\n', at + 1);
        const std::string line = log.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        const size_t from = at + 1;
        if (line.find("mkdir name \"") != std::string::npos) {
            writes.push_back("mkdir " + quoted(from));
        } else if (line.find("open \"") != std::string::npos && line.find("WRITE") != std::string::npos) {
            writes.push_back("open " + quoted(from));
        } else if (line.find("rename old \"") != std::string::npos) {
            // "posix-rename old "A" new "B"": the name it went to.
            writes.push_back("rename " + quoted(log.find("new \"", from)));
        }
    }
    return writes;
}

// The opens of temporary files show as the file they are for.
std::vector<std::string> Named(std::vector<std::string> writes, const std::vector<std::string>& names) {
    // An open whose name starts with the file's folder, a dot, its base name and a dot, and ends
    // in ".optiloom-tmp", is rewritten as "open " followed by the file's name. This removes the
    // temporary's changing middle part, so the expected sequences can be compared exactly.
    for (std::string& write : writes) {
        for (const std::string& name : names) {
            const std::string temporaryPrefix = "open " + RemoteFolderOf(name) + "." + RemoteBaseName(name) + ".";
            if (write.starts_with(temporaryPrefix) && write.ends_with(".optiloom-tmp")) {
                write = "open " + name;
            }
        }
    }
    return writes;
}

TEST_F(SftpPublish, set_goesUpPageLast_itsFolderMade_andAnUnchangedPictureIsNotSentAgain) {
    const std::string picture = SamplePage(300'000, 'p');
    const std::vector<std::string> names = {"index.htm", "index-files/cover-3fa9c2.webp", "index-thanks.htm"};
    // Log size before the first run, so only this run's writes are examined.
    size_t offset = server().log().size();
    PublishRequest publish = request();
    std::uint64_t lastSent = 0;
    std::uint64_t lastTotal = 0;
    publish.progress = [&](std::uint64_t sent, std::uint64_t total) {
        EXPECT_GT(sent, lastSent);
        lastSent = sent;
        lastTotal = total;
    };
    PublishResult result = PublishSet(publish, SampleSet("page one", picture, "thanks one"));
    EXPECT_EQ(result.filesSent, 3u);
    // 18 bytes is "page one" (8) plus "thanks one" (10), added to the picture's size.
    EXPECT_EQ(result.bytes, picture.size() + 18);
    EXPECT_EQ(lastSent, result.bytes);
    EXPECT_EQ(lastTotal, result.bytes);
    // The server's own log: the folder made, then each file whole before it is renamed in, the page last.
    EXPECT_EQ(Named(WritesLogged(server(), offset), names),
              (std::vector<std::string>{"mkdir index-files", "open index-files/cover-3fa9c2.webp",
                                        "rename index-files/cover-3fa9c2.webp", "open index-thanks.htm",
                                        "rename index-thanks.htm", "open index.htm", "rename index.htm"}));
    EXPECT_EQ(FolderEntries(server().site()), (Entries{"index-files", "index-thanks.htm", "index.htm"}));
    EXPECT_EQ(test::ReadText(server().site() / "index-files" / "cover-3fa9c2.webp"), picture);

    offset = server().log().size();
    result = PublishSet(request(), SampleSet("page two", picture, "thanks two"));
    // The second run sends the same picture under the same name, so it is not uploaded again. The
    // folder already exists, so no mkdir appears.
    EXPECT_EQ(result.filesSent, 2u);
    EXPECT_EQ(result.filesUnchanged, 1u);
    EXPECT_EQ(Named(WritesLogged(server(), offset), names),
              (std::vector<std::string>{"open index-thanks.htm", "rename index-thanks.htm", "open index.htm",
                                        "rename index.htm"}));
    EXPECT_EQ(test::ReadText(server().site() / "index.htm"), "page two");
    EXPECT_EQ(test::ReadText(server().site() / "index-thanks.htm"), "thanks two");
    EXPECT_EQ(FolderEntries(server().site() / "index-files"), Entries{"cover-3fa9c2.webp"});
}

TEST_F(SftpPublish, setCancelledOnItsPicture_leavesTheLivePageAndEveryFileItNames) {
    PublishSet(request(), SampleSet("page one", "picture one", "thanks one"));
    std::vector<PublishFile> next = SampleSet("page two", SamplePage(3'000'000, 'q'), "thanks two");
    // The new picture gets a name of its own, so the old picture is not replaced.
    next[1].remoteName = "index-files/cover-7b7b7b.webp";
    bool cancel = false;
    PublishRequest publish = request();
    // The picture goes up first, so the first progress report, and with it the cancellation, falls
    // in its upload.
    publish.progress = [&](std::uint64_t, std::uint64_t) { cancel = true; };
    publish.cancelRequested = [&] { return cancel; };
    try {
        PublishSet(publish, next);
        ADD_FAILURE() << "published";
    } catch (const PublishError& error) {
        EXPECT_EQ(error.failure(), PublishFailure::Cancelled);
    }
    EXPECT_EQ(test::ReadText(server().site() / "index.htm"), "page one");
    EXPECT_EQ(test::ReadText(server().site() / "index-thanks.htm"), "thanks one");
    // Neither the new picture nor its temporary is left behind, and the old picture that the live
    // page names is kept.
    EXPECT_EQ(FolderEntries(server().site() / "index-files"), Entries{"cover-3fa9c2.webp"});
}

TEST_F(SftpPublish, setWithoutItsPage_orWithANameLeavingTheFolder_isRefusedBeforeConnecting) {
    std::vector<PublishFile> files = SampleSet("page", "picture", "thanks");
    PublishRequest publish = request();
    // The request's page name no longer matches the set's page, "index.htm".
    publish.remoteName = "other.htm";
    EXPECT_THROW(PublishSet(publish, files), PublishError);
    // A name that climbs out of the site folder is refused as well.
    files[1].remoteName = "../outside.webp";
    EXPECT_THROW(PublishSet(request(), files), PublishError);
    EXPECT_TRUE(FolderEntries(server().site()).empty());
}

TEST_F(SftpPublish, oldPageLeftAsideByARunCutBetweenItsRenames_isPutBackByTheNextPublish) {
    // A run on a server without posix-rename renamed the page aside and was cut before the new one went in.
    const std::string aside = AsideRemoteName("index.htm", "0123456789ab");
    test::WriteText(server().site() / aside, "the old page");
    // Recording the aside name in this test's lock folder is what lets the next publish find it.
    PublishLock(ParseDestination(server().address()), "index.htm", dir.path() / "locks").record(aside);
    // The next publish is cancelled as it starts to send: the old page is back, nothing else is there.
    bool cancel = false;
    PublishRequest publish = request();
    publish.progress = [&](std::uint64_t, std::uint64_t) { cancel = true; };
    publish.cancelRequested = [&] { return cancel; };
    // There is no live page, only the aside copy. Even though this publish is cancelled, the old
    // page is put back as index.htm.
    EXPECT_EQ(FailureOf(publish, SamplePage(3'000'000, 'r')), PublishFailure::Cancelled);
    EXPECT_EQ(test::ReadText(server().site() / "index.htm"), "the old page");
    EXPECT_EQ(FolderEntries(server().site()), Entries{"index.htm"});

    // Left aside beside a page that is there: it is removed.
    test::WriteText(server().site() / aside, "older still");
    // This time a live page exists beside the aside copy, and the aside copy is removed rather
    // than restored.
    PublishLock(ParseDestination(server().address()), "index.htm", dir.path() / "locks").record(aside);
    Publish(request(), "new page");
    EXPECT_EQ(test::ReadText(server().site() / "index.htm"), "new page");
    EXPECT_EQ(FolderEntries(server().site()), Entries{"index.htm"});
}

// OpenSSH's SFTP server refusing posix-rename: the old files are renamed aside and removed, the page last.
TEST_F(SftpPublish, withoutPosixRename_setReplacesEachFileThroughRenamesAside_andLeavesNoOldCopy) {
    // sftp-server's -P refuses the requests it lists, here posix-rename.
    SshServer server({}, "-P posix-rename");
    test::WriteText(dir.path() / "known_hosts", server.knownHostsLine());
    // request() still builds on the shared server. Its address, client key and own known-hosts
    // file are then replaced with this server's, while the user's file and the lock folder stay in
    // dir.
    PublishRequest publish = request();
    publish.destination = ParseDestination(server.address());
    publish.identityFile = server.clientKey();
    publish.ownKnownHosts = dir.path() / "known_hosts";
    // The first set finds no files to replace, and it is reported as done in one step.
    EXPECT_TRUE(PublishSet(publish, SampleSet("page one", "picture", "thanks one")).replacedInOneStep);
    const size_t offset = server.log().size();
    // Without posix-rename, replacing the existing files takes more than one step.
    EXPECT_FALSE(PublishSet(publish, SampleSet("page two", "picture", "thanks two")).replacedInOneStep);
    EXPECT_EQ(test::ReadText(server.site() / "index.htm"), "page two");
    EXPECT_EQ(test::ReadText(server.site() / "index-thanks.htm"), "thanks two");
    EXPECT_EQ(FolderEntries(server.site()), (Entries{"index-files", "index-thanks.htm", "index.htm"}));
    const std::vector<std::string> writes = WritesLogged(server, offset);
    ASSERT_FALSE(writes.empty());
    // The last write is the page going into place.
    EXPECT_EQ(writes.back(), "rename index.htm");
    // At least one rename moved the old page aside, under a name ending in ".optiloom-old".
    EXPECT_TRUE(std::any_of(writes.begin(), writes.end(), [](const std::string& write) {
        return write.starts_with("rename .index.htm.") && write.ends_with(".optiloom-old");
    })) << testing::PrintToString(writes);
}

} // namespace
} // namespace optiloom

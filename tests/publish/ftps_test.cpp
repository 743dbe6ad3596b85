// Publishing over FTP with explicit TLS to a real pyftpdlib server on 127.0.0.1 with a self-signed certificate.
#include "test_servers.h"
#include "transfer/publish_lock.h"
#include "transfer/publisher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sstream>
#include <unistd.h>

namespace optiloom {
namespace {

namespace fs = std::filesystem;
using test::FtpsServer;
using test::TempDir;

// Every test shares one server for the whole suite, started once before the first test and deleted
// after the last. SetUp empties its site folder so each test starts from nothing. Tests that need
// other server behaviour start a server of their own, which stops when it leaves scope.
class FtpsPublish : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_server = new FtpsServer(); }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    // Clearing before each test rather than after it means a test that fails midway still leaves
    // the next one a clean folder.
    void SetUp() override { test::ClearFolder(server().site()); }

    static FtpsServer& server() { return *s_server; }

    // Builds a request that would succeed against the shared server: its address with the folder
    // appended, the test password, and the server's certificate pinned. Tests clear or replace
    // single fields to provoke one failure at a time.
    static PublishRequest request(const std::string& folder = "", const std::string& name = "index.htm") {
        PublishRequest request;
        request.destination = ParseDestination(server().address(folder));
        request.remoteName = name;
        request.password = FtpsServer::kPassword;
        request.pinnedCertificate = server().fingerprint();
        request.timeoutSeconds = 20;
        return request;
    }

    static std::vector<std::string> siteEntries(const fs::path& folder = {}) {
        return test::FolderEntries(server().site() / folder);
    }

    // Returns the PublishError that a publish throws. If the publish returns normally, the test is
    // marked failed and a Server-kind error is returned, so the caller's later checks still run
    // without crashing.
    static PublishError failureOf(const PublishRequest& request, std::string_view page) {
        try {
            Publish(request, page);
        } catch (const PublishError& error) {
            return error;
        }
        ADD_FAILURE() << "published";
        return PublishError(PublishFailure::Server, "published");
    }

    static FtpsServer* s_server;
};

FtpsServer* FtpsPublish::s_server = nullptr;

TEST_F(FtpsPublish, selfSignedCertificate_refusedUntilPinned) {
    PublishRequest unpinned = request();
    // With no pin and no CA file, the self-signed certificate cannot be trusted. The error must
    // carry the server's fingerprint for the user to pin, and must say nothing was uploaded.
    unpinned.pinnedCertificate.clear();
    const PublishError refused = failureOf(unpinned, "page");
    EXPECT_EQ(refused.failure(), PublishFailure::UntrustedCertificate);
    EXPECT_TRUE(SameCertificateFingerprint(refused.fingerprint(), server().fingerprint())) << refused.fingerprint();
    EXPECT_NE(std::string(refused.what()).find("Nothing was sent"), std::string::npos) << refused.what();
    EXPECT_TRUE(siteEntries().empty());

    PublishRequest otherPin = request();
    // A pin shaped like a fingerprint but not the server's; a mismatch is refused with its own
    // wording, distinct from the unpinned case.
    otherPin.pinnedCertificate = "SHA256:" + std::string(95, '0').replace(2, 1, ":");
    const PublishError mismatch = failureOf(otherPin, "page");
    EXPECT_EQ(mismatch.failure(), PublishFailure::UntrustedCertificate);
    EXPECT_NE(std::string(mismatch.what()).find("IS NOT THE ONE YOU TRUSTED"), std::string::npos) << mismatch.what();
    EXPECT_TRUE(siteEntries().empty());

    // Carriage returns and bytes above 0x7F must arrive unchanged, and the reported byte count
    // must equal the input size, so the transfer converts neither line endings nor characters.
    const std::string page = "<html>\r\n\xE9t\xE9\r\n</html>\r\n";
    EXPECT_EQ(Publish(request(), page).bytes, page.size());
    EXPECT_EQ(test::ReadText(server().site() / "index.htm"), page);
    EXPECT_EQ(siteEntries(), std::vector<std::string>{"index.htm"});
}

TEST_F(FtpsPublish, certificateOfATrustedAuthority_isVerified) {
    PublishRequest verified = request();
    verified.pinnedCertificate.clear();
    // Instead of a pin, the server's own certificate is given as the authority file; being
    // self-signed, it verifies itself.
    verified.caCertFile = server().certificate();
    Publish(verified, "verified");
    EXPECT_EQ(test::ReadText(server().site() / "index.htm"), "verified");
}

TEST_F(FtpsPublish, republish_renamesOverTheLivePage) {
    fs::create_directories(server().site() / "offer");
    Publish(request("offer/"), std::string(300'000, 'a'));
    bool checked = false;
    PublishRequest again = request("offer/");
    // The first progress report comes while the new page is uploading, and the live page must
    // still hold the old 300000 bytes then. So the upload goes under another name and replaces the
    // page only at the end, and the final listing shows no temporary file left.
    again.progress = [&](std::uint64_t, std::uint64_t) {
        if (!checked) {
            checked = true;
            EXPECT_EQ(test::ReadText(server().site() / "offer" / "index.htm"), std::string(300'000, 'a'));
        }
    };
    Publish(again, std::string(200'000, 'b'));
    EXPECT_TRUE(checked);
    EXPECT_EQ(test::ReadText(server().site() / "offer" / "index.htm"), std::string(200'000, 'b'));
    EXPECT_EQ(siteEntries("offer"), std::vector<std::string>{"index.htm"});
}

// The replaced page's permission bits go to the new one, whether the server says them in MLST's facts or only
// in its long listing; a new page gets the server's default.
TEST_F(FtpsPublish, republish_keepsTheLivePagesMode) {
    // Masking with perms::all keeps only the nine rwx bits, leaving set-id and sticky bits out of
    // the comparison.
    const auto modeOf = [](const fs::path& page) { return fs::status(page).permissions() & fs::perms::all; };
    Publish(request(), "new");
    // Kept so the second server's new page can be checked against the same default.
    const fs::perms serverDefault = modeOf(server().site() / "index.htm");
    // Changed locally, beneath the server, so the next publish must read 0640 back from the server
    // and set it on the replacement.
    fs::permissions(server().site() / "index.htm", fs::perms(0640));
    Publish(request(), "from the listing");
    EXPECT_EQ(test::ReadText(server().site() / "index.htm"), "from the listing");
    EXPECT_EQ(modeOf(server().site() / "index.htm"), fs::perms(0640));

    // A second server of this test's own, with its own certificate, so both the address and the
    // pin are swapped in the request.
    FtpsServer reporting(true);
    PublishRequest toReporting = request();
    toReporting.destination = ParseDestination(reporting.address());
    toReporting.pinnedCertificate = reporting.fingerprint();
    Publish(toReporting, "new");
    EXPECT_EQ(modeOf(reporting.site() / "index.htm"), serverDefault);
    fs::permissions(reporting.site() / "index.htm", fs::perms(0604));
    Publish(toReporting, "from the facts");
    EXPECT_EQ(test::ReadText(reporting.site() / "index.htm"), "from the facts");
    EXPECT_EQ(modeOf(reporting.site() / "index.htm"), fs::perms(0604));
}

TEST_F(FtpsPublish, failures_saidInPlainWords) {
    PublishRequest wrongPassword = request();
    wrongPassword.password = "wrong";
    EXPECT_EQ(failureOf(wrongPassword, "page").failure(), PublishFailure::LoginRefused);

    // The folder is appended to the shared server's address but never created, and SetUp emptied
    // the site.
    const PublishError missing = failureOf(request("nope/"), "page");
    EXPECT_EQ(missing.failure(), PublishFailure::FolderMissing);
    EXPECT_NE(std::string(missing.what()).find("\"nope/\" does not exist"), std::string::npos) << missing.what();
    // The server's own words come along.
    EXPECT_NE(std::string(missing.what()).find("The server said"), std::string::npos) << missing.what();

    PublishRequest noPassword = request();
    noPassword.password.clear();
    EXPECT_EQ(failureOf(noPassword, "page").failure(), PublishFailure::NoPassword);
    // None of the three failures may leave any file in the site.
    EXPECT_TRUE(siteEntries().empty());
}

TEST_F(FtpsPublish, cancelMidUpload_leavesTheOldPageAndNoTemporaryFile) {
    Publish(request(), "the old page");
    bool cancel = false;
    PublishRequest publish = request();
    // Cancel is asked for at the first progress report and polled through cancelRequested. 4000000
    // bytes keeps the upload running at that point, so the cancel lands mid-transfer.
    publish.progress = [&](std::uint64_t, std::uint64_t) { cancel = true; };
    publish.cancelRequested = [&] { return cancel; };
    EXPECT_EQ(failureOf(publish, std::string(4'000'000, 'x')).failure(), PublishFailure::Cancelled);
    // The old page stays live, and the temporary upload is gone from the listing.
    EXPECT_EQ(test::ReadText(server().site() / "index.htm"), "the old page");
    EXPECT_EQ(siteEntries(), std::vector<std::string>{"index.htm"});
}

// What the process writes to its standard output while it lives (the helper's records go there, nothing else may).
class CapturedStdout {
public:
    // Flushing first sends whatever stdio has buffered to the real output before descriptor 1 is
    // redirected. dup keeps the original so restore can put it back, and the opened descriptor is
    // closed because descriptor 1 now refers to the same file.
    explicit CapturedStdout(const fs::path& file) : m_file(file) {
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
    ~CapturedStdout() { restore(); }
    // Restores first, so stdio's buffer is flushed into the file before it is read; later
    // restores, including the destructor's, do nothing.
    std::string text() {
        restore();
        return test::ReadText(m_file);
    }

private:
    void restore() {
        if (m_saved >= 0) {
            std::fflush(stdout);
            ::dup2(m_saved, STDOUT_FILENO);
            ::close(m_saved);
            m_saved = -1;
        }
    }
    fs::path m_file;
    // -1 means stdout is not redirected, which makes restore act at most once.
    int m_saved = -1;
};

// Found against a server that lists no dot files (as vsftpd) and reports modes in MLST: a killed run's leftover
// and the live page's mode are looked for in the page's folder, not in the login folder, and every later publish
// works.
TEST_F(FtpsPublish, pageInAFolder_leftoverAndModeFoundThere_whateverTheListingHides) {
    FtpsServer hiding(true, true);
    TempDir locks;
    const fs::path folder = hiding.site() / "www" / "offer";
    fs::create_directories(folder);
    // Named like this program's temporary files, with a leading dot that this server's listing
    // does not show, so the lock record made below is what points the publish at it.
    const std::string leftover = ".index.htm.aaaaaaaaaaaa.optiloom-tmp";
    test::WriteText(folder / "index.htm", "live");
    fs::permissions(folder / "index.htm", fs::perms(0640));
    test::WriteText(folder / leftover, "half a page");
    // Same names in the login folder, which are none of the publish's business.
    test::WriteText(hiding.site() / "index.htm", "another page");
    fs::permissions(hiding.site() / "index.htm", fs::perms(0600));
    test::WriteText(hiding.site() / leftover, "another file");

    // request() targets the shared server, so the destination and pin are replaced with this
    // server's. The page name carries the subfolder offer/ under the www/ destination.
    PublishRequest publish = request("www/", "offer/index.htm");
    publish.destination = ParseDestination(hiding.address("www/"));
    publish.pinnedCertificate = hiding.fingerprint();
    publish.lockFolder = locks.path();
    // Records the leftover as a killed run would have: by path relative to the destination, under
    // the same destination, page name and lock folder the publish uses.
    PublishLock(publish.destination, "offer/index.htm", locks.path()).record("offer/" + leftover);
    std::vector<std::string> removed;
    publish.removedLeftover = [&](const std::string& name) { removed.push_back(name); };
    // Three publishes in a row: the leftover is removed during them, each one keeps mode 0640 from
    // the live page, and the folder never holds more than the page.
    for (const char* page : {"first", "second", "third"}) {
        Publish(publish, page);
        EXPECT_EQ(test::ReadText(folder / "index.htm"), page);
        EXPECT_EQ(fs::status(folder / "index.htm").permissions() & fs::perms::all, fs::perms(0640)) << page;
        EXPECT_EQ(test::FolderEntries(folder), std::vector<std::string>{"index.htm"});
    }
    // removedLeftover fired exactly once across all three runs, with the recorded path.
    EXPECT_EQ(removed, std::vector<std::string>{"offer/" + leftover});
    // The same-named files in the login folder keep their contents.
    EXPECT_EQ(test::ReadText(hiding.site() / "index.htm"), "another page");
    EXPECT_EQ(test::ReadText(hiding.site() / leftover), "another file");

    // A cancelled upload's temporary file is removed from the page's folder too.
    bool cancel = false;
    publish.progress = [&](std::uint64_t, std::uint64_t) { cancel = true; };
    publish.cancelRequested = [&] { return cancel; };
    EXPECT_EQ(failureOf(publish, std::string(4'000'000, 'x')).failure(), PublishFailure::Cancelled);
    EXPECT_EQ(test::ReadText(folder / "index.htm"), "third");
    EXPECT_EQ(test::FolderEntries(folder), std::vector<std::string>{"index.htm"});
    EXPECT_EQ(test::ReadText(hiding.site() / leftover), "another file");
}

TEST_F(FtpsPublish, oldLeftoversAsked_forTheirAge_printNothing) {
    TempDir scratch;
    const std::string old = ".index.htm.bbbbbbbbbbbb.optiloom-tmp";
    // A temporary-named file that no lock records, backdated two hours. The publish still removes
    // it, as the final listing shows, and must print nothing to standard output while doing so.
    test::WriteText(server().site() / old, "two hours old");
    const auto twoHoursAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);
    fs::last_write_time(server().site() / old, twoHoursAgo);
    std::string printed;
    {
        CapturedStdout out(scratch.path() / "stdout");
        Publish(request(), "page");
        printed = out.text();
    }
    EXPECT_EQ(printed, "");
    EXPECT_EQ(siteEntries(), std::vector<std::string>{"index.htm"});
}

TEST_F(FtpsPublish, serverThatNeverGreets_endsAtTheConnectDeadline_namingIt) {
    test::SilentListener silent;
    PublishRequest publish = request();
    // A listener that never sends the FTP greeting; only the port is swapped, and the host stays
    // loopback.
    publish.destination.port = static_cast<std::uint16_t>(silent.port());
    // The 1-second connect deadline is far shorter than the 60-second general timeout, so a
    // message naming 1 second shows the connect deadline was the one applied.
    publish.connectTimeoutSeconds = 1;
    publish.timeoutSeconds = 60;
    const PublishError error = failureOf(publish, "page");
    EXPECT_EQ(error.failure(), PublishFailure::ConnectionRefused);
    EXPECT_NE(std::string(error.what()).find("did not answer within 1 seconds"), std::string::npos) << error.what();
}

TEST_F(FtpsPublish, testConnection_onAFolderThatTakesNoFile_fails) {
    // The third constructor flag gives a folder this user cannot create files in, as the expected
    // message says.
    FtpsServer readOnly(false, false, true);
    test::WriteText(readOnly.site() / "a.htm", "a");
    PublishRequest test = request();
    test.destination = ParseDestination(readOnly.address());
    test.pinnedCertificate = readOnly.fingerprint();
    EXPECT_THAT([&] { TestConnection(test); },
                testing::ThrowsMessage<PublishError>(testing::HasSubstr("does not let this user create a file")));
    // The check must leave no probe file behind even when it fails; only the file written
    // beforehand remains.
    EXPECT_EQ(test::FolderEntries(readOnly.site()), std::vector<std::string>{"a.htm"});
}

TEST_F(FtpsPublish, testConnection_listsTheFolder) {
    test::WriteText(server().site() / "a.htm", "a");
    fs::create_directories(server().site() / "img");
    // Both a file and a subfolder are listed by name.
    EXPECT_EQ(TestConnection(request()), (std::vector<std::string>{"a.htm", "img"}));
}

// A page set as Finish makes it, page first: the page, a picture in its files folder, the thank-you page.
std::vector<PublishFile> SampleSet(const std::string& page, const std::string& picture, const std::string& thanks) {
    // Positional initialisers leave the first field empty and give content, remote name and type.
    // Only the picture gets a sixth field, set true, and its path under index-files/ is relative
    // to the page's folder.
    std::vector<PublishFile> files(3);
    files[0] = {{}, page, "index.htm", "text/html", {}};
    files[1] = {{}, picture, "index-files/cover-3fa9c2.webp", "image/webp", {}, true};
    files[2] = {{}, thanks, "index-thanks.htm", "text/html", {}};
    return files;
}

// The writes in the server's log since offset, in its order: "mkdir NAME", "stored NAME" (a temporary file shows
// as the file it is for), "rename NAME", names relative to the site.
std::vector<std::string> WritesLogged(const FtpsServer& server, size_t offset) {
    // The trailing slash means the cut after the site prefix leaves a relative name.
    const std::string site = server.site().string() + "/";
    std::vector<std::string> writes;
    std::istringstream lines(server.log().substr(offset));
    for (std::string line; std::getline(lines, line);) {
        for (const std::string_view command : {"MKD ", "STOR ", "RNTO "}) {
            // The command must follow "] " in the log line, and the site path is searched only
            // after it, so an earlier path in the line is not taken. If the command is absent, at
            // is npos and the second find returns npos too.
            const size_t at = line.find(std::string("] ").append(command));
            const size_t path = line.find(site, at);
            if (at == std::string::npos || path == std::string::npos) {
                continue;
            }
            // The name runs from just after the site prefix up to the next space.
            std::string name = line.substr(path + site.size(), line.find(' ', path) - path - site.size());
            if (command == "STOR ") {
                // ".cover-3fa9c2.webp.<token>.optiloom-tmp" in its folder: the file it is for.
                const std::string base = RemoteBaseName(name);
                // The dot before the token is searched for starting just before the
                // ".optiloom-tmp" suffix. For ".a.htm.x.optiloom-tmp", the start is 7, the dot
                // found is at 6, and substr(1, 5) gives "a.htm", which is then put back in its
                // folder.
                const size_t token = base.rfind('.', base.size() - std::string(".optiloom-tmp").size() - 1);
                name = RemoteFolderOf(name) + base.substr(1, token - 1);
            }
            // Rename targets are kept as logged, so a rename to an aside name shows that name.
            writes.push_back((command == "MKD " ? "mkdir " : command == "STOR " ? "stored " : "rename ") + name);
        }
    }
    return writes;
}

// The page index.htm at the top of a server of a test's own.
PublishRequest RequestTo(const FtpsServer& server, const TempDir& locks) {
    PublishRequest publish;
    publish.destination = ParseDestination(server.address());
    publish.remoteName = "index.htm";
    publish.password = FtpsServer::kPassword;
    publish.pinnedCertificate = server.fingerprint();
    publish.lockFolder = locks.path();
    return publish;
}

TEST_F(FtpsPublish, set_onAServerHidingDotFiles_goesUpPageLast_andAnUnchangedPictureIsNotSentAgain) {
    FtpsServer server(false, true);
    TempDir locks;
    PublishRequest publish = RequestTo(server, locks);
    std::uint64_t lastSent = 0;
    // Progress must never go backwards and must always report the whole set's total: 7, 9 and 10
    // bytes for the three contents, 26 in all, which the last report must reach.
    publish.progress = [&](std::uint64_t sent, std::uint64_t total) {
        EXPECT_GE(sent, lastSent);
        EXPECT_EQ(total, 7u + 9u + 10u);
        lastSent = sent;
    };
    // The log offset is taken before the publish so that only its own writes are compared.
    size_t offset = server.log().size();
    PublishResult result = PublishSet(publish, SampleSet("page on", "a picture", "thanks one"));
    EXPECT_EQ(result.filesSent, 3u);
    EXPECT_EQ(lastSent, 26u);
    // The folder and picture go first, then the thank-you page, and the page itself last. Each is
    // stored under a temporary name, then renamed into place.
    EXPECT_EQ(WritesLogged(server, offset),
              (std::vector<std::string>{"mkdir index-files", "stored index-files/cover-3fa9c2.webp",
                                        "rename index-files/cover-3fa9c2.webp", "stored index-thanks.htm",
                                        "rename index-thanks.htm", "stored index.htm", "rename index.htm"}));
    EXPECT_EQ(test::ReadText(server.site() / "index-files" / "cover-3fa9c2.webp"), "a picture");

    offset = server.log().size();
    // Cleared so the first run's total check does not apply to the second.
    publish.progress = nullptr;
    result = PublishSet(publish, SampleSet("page tw", "a picture", "thanks two"));
    // The picture's content is the same, so it is neither stored nor renamed again; only the two
    // changed pages go up.
    EXPECT_EQ(result.filesUnchanged, 1u);
    EXPECT_EQ(WritesLogged(server, offset),
              (std::vector<std::string>{"stored index-thanks.htm", "rename index-thanks.htm", "stored index.htm",
                                        "rename index.htm"}));
    EXPECT_EQ(test::ReadText(server.site() / "index.htm"), "page tw");
    EXPECT_EQ(test::FolderEntries(server.site()),
              (std::vector<std::string>{"index-files", "index-thanks.htm", "index.htm"}));
}

TEST_F(FtpsPublish, set_serverRefusingToRenameOverAFile_getsEachFileThroughARenameAside_andKeepsNoOldCopy) {
    FtpsServer server(false, false, false, true);
    TempDir locks;
    PublishRequest publish = RequestTo(server, locks);
    // The first publish finds no existing files, so a single rename per file suffices. The second
    // has existing files and must rename each old one aside first.
    EXPECT_TRUE(PublishSet(publish, SampleSet("page one", "picture", "thanks one")).replacedInOneStep);
    const size_t offset = server.log().size();
    EXPECT_FALSE(PublishSet(publish, SampleSet("page two", "picture", "thanks two")).replacedInOneStep);
    EXPECT_EQ(test::ReadText(server.site() / "index.htm"), "page two");
    EXPECT_EQ(test::ReadText(server.site() / "index-thanks.htm"), "thanks two");
    EXPECT_EQ(test::FolderEntries(server.site()),
              (std::vector<std::string>{"index-files", "index-thanks.htm", "index.htm"}));
    const std::vector<std::string> writes = WritesLogged(server, offset);
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back(), "rename index.htm");
    // The old page was moved to an aside name, ".index.htm." then a token then ".optiloom-old",
    // and is gone afterwards, as the listing shows.
    EXPECT_TRUE(std::any_of(writes.begin(), writes.end(), [](const std::string& write) {
        return write.starts_with("rename .index.htm.") && write.ends_with(".optiloom-old");
    })) << testing::PrintToString(writes);

    // A run cut between the two renames left the old page aside and none in its place: the next publish puts it
    // back before it sends anything, so a cancel then leaves the old page live.
    const std::string aside = AsideRemoteName("index.htm", "0123456789ab");
    fs::rename(server.site() / "index.htm", server.site() / aside);
    PublishLock(publish.destination, "index.htm", locks.path()).record(aside);
    bool cancel = false;
    publish.progress = [&](std::uint64_t, std::uint64_t) { cancel = true; };
    publish.cancelRequested = [&] { return cancel; };
    // Cancel comes at the first progress report, so the page must already be back before anything
    // is sent.
    EXPECT_THROW(PublishSet(publish, SampleSet("page three", std::string(3'000'000, 'x'), "thanks three")),
                 PublishError);
    EXPECT_EQ(test::ReadText(server.site() / "index.htm"), "page two");
    EXPECT_EQ(test::FolderEntries(server.site()),
              (std::vector<std::string>{"index-files", "index-thanks.htm", "index.htm"}));
}

TEST_F(FtpsPublish, set_cutBetweenTheTwoRenames_saysWhatIsLive_andTheNextPublishPutsThePageBack) {
    FtpsServer server(false, false, false, true, true);
    TempDir locks;
    PublishRequest publish = RequestTo(server, locks);
    PublishSet(publish, SampleSet("page one", "picture", "thanks one"));

    // The thank-you page goes aside first; neither the new one nor the old one can be renamed in after it.
    std::string message;
    try {
        PublishSet(publish, SampleSet("page two", "picture", "thanks two"));
        ADD_FAILURE() << "published";
    } catch (const PublishError& error) {
        message = error.what();
    }
    // The message names the page now offline and the aside name holding its old content, and tells
    // the user how to recover.
    EXPECT_NE(message.find("The page \"index-thanks.htm\" is offline"), std::string::npos) << message;
    EXPECT_NE(message.find(".optiloom-old\""), std::string::npos) << message;
    EXPECT_NE(message.find("Publish again to put a page back"), std::string::npos) << message;
    // The thank-you page goes up before the main page, so the main page was never touched and
    // stays live.
    EXPECT_EQ(test::ReadText(server.site() / "index.htm"), "page one");
    EXPECT_FALSE(fs::exists(server.site() / "index-thanks.htm"));

    // The next publish puts the old thank-you page back first, removes the cut run's upload, and goes on.
    PublishSet(publish, SampleSet("page three", "picture", "thanks three"));
    EXPECT_EQ(test::ReadText(server.site() / "index.htm"), "page three");
    EXPECT_EQ(test::ReadText(server.site() / "index-thanks.htm"), "thanks three");
    EXPECT_EQ(test::FolderEntries(server.site()),
              (std::vector<std::string>{"index-files", "index-thanks.htm", "index.htm"}));
}

} // namespace
} // namespace optiloom

// The desktop keyring through libsecret, on a real gnome-keyring in a private D-Bus session (run-with-keyring):
// passwords kept and read back, used by optiloom-cli, and never written to a file.
#include "../publish/git_servers.h"
#include "../publish/s3_server.h"
#include "../publish/test_servers.h"
#include "transfer/keyring.h"

#include <gtest/gtest.h>

namespace optiloom {
namespace {

namespace fs = std::filesystem;
using test::FtpsServer;
using test::RunResult;
using test::TempDir;

// True when part occurs anywhere in text, including when part is empty.
bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// Every regular file under folder whose bytes hold text.
std::vector<fs::path> FilesHolding(const fs::path& folder, const std::string& text) {
    // Collects matches in directory-walk order; an empty result is what the tests compare against.
    std::vector<fs::path> found;
    std::error_code error;
    // The error_code overloads report unreadable entries into error instead of throwing, and
    // skip_permission_denied passes over folders the test user cannot open, so one bad entry does
    // not end the search.
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file(error) && contains(test::ReadText(it->path()), text)) {
            found.push_back(it->path());
        }
    }
    return found;
}

// Yields an empty path when HOME is unset.
fs::path Home() {
    const char* home = std::getenv("HOME");
    return home != nullptr ? fs::path(home) : fs::path();
}

// One FTPS server is shared by every test in the suite, while each test gets a fresh TempDir in
// work.
class Keyring : public ::testing::Test {
protected:
    // Made once before the first test and deleted after the last, so tests must not rely on the
    // site folder being empty.
    static void SetUpTestSuite() { s_ftps = new FtpsServer(); }
    static void TearDownTestSuite() {
        delete s_ftps;
        s_ftps = nullptr;
    }

    // args is taken by value so the program path can be put first without touching the caller's
    // vector; input is given to the program as its standard input, and environment holds extra
    // variables for it.
    RunResult cli(std::vector<std::string> args, const std::string& input = {},
                  std::map<std::string, std::string> environment = {}) const {
        args.insert(args.begin(), OPTILOOM_CLI_PATH);
        return test::RunProgram(args, input, environment);
    }

    TempDir work;
    static FtpsServer* s_ftps;
};

// The static member's definition, null until SetUpTestSuite runs.
FtpsServer* Keyring::s_ftps = nullptr;

// The three destinations share host, port and path but differ in user or protocol, so a kept
// password is found only for the exact login it was stored with.
TEST_F(Keyring, password_isKeptAndReadBackPerLogin) {
    const PublishDestination site = ParseDestination("sftp://me@example.com:2222/www/");
    const PublishDestination otherUser = ParseDestination("sftp://you@example.com:2222/www/");
    const PublishDestination otherProtocol = ParseDestination("ftps://me@example.com:2222/www/");
    // Holds non-ASCII bytes, quotes, a semicolon and a shell substitution, so any quoting or
    // encoding step between the store and the read would show up as a mismatch.
    const std::string password = "s3cret \xC3\xA9 \"quoted\" ; $(echo no)";

    StoreKeyringPassword(site, password);
    EXPECT_EQ(ReadKeyringPassword(site), password);
    EXPECT_EQ(ReadKeyringPassword(otherUser), std::nullopt);
    EXPECT_EQ(ReadKeyringPassword(otherProtocol), std::nullopt);

    // Storing again for the same login replaces the password rather than adding a second entry.
    StoreKeyringPassword(site, "replaced");
    EXPECT_EQ(ReadKeyringPassword(site), "replaced");
    EXPECT_TRUE(ForgetKeyringPassword(site));
    // Forgetting reports false when nothing was kept, so the second call shows the first one
    // removed the entry.
    EXPECT_FALSE(ForgetKeyringPassword(site));
    EXPECT_EQ(ReadKeyringPassword(site), std::nullopt);
}

TEST_F(Keyring, cliPublish_takesTheKeptPassword_andNoFileHoldsIt) {
    const std::string url = s_ftps->address();
    // The password goes in on standard input ending in a newline, which the stored value must not
    // include, or the later FTPS login would fail.
    const RunResult stored = cli({"password", "store", url}, std::string(FtpsServer::kPassword) + "\n");
    ASSERT_EQ(stored.status, 0) << stored.err;

    const fs::path page = work.write("kept.htm", "published with the kept password");
    // No password is given here, so the upload only succeeds if the command line program reads the
    // one kept by the previous step.
    const RunResult published = cli({"publish", page.string(), "--to", url, "--pin-cert", s_ftps->fingerprint(),
                                     "--known-hosts", (work.path() / "hosts").string()});
    EXPECT_EQ(published.status, 0) << published.err;
    EXPECT_EQ(test::ReadText(s_ftps->site() / "kept.htm"), "published with the kept password");
    EXPECT_FALSE(contains(published.out + published.err, FtpsServer::kPassword));

    // The keyring keeps its secrets encrypted; neither it nor the program left the password in any file.
    EXPECT_EQ(FilesHolding(Home(), FtpsServer::kPassword), std::vector<fs::path>{});
    EXPECT_EQ(FilesHolding(work.path(), FtpsServer::kPassword), std::vector<fs::path>{});

    const RunResult forgotten = cli({"password", "forget", url});
    EXPECT_EQ(forgotten.status, 0) << forgotten.err;
    // The command line program and the library read the same keyring entries: what the program
    // forgot, ReadKeyringPassword no longer finds.
    EXPECT_EQ(ReadKeyringPassword(ParseDestination(url)), std::nullopt);
}

// An S3 key's secret and a git host's token are kept for the address's key id or user, and publishing finds them.
TEST_F(Keyring, secretAndToken_keptForObjectStorageAndGit_arePublishedWith) {
    test::S3Server storage;
    storage.createBucket("kept");
    test::GitRepositories repositories;
    const fs::path repository = repositories.makeEmpty("kept.git");
    const test::GitHttpsServer git(repositories.root());
    // Emptying the AWS variables leaves the keyring as the only source of the S3 secret; the cache
    // folder is moved into the test's own folder.
    const std::map<std::string, std::string> noAws = {{"AWS_ACCESS_KEY_ID", ""},
                                                      {"AWS_SECRET_ACCESS_KEY", ""},
                                                      {"AWS_PROFILE", ""},
                                                      {"XDG_CACHE_HOME", (work.path() / "cache").string()}};
    // %3A in the user part stands for a colon, which is why the expected message names the key id
    // as "test:tester".
    const std::string s3Url = "s3://test%3Atester@kept/";
    const std::string gitUrl = git.address("kept.git");
    const struct {
        std::string url;
        std::string secret;
        std::string says;
        std::vector<std::string> target;
    } rows[] = {
        {s3Url,
         test::S3Server::kSecret,
         "The secret access key of \"test:tester\" for the bucket kept is kept in the keyring",
         {"--endpoint", storage.endpoint(), "--path-style"}},
        {gitUrl,
         test::GitHttpsServer::kWriterToken,
         "The token of writer on 127.0.0.1:" + std::to_string(git.port()) + " is kept in the keyring",
         {"--pin-cert", git.fingerprint()}},
    };
    const fs::path page = work.write("index.htm", "published with what the keyring kept");
    for (const auto& row : rows) {
        const RunResult stored = cli({"password", "store", row.url, "--password-stdin"}, row.secret + "\n");
        ASSERT_EQ(stored.status, 0) << stored.err;
        EXPECT_EQ(stored.out, row.says + "\n");
        std::vector<std::string> args{"publish", page.string(), "--to", row.url};
        args.insert(args.end(), row.target.begin(), row.target.end());
        const RunResult published = cli(args, {}, noAws);
        EXPECT_EQ(published.status, 0) << published.err;
        EXPECT_FALSE(contains(published.out + published.err, row.secret));
        // Each row removes its own entry, and the true result confirms the store above created it.
        EXPECT_TRUE(ForgetKeyringPassword(ParseDestination(row.url)));
    }
    EXPECT_EQ(storage.object("kept", "index.htm").body, "published with what the keyring kept");
    EXPECT_EQ(test::GitOut({"--git-dir", repository.string(), "show", "gh-pages:index.htm"}),
              "published with what the keyring kept");
}

TEST_F(Keyring, savePassword_keepsTheOneThatWorked) {
    const std::string url = s_ftps->address();
    const fs::path page = work.write("saved.htm", "x");
    // With --save-password, a password given on standard input for a publish that succeeded is
    // left in the keyring afterwards.
    const RunResult published = cli({"publish", page.string(), "--to", url, "--pin-cert", s_ftps->fingerprint(),
                                     "--password-stdin", "--save-password"},
                                    std::string(FtpsServer::kPassword) + "\n");
    EXPECT_EQ(published.status, 0) << published.err;
    EXPECT_EQ(ReadKeyringPassword(ParseDestination(url)), FtpsServer::kPassword);
    // Cleanup only; its result is not checked.
    ForgetKeyringPassword(ParseDestination(url));
}

TEST_F(Keyring, noKeyring_saysSoAndAsksForThePassword) {
    const fs::path page = work.write("p.htm", "x");
    const RunResult result =
        cli({"publish", page.string(), "--to", s_ftps->address(), "--pin-cert", s_ftps->fingerprint()}, {},
            {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (work.path() / "no-bus").string()}});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(contains(result.err, "keyring cannot be used")) << result.err;
    EXPECT_TRUE(contains(result.err, "--password-stdin")) << result.err;
    EXPECT_FALSE(fs::exists(s_ftps->site() / "p.htm"));
}

} // namespace
} // namespace optiloom

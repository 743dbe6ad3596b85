// optiloom-cli publish and generate --publish to object storage and to git repositories, end to end: the options
// reach the transfers, and what each failure says reaches the user. Against the real servers of the transfers'
// own tests (OpenStack Swift with s3api; git http-backend behind lighttpd), started on 127.0.0.1.
#include "git_servers.h"
#include "s3_server.h"

#include <gtest/gtest.h>

namespace optiloom {
namespace {

namespace fs = std::filesystem;
using test::GitHttpsServer;
using test::GitOut;
using test::GitRepositories;
using test::RunResult;
using test::S3Server;
using test::TempDir;

constexpr const char* kNoAcls = "locked";

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

class CliTargets : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_s3 = new S3Server(S3Server::Options{0, {kNoAcls}});
        for (const char* bucket : {"site", "generated", kNoAcls}) {
            s_s3->createBucket(bucket);
        }
        s_repositories = new GitRepositories();
        s_git = new GitHttpsServer(s_repositories->root());
    }
    static void TearDownTestSuite() {
        delete s_git;
        delete s_repositories;
        delete s_s3;
        s_git = nullptr;
        s_repositories = nullptr;
        s_s3 = nullptr;
    }

    // The program in a home of its own, with no session bus (so no keyring) and no AWS variables to find.
    RunResult run(std::vector<std::string> args, const std::string& input = {},
                  std::map<std::string, std::string> more = {}) const {
        args.insert(args.begin(), OPTILOOM_CLI_PATH);
        std::map<std::string, std::string> environment{
            {"HOME", home.path().string()},
            {"XDG_CONFIG_HOME", ""},
            {"XDG_CACHE_HOME", ""},
            {"XDG_RUNTIME_DIR", home.path().string()},
            {"SSH_AUTH_SOCK", ""},
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home.path() / "no-bus").string()}};
        for (const char* name :
             {"AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY", "AWS_SESSION_TOKEN", "AWS_PROFILE", "AWS_REGION",
              "AWS_DEFAULT_REGION", "AWS_SHARED_CREDENTIALS_FILE", "AWS_CONFIG_FILE"}) {
            environment[name] = "";
        }
        for (auto& [name, value] : more) {
            environment[name] = value;
        }
        return test::RunProgram(args, input, environment);
    }

    fs::path page(const std::string& content) const {
        const fs::path file = work.path() / "offer.htm";
        test::WriteText(file, content);
        return file;
    }

    static std::vector<std::string> s3Args(const std::string& bucket, const std::string& prefix = "") {
        return {"--to", "s3://test%3Atester@" + bucket + "/" + prefix, "--endpoint", s_s3->endpoint(), "--path-style"};
    }

    static std::vector<std::string> gitArgs(const std::string& repository,
                                            const std::string& user = GitHttpsServer::kWriter) {
        return {"--to", s_git->address(repository, user), "--pin-cert", s_git->fingerprint()};
    }

    static std::vector<std::string> joined(std::vector<std::string> args, const std::vector<std::string>& more) {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    TempDir home;
    TempDir work;
    static S3Server* s_s3;
    static GitRepositories* s_repositories;
    static GitHttpsServer* s_git;
};

S3Server* CliTargets::s_s3 = nullptr;
GitRepositories* CliTargets::s_repositories = nullptr;
GitHttpsServer* CliTargets::s_git = nullptr;

TEST_F(CliTargets, s3_publishesThePageUnderThePrefix_andSaysItsPublicAddress) {
    const RunResult published = run(joined({"publish", page("<p>offer</p>").string(), "--name", "index.htm",
                                            "--password-stdin", "--public-address", "https://cdn.example.test/launch/"},
                                           s3Args("site", "launch/")),
                                    std::string(S3Server::kSecret) + "\n");
    ASSERT_EQ(published.status, 0) << published.err;
    EXPECT_TRUE(contains(published.out, "to s3://test%3Atester@site/launch/index.htm")) << published.out;
    EXPECT_TRUE(contains(published.out, "Its public address: https://cdn.example.test/launch/index.htm"))
        << published.out;
    const S3Server::Object stored = s_s3->object("site", "launch/index.htm");
    EXPECT_EQ(stored.body, "<p>offer</p>");
    EXPECT_EQ(stored.contentType, "text/html");

    // The key id and its secret from a profile of ~/.aws/credentials, as the S3 tools keep them.
    fs::create_directories(home.path() / ".aws");
    test::WriteText(home.path() / ".aws" / "credentials",
                    "[other]\naws_access_key_id = nobody\naws_secret_access_key = nothing\n"
                    "[swift]\naws_access_key_id = test:tester\naws_secret_access_key = testing\n");
    const RunResult tested = run({"publish", "--test", "--to", "s3://site/launch/", "--endpoint", s_s3->endpoint(),
                                  "--profile", "swift", "--region", "us-east-1"});
    ASSERT_EQ(tested.status, 0) << tested.err;
    EXPECT_TRUE(contains(tested.out, "Connected to the bucket site; the prefix \"launch/\" holds 1 entry, and a "
                                     "test file was stored there and removed"))
        << tested.out;
    EXPECT_EQ(s_s3->keys("site"), std::vector<std::string>{"launch/index.htm"});
}

TEST_F(CliTargets, s3_generatePublish_takesTheStorageOptions) {
    fs::create_directories(work.path() / "Templates");
    fs::copy(fs::path(OPTILOOM_TEMPLATES_DIR), work.path() / "Templates", fs::copy_options::recursive);
    const RunResult published =
        run({"generate", "--app-dir", work.path().string(), "--set", "Filename=report.htm", "--publish",
             "s3://test%3Atester@generated/", "--endpoint", s_s3->endpoint(), "--path-style", "--password-stdin"},
            std::string(S3Server::kSecret) + "\n");
    ASSERT_EQ(published.status, 0) << published.err;
    EXPECT_EQ(s_s3->keys("generated"), std::vector<std::string>{"report.htm"});
    EXPECT_TRUE(contains(s_s3->object("generated", "report.htm").body, "<html")) << "not a page";
}

TEST_F(CliTargets, s3_failuresSayWhatToChange) {
    const struct {
        std::vector<std::string> args;
        std::string secret;
        std::string word;
        std::vector<std::string_view> says;
    } rows[] = {
        {s3Args("site"), "wrong", "login-refused", {"the secret is wrong for this key id"}},
        {s3Args("no-such-bucket"), S3Server::kSecret, "folder-missing", {"There is no bucket \"no-such-bucket\""}},
        {joined(s3Args(kNoAcls), {"--public-read"}),
         S3Server::kSecret,
         "server",
         {"does not allow ACLs", "bucket policy", "arn:aws:s3:::locked/*"}},
        {{"--to", "s3://site/", "--endpoint", s_s3->endpoint()},
         "",
         "no-password",
         {"No access key is known for the storage"}},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args = joined({"publish", page("<p>new</p>").string()}, row.args);
        if (!row.secret.empty()) {
            args.push_back("--password-stdin");
        }
        const RunResult plain = run(args, row.secret + "\n");
        EXPECT_EQ(plain.status, 1) << plain.out;
        for (const std::string_view part : row.says) {
            EXPECT_TRUE(contains(plain.err, part)) << plain.err;
        }
        EXPECT_FALSE(contains(plain.err, "<?xml")) << "a raw server body: " << plain.err;
        args.push_back("--machine-readable");
        const RunResult records = run(args, row.secret + "\n");
        EXPECT_TRUE(contains(records.out, "failure " + row.word + "\n")) << records.out;
    }
    EXPECT_TRUE(s_s3->keys(kNoAcls).empty());
}

TEST_F(CliTargets, s3_clockOffByAnHour_saysToSetTheClock) {
    S3Server skewed(S3Server::Options{3600, {}});
    skewed.createBucket("site");
    const RunResult result = run(
        {"publish", "--test", "--to", "s3://test%3Atester@site/", "--endpoint", skewed.endpoint(), "--password-stdin"},
        std::string(S3Server::kSecret) + "\n");
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_TRUE(contains(result.err, "Set this computer's date, time and time zone right")) << result.err;
}

TEST_F(CliTargets, git_publishesIntoTheFolder_keepsTheCname_andTestsForPushing) {
    const std::string name = "site.git";
    const fs::path repository =
        s_repositories->makeWithBranch(name, "gh-pages", {{"CNAME", "offer.example.test\n"}, {"index.htm", "home"}});
    const RunResult tested = run(joined({"publish", "--test", "--password-stdin"}, gitArgs(name)),
                                 std::string(GitHttpsServer::kWriterToken));
    ASSERT_EQ(tested.status, 0) << tested.err;
    EXPECT_TRUE(contains(tested.out, "for pushing; it has 1 branch, and the branch gh-pages is there")) << tested.out;

    const RunResult published =
        run(joined({"publish", page("<p>launch</p>").string(), "--name", "index.htm", "--folder", "launch",
                    "--password-stdin", "--public-address", "https://offer.example.test/launch/"},
                   gitArgs(name)),
            std::string(GitHttpsServer::kWriterToken) + "\n");
    ASSERT_EQ(published.status, 0) << published.err;
    EXPECT_TRUE(contains(published.out, "to launch/index.htm on the branch gh-pages of git+https://")) << published.out;
    EXPECT_TRUE(contains(published.out, "Pushed the commit ")) << published.out;
    EXPECT_TRUE(contains(published.out, "Its public address: https://offer.example.test/launch/index.htm"))
        << published.out;
    EXPECT_EQ(GitOut({"--git-dir", repository.string(), "ls-tree", "-r", "--name-only", "gh-pages"}),
              "CNAME\nindex.htm\nlaunch/index.htm\n");
    EXPECT_EQ(GitOut({"--git-dir", repository.string(), "show", "gh-pages:launch/index.htm"}), "<p>launch</p>");

    // Another branch named on the command line is made.
    const RunResult other =
        run(joined({"publish", page("<p>main</p>").string(), "--branch", "main", "--password-stdin"}, gitArgs(name)),
            std::string(GitHttpsServer::kWriterToken) + "\n");
    ASSERT_EQ(other.status, 0) << other.err;
    EXPECT_EQ(GitOut({"--git-dir", repository.string(), "show", "main:offer.htm"}), "<p>main</p>");
}

TEST_F(CliTargets, git_failuresSayWhatToChange) {
    const std::string name = "guarded.git";
    const std::string protectedName = "protected.git";
    const fs::path repository = s_repositories->makeWithBranch(name, "gh-pages", {{"index.htm", "live"}});
    const fs::path guarded = s_repositories->makeWithBranch(protectedName, "gh-pages", {{"index.htm", "live"}});
    s_repositories->hook(guarded, "pre-receive",
                         "echo 'GH006: Protected branch update failed for refs/heads/gh-pages.' >&2\nexit 1\n");
    const struct {
        std::vector<std::string> args;
        std::string token;
        std::string word;
        std::string_view says;
    } rows[] = {
        {gitArgs(name), "wrong-token", "login-refused", "the token is wrong or has expired"},
        {gitArgs(name, GitHttpsServer::kReader), GitHttpsServer::kReaderToken, "login-refused",
         "but not push to it: give the token write access"},
        {gitArgs("missing.git"), GitHttpsServer::kWriterToken, "folder-missing", "does not exist"},
        {gitArgs(protectedName), GitHttpsServer::kWriterToken, "server", "may be protected"},
    };
    for (const auto& row : rows) {
        for (const bool test : {true, false}) {
            // A protected branch is known only when the push is refused.
            if (test && row.says == "may be protected") {
                continue;
            }
            std::vector<std::string> args{"publish"};
            args.push_back(test ? "--test" : page("<p>new</p>").string());
            args = joined(args, row.args);
            args.insert(args.end(), {"--password-stdin", "--machine-readable"});
            const RunResult result = run(args, row.token + "\n");
            EXPECT_EQ(result.status, 1) << result.out;
            EXPECT_TRUE(contains(result.out, "failure " + row.word + "\n")) << result.out;
            EXPECT_TRUE(contains(result.out, row.says)) << result.out;
        }
    }
    EXPECT_EQ(GitOut({"--git-dir", repository.string(), "show", "gh-pages:index.htm"}), "live");
    EXPECT_EQ(GitOut({"--git-dir", guarded.string(), "show", "gh-pages:index.htm"}), "live");
}

TEST_F(CliTargets, optionsOfAnotherTarget_areRefusedBeforeConnecting) {
    const struct {
        std::vector<std::string> args;
        std::string_view says;
    } rows[] = {
        {{"--to", "sftp://me@127.0.0.1/", "--endpoint", "https://s3.example.test"}, "are for s3:// addresses"},
        {{"--to", "s3://bucket/", "--branch", "main"}, "--branch and --folder are for git+https://"},
        {{"--to", "s3://bucket/", "--identity", "key"}, "--identity and --agent are for sftp:// and git+ssh://"},
        {{"--to", "s3://bucket/", "--endpoint", "http://192.0.2.1"}, "http:// would carry the page"},
        {{"--to", "s3://bucket/", "--region", "eu west"}, "--region takes a region name"},
        {{"--to", "git+https://me@127.0.0.1/me/site.git", "--branch", "a..b"}, "branch"},
        {{"--to", "git+https://me@127.0.0.1/me/site.git", "--folder", "../up"}, ".."},
        {{"--to", "git+file:///tmp/site.git", "--password-stdin"}, "needs no password"},
        {{"--to", "s3://bucket/", "--public-address", "cdn.example.test"}, "https://"},
    };
    for (const auto& row : rows) {
        const RunResult result = run(joined({"publish", "--test"}, row.args));
        EXPECT_EQ(result.status, 2) << row.says;
        EXPECT_TRUE(contains(result.err, row.says)) << result.err;
    }
    const RunResult generate = run({"generate", "--branch", "main"});
    EXPECT_EQ(generate.status, 2);
    EXPECT_TRUE(contains(generate.err, "need --publish URL")) << generate.err;
}

TEST_F(CliTargets, passwordStore_takesS3AndGitAddresses_namingWhatIsKept) {
    // No keyring answers here: the command says so, after reading the address the way publishing reads it.
    const RunResult s3 = run({"password", "store", "s3://AKIAEXAMPLE@site/", "--password-stdin"}, "secret\n");
    EXPECT_EQ(s3.status, 1) << s3.out;
    const RunResult git = run({"password", "store", s_git->address("site.git"), "--password-stdin"}, "token\n");
    EXPECT_EQ(git.status, 1) << git.out;
    const RunResult noKeyId = run({"password", "store", "s3://site/"}, "secret\n");
    EXPECT_EQ(noKeyId.status, 2);
    EXPECT_TRUE(contains(noKeyId.err, "s3://KEYID@BUCKET/")) << noKeyId.err;
    const RunResult local = run({"password", "store", "git+file:///tmp/site.git"}, "secret\n");
    EXPECT_EQ(local.status, 2);
    EXPECT_TRUE(contains(local.err, "needs no password")) << local.err;
}

} // namespace
} // namespace optiloom

// Publishing to git repositories served on 127.0.0.1 over HTTPS (git http-backend behind lighttpd with basic
// authentication) and over SSH (sshd with git-shell), and on this computer (git+file); what the branch holds
// afterwards is read with git itself.
#include "git_servers.h"
#include "transfer/publish_lock.h"
#include "transfer/publisher.h"

#include <gtest/gtest.h>

#include <csignal>

namespace optiloom {
namespace {

namespace fs = std::filesystem;
using test::Git;
using test::GitHttpsServer;
using test::GitOut;
using test::GitRepositories;
using test::SshServer;
using test::TempDir;

// Splits text at each '\n' into lines without their breaks; a trailing newline adds no empty last
// line, but blank lines inside the text are kept. Example: "a\n\n" gives "a" (end 1, start 2),
// then "" (end 2, start 3 = size), so {"a", ""}. With no newline, find returns npos, substr takes
// the rest and start jumps to the end. Empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// The branch's files, every folder deep, sorted.
std::vector<std::string> BranchFiles(const fs::path& repository, const std::string& branch) {
    // -r descends into subfolders, so nested files come back as paths such as "docs/img/hero.jpg";
    // --name-only drops modes and object ids, leaving one path per line for Lines.
    return Lines(GitOut({"--git-dir", repository.string(), "ls-tree", "-r", "--name-only", branch}));
}

// Prints the blob stored at "branch:name" byte for byte, so the tests compare exact contents,
// trailing newline and embedded NUL included.
std::string FileInBranch(const fs::path& repository, const std::string& branch, const std::string& name) {
    return GitOut({"--git-dir", repository.string(), "show", branch + ":" + name});
}

// The branch's commits, newest first: "subject" each.
std::vector<std::string> Subjects(const fs::path& repository, const std::string& branch) {
    // %s prints only each commit's subject line, one per commit, so the number of entries is the
    // number of commits on the branch.
    return Lines(GitOut({"--git-dir", repository.string(), "log", "--format=%s", branch}));
}

// Holds what a caught PublishError carried, so a test can check the kind, search the message and
// compare the fingerprint after the throw has been handled.
struct Failure {
    PublishFailure kind = PublishFailure::Server;
    std::string message;
    std::string fingerprint;
};

// Runs the action and returns what the PublishError it throws carried; any other exception is not
// caught and passes out to the test. When nothing is thrown, the test is marked failed without
// stopping, and a default Failure (kind Server, empty texts) comes back so the caller's own checks
// still run.
template <typename Action> Failure FailureOf(Action action) {
    try {
        action();
    } catch (const PublishError& error) {
        return {error.failure(), error.what(), error.fingerprint()};
    }
    ADD_FAILURE() << "succeeded; a failure was expected";
    return {};
}

// Fixture for every test below: the repositories and both servers exist once for the whole suite,
// while each test owns its own temporary folder, which holds the lock folder, the git cache, the
// known-hosts files and the local files handed to PublishSet.
class GitPublish : public ::testing::Test {
protected:
    // The HTTPS server is built on the repositories' root, so the repositories must exist first.
    static void SetUpTestSuite() {
        s_repositories = new GitRepositories();
        s_https = new GitHttpsServer(s_repositories->root());
        s_ssh = new SshServer(test::kGitShellCommand);
    }
    // Deleted in reverse order of creation, the servers before the repositories they serve.
    static void TearDownTestSuite() {
        delete s_ssh;
        delete s_https;
        delete s_repositories;
    }

    static GitRepositories& repositories() { return *s_repositories; }
    static GitHttpsServer& https() { return *s_https; }
    static SshServer& ssh() { return *s_ssh; }

    // A fresh repository name for each test: the servers outlive the tests.
    std::string fresh(const std::string& stem) const {
        // The test's own name makes the stem unique: "empty" in the first test becomes
        // "empty-firstPublishToAnEmptyRepository_makesTheBranchWithOneCommitNamingThePage.git".
        return stem + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".git";
    }

    // Builds the part of a request that every transport shares: the page goes up as "index.htm"
    // into the branch and folder given, and the lock and git cache folders sit in this test's
    // temporary folder, so no test sees another's locks or cache. An empty folder means the
    // branch's top level.
    PublishRequest common(const std::string& address, const std::string& branch, const std::string& folder = "") {
        PublishRequest request;
        request.destination = ParseDestination(address);
        SetBranchAndFolder(request.destination, branch, folder);
        request.remoteName = "index.htm";
        request.lockFolder = dir.path() / "locks";
        request.gitCacheFolder = dir.path() / "cache";
        request.timeoutSeconds = 20;
        return request;
    }

    // The HTTPS address carries the user, the token travels as the password, and the server's
    // certificate fingerprint is pinned, which lets the test server's certificate be accepted
    // without a CA file; the trust test clears the pin to get UntrustedCertificate. The defaults
    // are the login with write access.
    PublishRequest overHttps(const std::string& repository, const std::string& branch, const std::string& folder = "",
                             const std::string& user = GitHttpsServer::kWriter,
                             const std::string& token = GitHttpsServer::kWriterToken) {
        PublishRequest request = common(https().address(repository, user), branch, folder);
        request.password = token;
        request.pinnedCertificate = https().fingerprint();
        return request;
    }

    // The absolute repository path, which begins with "/", becomes the URL's path after the port.
    // Authentication uses the server's client key; the request's own known-hosts file is written
    // with the server's line so its host key is known, while the user known-hosts file is only
    // named in the temporary folder.
    PublishRequest overSsh(const fs::path& repository, const std::string& branch, const std::string& folder = "") {
        const std::string address =
            "git+ssh://" + ssh().user() + "@127.0.0.1:" + std::to_string(ssh().port()) + repository.string();
        PublishRequest request = common(address, branch, folder);
        request.auth = SshAuth::KeyFile;
        request.identityFile = ssh().clientKey();
        request.userKnownHosts = dir.path() / "user_known_hosts";
        request.ownKnownHosts = dir.path() / "known_hosts";
        test::WriteText(request.ownKnownHosts, ssh().knownHostsLine());
        return request;
    }

    // Writes content under "local" in the test's folder, creating any subfolders the name holds,
    // and returns the path for a PublishFile's source.
    fs::path file(const std::string& name, const std::string& content) const {
        const fs::path path = dir.path() / "local" / name;
        fs::create_directories(path.parent_path());
        test::WriteText(path, content);
        return path;
    }

    // A new TempDir for every test object, so paths built from it never collide between tests.
    TempDir dir;

private:
    // Owned by the fixture: created in SetUpTestSuite, deleted in TearDownTestSuite, null outside
    // a running suite.
    static GitRepositories* s_repositories;
    static GitHttpsServer* s_https;
    static SshServer* s_ssh;
};

GitRepositories* GitPublish::s_repositories = nullptr;
GitHttpsServer* GitPublish::s_https = nullptr;
SshServer* GitPublish::s_ssh = nullptr;

TEST_F(GitPublish, firstPublishToAnEmptyRepository_makesTheBranchWithOneCommitNamingThePage) {
    const std::string name = fresh("empty");
    const fs::path repository = repositories().makeEmpty(name);
    const PublishResult result = Publish(overHttps(name, "gh-pages"), "<p>offer</p>");

    // rev-parse ends its output with a newline; the first 40 characters are the full commit id
    // that the result must equal.
    EXPECT_EQ(result.commit, GitOut({"--git-dir", repository.string(), "rev-parse", "gh-pages"}).substr(0, 40));
    EXPECT_EQ(BranchFiles(repository, "gh-pages"), std::vector<std::string>{"index.htm"});
    EXPECT_EQ(FileInBranch(repository, "gh-pages", "index.htm"), "<p>offer</p>");
    EXPECT_EQ(Subjects(repository, "gh-pages"), std::vector<std::string>{"Publish index.htm"});
}

// The repository holds only "main"; the new gh-pages branch must start from nothing rather than
// from main, so README.md stays on main alone.
TEST_F(GitPublish, firstPublishToAMissingBranch_startsItWithoutTheOtherBranchesFiles) {
    const std::string name = fresh("site");
    const fs::path repository = repositories().makeWithBranch(name, "main", {{"README.md", "source"}});
    Publish(overSsh(repository, "gh-pages"), "<p>offer</p>");

    EXPECT_EQ(BranchFiles(repository, "gh-pages"), std::vector<std::string>{"index.htm"});
    EXPECT_EQ(BranchFiles(repository, "main"), std::vector<std::string>{"README.md"});
}

// The branch starts with four files in one commit with the subject "Someone else's site";
// publishing into "docs" must replace docs/index.htm, add the picture under docs and leave CNAME,
// other/page.htm and docs/old.htm as they were.
TEST_F(GitPublish, theSetGoesIntoTheFolder_everyOtherFileOfTheBranchUntouched) {
    const std::string name = fresh("pages");
    const fs::path repository = repositories().makeWithBranch(name, "gh-pages",
                                                              {{"CNAME", "offer.example.com\n"},
                                                               {"other/page.htm", "other"},
                                                               {"docs/old.htm", "old"},
                                                               {"docs/index.htm", "previous"}});
    PublishFile picture;
    // The length argument keeps the embedded NUL byte; built from the literal alone, the string
    // would stop after three bytes and the last check would not cover binary content.
    picture.source = file("hero.jpg", std::string("\xFF\xD8\xFF\0jpeg", 8));
    picture.remoteName = "img/hero.jpg";
    PublishFile page;
    page.source = file("index.htm", "<p>new</p>");
    page.remoteName = "index.htm";
    page.contentType = "text/html";
    // Handed over page first, as a page set holds it: the commit still names the page, the set's last file.
    const std::vector<PublishFile> set{page, picture};
    // The same set goes up over SSH with folder "docs" and then over HTTPS with "docs/", so both
    // spellings of the folder must land at the same paths; each request is a copy, so setting
    // remoteName changes only the copy in use.
    for (PublishRequest request : {overSsh(repository, "gh-pages", "docs"), overHttps(name, "gh-pages", "docs/")}) {
        request.remoteName = "index.htm";
        PublishSet(request, set);
        EXPECT_EQ(BranchFiles(repository, "gh-pages"),
                  (std::vector<std::string>{"CNAME", "docs/img/hero.jpg", "docs/index.htm", "docs/old.htm",
                                            "other/page.htm"}));
        EXPECT_EQ(FileInBranch(repository, "gh-pages", "CNAME"), "offer.example.com\n");
        EXPECT_EQ(FileInBranch(repository, "gh-pages", "other/page.htm"), "other");
        EXPECT_EQ(FileInBranch(repository, "gh-pages", "docs/old.htm"), "old");
        EXPECT_EQ(FileInBranch(repository, "gh-pages", "docs/index.htm"), "<p>new</p>");
        EXPECT_EQ(FileInBranch(repository, "gh-pages", "docs/img/hero.jpg"), std::string("\xFF\xD8\xFF\0jpeg", 8));
    }
    // The second publish of the same set changed nothing, so it made no commit.
    EXPECT_EQ(Subjects(repository, "gh-pages"), (std::vector<std::string>{"Publish index.htm", "Someone else's site"}));
}

// The branch is missing at first: the SSH publish makes its first commit and the HTTPS publish
// adds one more on top.
TEST_F(GitPublish, secondPublish_addsOneCommitOnTheFirst) {
    const std::string name = fresh("twice");
    const fs::path repository = repositories().makeEmpty(name);
    for (const PublishRequest& request : {overSsh(repository, "pages"), overHttps(name, "pages")}) {
        // The two servers listen on different ports, so the page text differs between the
        // publishes and the second one has a change to commit.
        const std::string page = "<p>" + std::to_string(request.destination.port) + "</p>";
        const PublishResult result = Publish(request, page);
        EXPECT_EQ(FileInBranch(repository, "pages", "index.htm"), page);
        EXPECT_EQ(result.commit.size(), 40U);
    }
    // %P prints each commit's parent ids, newest commit first; the oldest commit has none, which
    // gives an empty line that Lines keeps. Two lines mean the newest commit's parent is pages~1
    // and the first commit is a root.
    const std::vector<std::string> parents =
        Lines(GitOut({"--git-dir", repository.string(), "log", "--format=%P", "pages"}));
    ASSERT_EQ(parents.size(), 2U);
    EXPECT_EQ(parents[0], GitOut({"--git-dir", repository.string(), "rev-parse", "pages~1"}).substr(0, 40));
    EXPECT_EQ(parents[1], "");
}

TEST_F(GitPublish, aPushTurnedDownBecauseAnotherClonePushed_isMadeAgainOnTheirCommit) {
    const std::string name = fresh("race");
    const fs::path repository = repositories().makeWithBranch(name, "gh-pages", {{"CNAME", "a.example\n"}});
    // The first push finds that someone else's commit landed between its fetch and its push: the hook puts one
    // on the branch and lets the push go on, which then no longer follows the branch's tip.
    const fs::path landed = repository / "landed";
    const TempDir other;
    // A separate clone makes a commit on top of the repository's gh-pages, as another person
    // publishing would.
    GitOut({"clone", "-q", "-b", "gh-pages", repository.string(), other.path().string()});
    test::WriteText(other.path() / "theirs.htm", "theirs");
    GitOut({"add", "theirs.htm"}, other.path());
    GitOut({"commit", "-q", "-m", "Their page"}, other.path());
    const std::string theirs = GitOut({"rev-parse", "HEAD"}, other.path()).substr(0, 40);
    // Pushed to a side branch so that the commit's objects are in the repository before the hook
    // points gh-pages at it; update-ref needs the object to exist.
    GitOut({"push", "-q", repository.string(), "HEAD:refs/heads/theirs"}, other.path());
    repositories().hook(repository, "update",
                        "if [ ! -e '" + landed.string() + "' ]; then touch '" + landed.string() +
                            "'; git update-ref refs/heads/gh-pages " + theirs + "; fi\n");

    // Publishing over HTTPS meets the moved branch on its first push; the checks below show the
    // page committed on top of "Their page", with theirs.htm kept and three subjects in a straight
    // line.
    Publish(overHttps(name, "gh-pages"), "<p>mine</p>");

    EXPECT_EQ(BranchFiles(repository, "gh-pages"), (std::vector<std::string>{"CNAME", "index.htm", "theirs.htm"}));
    EXPECT_EQ(Subjects(repository, "gh-pages"),
              (std::vector<std::string>{"Publish index.htm", "Their page", "Someone else's site"}));
}

TEST_F(GitPublish, aProtectedBranch_isRefusedInTheServersWords_andStaysAsItWas) {
    const std::string name = fresh("protected");
    const fs::path repository = repositories().makeWithBranch(name, "gh-pages", {{"index.htm", "live"}});
    // A pre-receive hook that prints a refusal on stderr and exits with 1 turns down every push to
    // this repository, as a host protecting a branch does.
    repositories().hook(repository, "pre-receive",
                        "echo 'You are not allowed to push code to protected branches on this project.' >&2\n"
                        "exit 1\n");
    // Checked over both transports: the server's own sentence must reach the message together with
    // the publisher's hint that the branch may be protected, and the failure kind stays Server.
    for (const PublishRequest& request : {overHttps(name, "gh-pages"), overSsh(repository, "gh-pages")}) {
        const Failure failure = FailureOf([&] { Publish(request, "<p>new</p>"); });
        EXPECT_EQ(failure.kind, PublishFailure::Server);
        EXPECT_NE(failure.message.find("You are not allowed to push code to protected branches"), std::string::npos)
            << failure.message;
        EXPECT_NE(failure.message.find("may be protected"), std::string::npos) << failure.message;
    }
    // Nothing was written: the file and the single commit are still the originals.
    EXPECT_EQ(FileInBranch(repository, "gh-pages", "index.htm"), "live");
    EXPECT_EQ(Subjects(repository, "gh-pages").size(), 1U);
}

TEST_F(GitPublish, loginFailures_sayWhatToChange) {
    const std::string name = fresh("login");
    repositories().makeWithBranch(name, "gh-pages", {{"index.htm", "live"}});
    // Each row pairs a login with the failure it must give and a phrase its message must contain:
    // a wrong token, a login that may read but not push, and a repository that does not exist on
    // the server.
    const struct {
        std::string repository;
        std::string user;
        std::string token;
        PublishFailure kind;
        std::string_view mentions;
    } rows[] = {
        {name, GitHttpsServer::kWriter, "wrong-token", PublishFailure::LoginRefused, "the token is wrong"},
        {name, GitHttpsServer::kReader, GitHttpsServer::kReaderToken, PublishFailure::LoginRefused,
         "but not push to it: give the token write access"},
        {"missing.git", GitHttpsServer::kWriter, GitHttpsServer::kWriterToken, PublishFailure::FolderMissing,
         "does not exist"},
    };
    for (const auto& row : rows) {
        const PublishRequest request = overHttps(row.repository, "gh-pages", "", row.user, row.token);
        // TestConnection and Publish each run once per row, in that order, and both must report
        // the same kind and wording, so a connection test already tells a read-only login from a
        // writing one.
        for (const Failure& failure :
             {FailureOf([&] { TestConnection(request); }), FailureOf([&] { Publish(request, "<p>new</p>"); })}) {
            EXPECT_EQ(failure.kind, row.kind) << row.user << ": " << failure.message;
            EXPECT_NE(failure.message.find(row.mentions), std::string::npos) << failure.message;
        }
    }
    // None of the refused attempts changed the branch.
    EXPECT_EQ(FileInBranch(repositories().path(name), "gh-pages", "index.htm"), "live");
}

TEST_F(GitPublish, testConnection_listsTheBranchesTheLoginMayPushTo) {
    const std::string name = fresh("listed");
    // main is made with the repository and gh-pages is added by a second commit; both transports
    // must list both branches for the writing login, in the order given.
    const fs::path repository = repositories().makeWithBranch(name, "main", {{"a", "a"}});
    repositories().commitTo(repository, "gh-pages", {{"b", "b"}}, "pages");
    const std::vector<std::string> expected{"gh-pages", "main"};
    EXPECT_EQ(TestConnection(overHttps(name, "gh-pages")), expected);
    EXPECT_EQ(TestConnection(overSsh(repository, "gh-pages")), expected);
}

TEST_F(GitPublish, anUnknownCertificateOrHostKey_isRefusedWithItsFingerprint) {
    const std::string name = fresh("trust");
    const fs::path repository = repositories().makeEmpty(name);
    PublishRequest unpinned = overHttps(name, "gh-pages");
    // Without the pinned fingerprint nothing vouches for the test server's certificate, so the
    // publish must fail and report the fingerprint it saw, which is compared with the server's
    // through SameCertificateFingerprint rather than as plain text.
    unpinned.pinnedCertificate.clear();
    const Failure certificate = FailureOf([&] { Publish(unpinned, "x"); });
    EXPECT_EQ(certificate.kind, PublishFailure::UntrustedCertificate) << certificate.message;
    EXPECT_TRUE(SameCertificateFingerprint(certificate.fingerprint, https().fingerprint())) << certificate.fingerprint;

    // The certificate names the host "localhost" where libgit2's TLS reads host names.
    PublishRequest trusted = unpinned;
    trusted.destination.host = "localhost";
    // Trusting the certificate through a CA file instead of a pin also works, and this publish
    // creates gh-pages holding "x".
    trusted.caCertFile = https().certificate();
    EXPECT_NO_THROW(Publish(trusted, "x"));

    PublishRequest unknown = overSsh(repository, "gh-pages");
    // Removing the request's own known-hosts file leaves the SSH host key unknown.
    fs::remove(unknown.ownKnownHosts);
    const Failure hostKey = FailureOf([&] { Publish(unknown, "y"); });
    EXPECT_EQ(hostKey.kind, PublishFailure::UnknownHostKey) << hostKey.message;
    EXPECT_EQ(hostKey.fingerprint, ssh().fingerprint());
    // Handing back the fingerprint from the refusal accepts that key: the publish goes through,
    // reports hostKeyAdded and replaces the page with "y".
    unknown.acceptHostKey = hostKey.fingerprint;
    EXPECT_TRUE(Publish(unknown, "y").hostKeyAdded);
    EXPECT_EQ(FileInBranch(repository, "gh-pages", "index.htm"), "y");
}

TEST_F(GitPublish, aServerThatStopsAnswering_endsInAStallOrOnCancel) {
    const std::string name = fresh("silent");
    const fs::path repository = repositories().makeEmpty(name);
    // Rows cross the transport with how the wait ends: with cancel, a callback asks to stop once
    // 300 ms have passed while the 20-second timeout stays; without it, both timeouts drop to 1
    // second. A silent HTTPS server then gives Stalled, a silent SSH server ConnectionRefused.
    const struct {
        bool ssh;
        bool cancel;
        PublishFailure expected;
    } rows[] = {
        {false, false, PublishFailure::Stalled},
        {false, true, PublishFailure::Cancelled},
        // An SSH server that never greets ends at the connect deadline.
        {true, false, PublishFailure::ConnectionRefused},
        {true, true, PublishFailure::Cancelled},
    };
    for (const auto& row : rows) {
        PublishRequest request = row.ssh ? overSsh(repository, "gh-pages") : overHttps(name, "gh-pages");
        const auto started = std::chrono::steady_clock::now();
        if (row.cancel) {
            request.cancelRequested = [started] {
                return std::chrono::steady_clock::now() - started > std::chrono::milliseconds(300);
            };
        } else {
            request.timeoutSeconds = 1;
            request.connectTimeoutSeconds = 1;
        }
        const auto stop = [&row](int number) {
            if (row.ssh) {
                ssh().signalAll(number);
            } else {
                https().signal(number);
            }
        };
        // SIGSTOP freezes the server processes, so the port stays open but nothing answers;
        // SIGCONT after the attempt wakes them again, since later rows and tests use the same
        // servers.
        stop(SIGSTOP);
        const Failure failure = FailureOf([&] { Publish(request, "x"); });
        stop(SIGCONT);
        EXPECT_EQ(failure.kind, row.expected) << failure.message;
    }
    // No row published anything: gh-pages still does not exist, and rev-parse --verify -q exits
    // with 1 for a missing ref.
    EXPECT_EQ(Git({"--git-dir", repository.string(), "rev-parse", "--verify", "-q", "gh-pages"}).status, 1);
}

TEST_F(GitPublish, aRepositoryOnThisComputer_isPublishedToWithoutAServer) {
    const std::string name = fresh("local");
    const fs::path repository = repositories().makeWithBranch(name, "gh-pages", {{"CNAME", "c.example\n"}});
    // A git+file address takes the absolute path of a repository on this computer; the page lands
    // in docs beside the existing CNAME.
    Publish(common("git+file://" + repository.string(), "gh-pages", "docs"), "<p>local</p>");
    EXPECT_EQ(BranchFiles(repository, "gh-pages"), (std::vector<std::string>{"CNAME", "docs/index.htm"}));

    // A path where no repository exists is reported as FolderMissing, the same kind a missing
    // repository gives over HTTPS.
    const Failure missing =
        FailureOf([&] { Publish(common("git+file://" + (dir.path() / "none.git").string(), "gh-pages"), "x"); });
    EXPECT_EQ(missing.kind, PublishFailure::FolderMissing) << missing.message;
}

TEST_F(GitPublish, aSecondPublishOfTheSameRepository_whileOneRuns_isBusy) {
    const std::string name = fresh("busy");
    repositories().makeEmpty(name);
    const PublishRequest request = overHttps(name, "gh-pages");
    // The lock is held for this destination in the request's own lock folder for the rest of the
    // test, so Publish finds it taken and fails with Busy rather than waiting for it.
    const PublishLock held(request.destination, "", request.lockFolder);
    EXPECT_EQ(FailureOf([&] { Publish(request, "x"); }).kind, PublishFailure::Busy);
}

} // namespace
} // namespace optiloom

// optiloom-cli publish and generate --publish end to end, against the real sshd and FTP-over-TLS servers.
#include "test_servers.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include "publish/helper_records.h"
#include <csignal>
#include <map>

namespace optiloom {
namespace {

namespace fs = std::filesystem;
using test::FtpsServer;
using test::RunResult;
using test::SshServer;
using test::TempDir;

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// The SSH and FTPS servers are started once for the whole suite and shared. Each test gets a fresh
// home and work folder, and SetUp empties both server sites so that no test sees another's files.
class CliPublish : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_ssh = new SshServer();
        s_ftps = new FtpsServer();
    }
    static void TearDownTestSuite() {
        // Pointers are reset after the delete, so a suite run again starts from nullptr.
        delete s_ssh;
        delete s_ftps;
        s_ssh = nullptr;
        s_ftps = nullptr;
    }
    void SetUp() override {
        test::ClearFolder(s_ssh->site());
        test::ClearFolder(s_ftps->site());
        // The .ssh folder exists so that a test can put a user known_hosts file in it.
        fs::create_directories(home.path() / ".ssh");
    }

    // The program in a home of its own, with no agent and no session bus (so no keyring) to reach.
    RunResult run(std::vector<std::string> args, const std::string& input = {}) const {
        // The program path goes first, as the argument list's argv[0].
        args.insert(args.begin(), OPTILOOM_CLI_PATH);
        return test::RunProgram(args, input, environment());
    }

    // SSH_AUTH_SOCK is empty, and the bus address names a path inside the temporary home. Every
    // run and started child gets this same environment.
    std::map<std::string, std::string> environment() const {
        return {{"HOME", home.path().string()},
                {"XDG_CONFIG_HOME", ""},
                {"XDG_RUNTIME_DIR", home.path().string()},
                {"SSH_AUTH_SOCK", ""},
                {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home.path() / "no-bus").string()}};
    }

    // The program running beside the test, its standard output read line by line.
    std::unique_ptr<test::ChildProcess> start(std::vector<std::string> args) const {
        args.insert(args.begin(), OPTILOOM_CLI_PATH);
        // The static counter gives each started child its own stderr file, such as err1 and then
        // err2. It is shared by every test of the fixture, so the numbers keep growing across
        // tests.
        static int runs = 0;
        return std::make_unique<test::ChildProcess>(args, work.path() / ("err" + std::to_string(++runs)),
                                                    environment());
    }

    // Logs in with the server's client key and keeps host keys in a file of the test's home, not
    // in ~/.ssh/known_hosts.
    std::vector<std::string> sftpArgs(const std::string& file) const {
        return {"publish",       file,
                "--to",          s_ssh->address(),
                "--identity",    s_ssh->clientKey().string(),
                "--known-hosts", knownHosts().string()};
    }
    // A separate file, so that the known-host test can show the user's ~/.ssh/known_hosts alone
    // was enough.
    fs::path knownHosts() const { return home.path() / "hosts"; }

    TempDir home;
    TempDir work;
    static SshServer* s_ssh;
    static FtpsServer* s_ftps;
};

SshServer* CliPublish::s_ssh = nullptr;
FtpsServer* CliPublish::s_ftps = nullptr;

TEST_F(CliPublish, sftp_unknownHostThenAccepted_publishes) {
    const fs::path page = work.write("offer.htm", "<p>offer</p>\r\n");
    const RunResult unknown = run(sftpArgs(page.string()));
    // An unknown host key makes the run fail with status 1. The error names the exact
    // --accept-host-key option to add, and nothing is uploaded.
    EXPECT_EQ(unknown.status, 1) << unknown.err;
    EXPECT_TRUE(contains(unknown.err, "--accept-host-key " + s_ssh->fingerprint())) << unknown.err;
    EXPECT_FALSE(fs::exists(s_ssh->site() / "offer.htm"));

    std::vector<std::string> accept = sftpArgs(page.string());
    // Accepts the key and uploads under another name than the local file's.
    accept.insert(accept.end(), {"--accept-host-key", s_ssh->fingerprint(), "--name", "index.htm"});
    const RunResult published = run(accept);
    EXPECT_EQ(published.status, 0) << published.err;
    EXPECT_TRUE(contains(published.out, "is now trusted")) << published.out;
    // 14 bytes is "<p>offer</p>" (12) plus the CRLF (2); the line ending is stored byte for byte.
    EXPECT_TRUE(contains(published.out, "Published \"index.htm\" (14 bytes)")) << published.out;
    EXPECT_EQ(test::ReadText(s_ssh->site() / "index.htm"), "<p>offer</p>\r\n");

    // Known from now on; the progress lines are there for programs.
    std::vector<std::string> again = sftpArgs(page.string());
    // No --accept-host-key this time; the host is now in the hosts file written by the run before.
    // Without --name, the page keeps its own name, offer.htm.
    again.push_back("--machine-readable");
    const RunResult second = run(again);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(contains(second.out, "progress 14 14\npublished 14 1\n")) << second.out;
    EXPECT_EQ(test::ReadText(s_ssh->site() / "offer.htm"), "<p>offer</p>\r\n");
}

TEST_F(CliPublish, sftp_hostKnownToTheUser_needsNoQuestion) {
    // The server's line is only in the user's file, so the run needs no question and leaves the
    // program's own hosts file uncreated.
    test::WriteText(home.path() / ".ssh" / "known_hosts", s_ssh->knownHostsLine());
    const fs::path page = work.write("p.htm", "x");
    const RunResult result = run(sftpArgs(page.string()));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(fs::exists(knownHosts()));
}

TEST_F(CliPublish, sftp_terminatedMidUpload_stopsCleanly) {
    test::WriteText(s_ssh->site() / "big.htm", "the old page");
    // 40,000,000 bytes keep the upload running after the first progress line, so SIGTERM lands
    // mid-upload.
    const fs::path page = work.write("big.htm", std::string(40'000'000, 'x'));
    std::vector<std::string> args = sftpArgs(page.string());
    args.insert(args.begin(), OPTILOOM_CLI_PATH);
    args.insert(args.end(), {"--accept-host-key", s_ssh->fingerprint(), "--machine-readable"});
    // Built by hand, so the program path is added above. This child gets only HOME, not the
    // fixture's environment.
    test::ChildProcess cli(args, work.path() / "err", {{"HOME", home.path().string()}});
    const std::optional<std::string> first = cli.readLine(std::chrono::seconds(60));
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->starts_with("progress ")) << *first;
    cli.signal(SIGTERM);
    std::string last;
    // readLine returns nothing once the output ends or 60 seconds pass; last keeps the final line,
    // which must be the cancelled record.
    while (const std::optional<std::string> line = cli.readLine(std::chrono::seconds(60))) {
        last = *line;
    }
    EXPECT_EQ(cli.wait(), 1);
    EXPECT_EQ(last, "failure cancelled");
    EXPECT_EQ(test::ReadText(s_ssh->site() / "big.htm"), "the old page");
    // The old page is untouched and no partial or temporary file is left beside it.
    EXPECT_EQ(test::FolderEntries(s_ssh->site()), std::vector<std::string>{"big.htm"});
}

TEST_F(CliPublish, ftps_passwordFromStdin_refusedUntilPinned) {
    const fs::path page = work.write("page.htm", "ftps page");
    const std::vector<std::string> base = {"publish", page.string(), "--to", s_ftps->address(), "--password-stdin"};
    // The password is read from stdin as one line, so it ends with a newline.
    const std::string password = std::string(FtpsServer::kPassword) + "\n";
    // Without a pinned certificate, the run is refused with status 1 and told which --pin-cert to
    // add.
    const RunResult untrusted = run(base, password);
    EXPECT_EQ(untrusted.status, 1);
    EXPECT_TRUE(contains(untrusted.err, "--pin-cert SHA256:")) << untrusted.err;

    std::vector<std::string> pinned = base;
    pinned.insert(pinned.end(), {"--pin-cert", s_ftps->fingerprint()});
    const RunResult published = run(pinned, password);
    EXPECT_EQ(published.status, 0) << published.err;
    EXPECT_EQ(test::ReadText(s_ftps->site() / "page.htm"), "ftps page");

    const RunResult wrong = run(pinned, "not the password\n");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_TRUE(contains(wrong.err, "wrong user name or password")) << wrong.err;
    // A wrong password is reported, but its text appears in neither output stream.
    EXPECT_FALSE(contains(wrong.err + wrong.out, "not the password"));
}

TEST_F(CliPublish, savePassword_isTriedOnlyAfterThePublishIsTold_andAMissingKeyringIsSaidAfterIt) {
    const fs::path page = work.write("page.htm", "kept page");
    const RunResult published = run({"publish", page.string(), "--to", s_ftps->address(), "--password-stdin",
                                     "--pin-cert", s_ftps->fingerprint(), "--save-password", "--machine-readable"},
                                    std::string(FtpsServer::kPassword) + "\n");
    EXPECT_EQ(published.status, 0) << published.err;
    // In machine-readable output, the published record must come before the no-keyring record. The
    // keyring failure does not change the exit status from 0.
    const size_t told = published.out.find("published ");
    const size_t noKeyring = published.out.find("no-keyring");
    ASSERT_NE(told, std::string::npos) << published.out;
    ASSERT_NE(noKeyring, std::string::npos) << published.out;
    EXPECT_LT(told, noKeyring) << published.out;
    EXPECT_TRUE(contains(published.err, "the password was not kept")) << published.err;
}

TEST_F(CliPublish, plainFtp_refusedWithoutConnecting) {
    // A listener of the test's own: after the run, no connection may be waiting on it.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 from the zeroed address lets bind pick a free port; getsockname then reads that port
    // back into address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // length is in and out for getsockname: the buffer size going in, the address size coming
    // back.
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string url = "ftp://me@127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

    const fs::path page = work.write("page.htm", "x");
    const RunResult result = run({"publish", page.string(), "--to", url, "--password-stdin"}, "pw\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(contains(result.err, "plain FTP sends the password and the page unencrypted")) << result.err;
    EXPECT_TRUE(contains(result.err, "ftps://")) << result.err;

    ::fcntl(listener, F_SETFL, O_NONBLOCK);
    EXPECT_LT(::accept(listener, nullptr, nullptr), 0);
    ::close(listener);
}

TEST_F(CliPublish, badUsage_exitsWithTwo) {
    const fs::path page = work.write("page.htm", "x");
    // Each row gives arguments that must exit with status 2 and a text that stderr must contain.
    const struct {
        std::vector<std::string> args;
        std::string_view mentions;
    } rows[] = {
        {{"publish", page.string()}, "--to URL is needed"},
        {{"publish", "--to", s_ssh->address()}, "FILE is needed"},
        {{"publish", page.string(), "--to", s_ssh->address(), "--name", "../up.htm"}, "\"..\" would leave"},
        {{"publish", page.string(), "--to", s_ssh->address(), "--name", "/etc/x"}, "absolute path"},
        {{"publish", page.string(), "--to", s_ftps->address(), "--identity", "k"}, "logs in with a password"},
        {{"publish", page.string(), "--to", s_ftps->address(), "--pin-cert", "SHA256:AA", "--cacert", "c"},
         "exclude each other"},
        {{"publish", page.string(), "--to", "sftp://me:pw@host/"}, "a password never goes into an address"},
        {{"generate", "--set", "Title=x", "--identity", "k"}, "need --publish URL"},
        {{"generate", "--stdout", "--publish", s_ssh->address()}, "--publish excludes"},
    };
    for (const auto& row : rows) {
        const RunResult result = run(row.args);
        EXPECT_EQ(result.status, 2) << row.mentions;
        EXPECT_TRUE(contains(result.err, row.mentions)) << result.err;
    }
}

// The page generate writes to stdout must arrive on the server byte for byte. Publishing from
// generate must not leave an Output folder in the app folder.
TEST_F(CliPublish, generatePublish_sendsExactlyThePageGenerateWrites) {
    fs::create_directories(work.path() / "app" / "Templates");
    fs::copy_file(fs::path(OPTILOOM_TEMPLATES_DIR) / "Free Report.tem",
                  work.path() / "app" / "Templates" / "Free Report.tem");
    const std::vector<std::string> settings = {
        "generate", "--app-dir",           (work.path() / "app").string(), "--set", "Headline=Publish me",
        "--set",    "Filename=landing.htm"};
    std::vector<std::string> toStdout = settings;
    toStdout.push_back("--stdout");
    // The reference page comes from --stdout, run with the same settings as the publish below.
    const RunResult expected = run(toStdout);
    ASSERT_EQ(expected.status, 0) << expected.err;

    std::vector<std::string> publish = settings;
    publish.insert(publish.end(), {"--publish", s_ssh->address(), "--identity", s_ssh->clientKey().string(),
                                   "--accept-host-key", s_ssh->fingerprint(), "--known-hosts", knownHosts().string()});
    const RunResult published = run(publish);
    EXPECT_EQ(published.status, 0) << published.err;
    EXPECT_EQ(test::ReadText(s_ssh->site() / "landing.htm"), expected.out);
    EXPECT_TRUE(contains(expected.out, "Publish me"));
    EXPECT_FALSE(fs::exists(work.path() / "app" / "Output"));
}

// Reads the run's records up to its end; the last failure kind, or "" when it published.
std::string RunToEnd(test::ChildProcess& cli, std::vector<HelperRecord>* records = nullptr) {
    std::string failure;
    // Waits up to 120 seconds per line. The loop ends when output ends, after which the child can
    // be waited on.
    while (const std::optional<std::string> line = cli.readLine(std::chrono::seconds(120))) {
        const std::optional<HelperRecord> record = ParseHelperRecord(*line);
        // EXPECT, not ASSERT, so one bad line is reported and the rest are still read to the end.
        EXPECT_TRUE(record.has_value()) << "not a record: " << *line;
        if (record && record->kind == HelperRecordKind::Failure) {
            // A later failure record replaces an earlier one, so the returned kind is the last one
            // seen.
            failure = record->word;
        }
        if (record && records != nullptr) {
            records->push_back(*record);
        }
    }
    return failure;
}

TEST_F(CliPublish, stoppedServerMidUpload_endsWithStalled_andTheLivePageStays) {
    test::WriteText(s_ssh->site() / "big.htm", "the old page");
    const fs::path page = work.write("big.htm", std::string(50'000'000, 'y'));
    std::vector<std::string> args = sftpArgs(page.string());
    // --timeout 2 lets the client give up on a frozen server in seconds.
    args.insert(args.end(), {"--accept-host-key", s_ssh->fingerprint(), "--machine-readable", "--timeout", "2"});
    const auto cli = start(args);
    const std::optional<std::string> first = cli->readLine(std::chrono::seconds(60));
    ASSERT_TRUE(first.has_value());
    // Freezes every server process mid-upload. They are resumed right after the run ends and
    // before the checks; the checks are EXPECTs, which cannot leave the test early, so the shared
    // server always works again for later tests.
    s_ssh->signalAll(SIGSTOP);
    const std::string failure = RunToEnd(*cli);
    s_ssh->signalAll(SIGCONT);
    EXPECT_EQ(cli->wait(), 1);
    EXPECT_EQ(failure, "stalled");
    EXPECT_TRUE(test::ReadText(s_ssh->site() / "big.htm") == "the old page");
}

TEST_F(CliPublish, killedMidUpload_theNextPublishRemovesItsTemporaryFile) {
    test::WriteText(s_ssh->site() / "big.htm", "the old page");
    const std::string content(16'000'000, 'z');
    const fs::path page = work.write("big.htm", content);
    std::vector<std::string> args = sftpArgs(page.string());
    args.insert(args.end(), {"--accept-host-key", s_ssh->fingerprint(), "--machine-readable"});
    const auto killed = start(args);
    const std::optional<std::string> first = killed->readLine(std::chrono::seconds(60));
    ASSERT_TRUE(first.has_value());
    // SIGKILL allows no cleanup, so the killed run's temporary file stays on the server. wait
    // reaps the child before the site is read.
    killed->signal(SIGKILL);
    killed->wait();
    // sshd finishes the write it received; the half page stays under the killed run's temporary name.
    ASSERT_TRUE(test::ReadText(s_ssh->site() / "big.htm") == "the old page");

    std::vector<HelperRecord> records;
    const auto again = start(args);
    // The next run must succeed, leave big.htm as the only entry, and report a Removed record for
    // the leftover it deleted.
    EXPECT_EQ(RunToEnd(*again, &records), "");
    EXPECT_EQ(again->wait(), 0);
    EXPECT_TRUE(test::ReadText(s_ssh->site() / "big.htm") == content);
    EXPECT_EQ(test::FolderEntries(s_ssh->site()), std::vector<std::string>{"big.htm"});
    const bool saidSo = std::any_of(records.begin(), records.end(), [](const HelperRecord& record) {
        return record.kind == HelperRecordKind::Removed;
    });
    EXPECT_TRUE(saidSo);
}

TEST_F(CliPublish, generatePublish_sendsTheSetGenerateOutputWrites) {
    fs::create_directories(work.path() / "app" / "Templates");
    // The picture placeholder makes the written set a page plus a landing-files folder. The
    // publish must send both, with the same names and bytes.
    test::WriteText(work.path() / "app" / "Templates" / "Cover.tem",
                    "<html>\n<head>\n<title>%%TITLE%%</title>\n</head>\n<body>\n"
                    "%%PICTURE width=\"320\" height=\"420\"%%\n</body>\n</html>\n");
    const std::vector<std::string> settings = {"generate",
                                               "--app-dir",
                                               (work.path() / "app").string(),
                                               "--template",
                                               "Cover",
                                               "--set",
                                               "Picture=" + std::string(OPTILOOM_TEST_DATA_DIR) +
                                                   "/jpeg_valid_red_8x8.jpg",
                                               "--set",
                                               "Filename=landing.htm"};
    std::vector<std::string> output = settings;
    // --output writes the reference copy to a folder of its own, beside which its landing-files
    // folder appears.
    output.insert(output.end(), {"--output", (work.path() / "written" / "landing.htm").string()});
    const RunResult written = run(output);
    ASSERT_EQ(written.status, 0) << written.err;

    std::vector<std::string> publish = settings;
    publish.insert(publish.end(), {"--publish", s_ssh->address(), "--identity", s_ssh->clientKey().string(),
                                   "--accept-host-key", s_ssh->fingerprint(), "--known-hosts", knownHosts().string()});
    const RunResult published = run(publish);
    EXPECT_EQ(published.status, 0) << published.err;
    // The output text says the page went up with its files.
    EXPECT_TRUE(contains(published.out, "Published \"landing.htm\" with its ")) << published.out;
    EXPECT_EQ(test::ReadText(s_ssh->site() / "landing.htm"), test::ReadText(work.path() / "written" / "landing.htm"));
    const std::vector<std::string> pictures = test::FolderEntries(work.path() / "written" / "landing-files");
    ASSERT_FALSE(pictures.empty());
    EXPECT_EQ(test::FolderEntries(s_ssh->site() / "landing-files"), pictures);
    for (const std::string& picture : pictures) {
        EXPECT_EQ(test::ReadText(s_ssh->site() / "landing-files" / picture),
                  test::ReadText(work.path() / "written" / "landing-files" / picture));
    }
}

// A page that names a picture of its files folder, written as Finish writes a set.
fs::path WriteSet(const fs::path& folder, const std::string& picture, const std::string& pictureBytes) {
    // The picture goes into big-files, the folder whose name the page uses in its relative src.
    fs::create_directories(folder / "big-files");
    test::WriteText(folder / "big-files" / picture, pictureBytes);
    test::WriteText(folder / "big.htm", "<img src=\"big-files/" + picture + "\">");
    return folder / "big.htm";
}

TEST_F(CliPublish, publishFile_sendsItsFilesFolder_andAKillAtAnyPointLeavesAWholeLivePage) {
    // Two sets of one page name with different picture names. The second picture has 12,000,000
    // bytes, so a kill can land inside its upload.
    const fs::path first = WriteSet(work.path() / "one", "cover-111111.webp", "the first picture");
    const fs::path second = WriteSet(work.path() / "two", "cover-222222.webp", std::string(12'000'000, 'p'));
    std::vector<std::string> args = sftpArgs(first.string());
    args.insert(args.end(), {"--accept-host-key", s_ssh->fingerprint(), "--machine-readable"});
    std::vector<std::string> secondArgs = args;
    // args[0] is "publish" and args[1] the file, since the program path is added only by run and
    // start.
    secondArgs[1] = second.string();
    // The live page is always one of the two, and every file it names is there whole.
    const auto expectWholeLivePage = [&](const std::string& when) {
        const std::string live = test::ReadText(s_ssh->site() / "big.htm");
        // The live page must equal one of the two sets. If it matches neither, the ASSERT that
        // follows fails against the second set.
        const fs::path& set = live == test::ReadText(first) ? first : second;
        ASSERT_EQ(live, test::ReadText(set)) << when;
        // Takes the text between the first '/' and the last '"'. For <img
        // src="big-files/cover-111111.webp">, that gives cover-111111.webp; no '/' comes before
        // the one after big-files.
        const std::string picture = live.substr(live.find('/') + 1, live.rfind('"') - live.find('/') - 1);
        EXPECT_EQ(test::ReadText(s_ssh->site() / "big-files" / picture),
                  test::ReadText(set.parent_path() / "big-files" / picture))
            << when;
    };
    // Killed at its first record, half way through the picture, as the picture ends and the page goes up.
    for (const double killAt : {0.0, 0.5, 0.999}) {
        const RunResult before = run(args);
        ASSERT_EQ(before.status, 0) << before.err << before.out;
        const auto killed = start(secondArgs);
        // If the output ends before the threshold is reached, the loop stops, and the kill lands
        // on a run that has already finished.
        while (const std::optional<std::string> line = killed->readLine(std::chrono::seconds(60))) {
            const std::optional<HelperRecord> record = ParseHelperRecord(*line);
            if (record && record->kind == HelperRecordKind::Progress &&
                static_cast<double>(record->first) >= killAt * 12'000'000) {
                break;
            }
        }
        killed->signal(SIGKILL);
        killed->wait();
        expectWholeLivePage("killed at " + std::to_string(killAt));
    }
    // The next publish completes the set and removes what the killed runs left.
    EXPECT_EQ(run(secondArgs).status, 0);
    expectWholeLivePage("after");
    EXPECT_EQ(test::ReadText(s_ssh->site() / "big.htm"), test::ReadText(second));
    // The first set's picture stays beside the second's; only the leftovers of the killed runs are
    // gone.
    EXPECT_EQ(test::FolderEntries(s_ssh->site()), (std::vector<std::string>{"big-files", "big.htm"}));
    EXPECT_EQ(test::FolderEntries(s_ssh->site() / "big-files"),
              (std::vector<std::string>{"cover-111111.webp", "cover-222222.webp"}));
}

TEST_F(CliPublish, twoPublishesOfOneNameAtOnce_theLivePageIsTheOneThatSucceeded) {
    const std::string one(16'000'000, '1');
    const std::string two(16'000'000, '2');
    const fs::path pageOne = work.write("one.htm", one);
    const fs::path pageTwo = work.write("two.htm", two);
    const auto argsFor = [&](const fs::path& page) {
        std::vector<std::string> args = sftpArgs(page.string());
        args.insert(args.end(),
                    {"--accept-host-key", s_ssh->fingerprint(), "--machine-readable", "--name", "index.htm"});
        return args;
    };
    // Both runs start before either is read, so the two uploads to index.htm overlap.
    const auto first = start(argsFor(pageOne));
    const auto second = start(argsFor(pageTwo));
    // The first run is drained completely before the second. Both keep running meanwhile, since
    // they started together.
    const std::string firstFailure = RunToEnd(*first);
    const std::string secondFailure = RunToEnd(*second);
    const int firstStatus = first->wait();
    const int secondStatus = second->wait();
    const std::string live = test::ReadText(s_ssh->site() / "index.htm");
    // Both may succeed one after the other; a refused one says the page is busy and changed nothing.
    EXPECT_TRUE(firstStatus == 0 || secondStatus == 0);
    if (firstStatus != 0) {
        EXPECT_EQ(firstFailure, "busy");
    }
    if (secondStatus != 0) {
        EXPECT_EQ(secondFailure, "busy");
    }
    EXPECT_TRUE((live == one && firstStatus == 0) || (live == two && secondStatus == 0));
    EXPECT_EQ(test::FolderEntries(s_ssh->site()), std::vector<std::string>{"index.htm"});
}

TEST_F(CliPublish, listingWithANewlineInAName_cannotForgeARecord) {
    // A file name holding a newline followed by text shaped like a failure record.
    test::WriteText(s_ssh->site() / "evil\nfailure unknown-host-key SHA256:FAKEFAKE", "x");
    std::vector<std::string> args = {"publish",
                                     "--test",
                                     "--to",
                                     s_ssh->address(),
                                     "--identity",
                                     s_ssh->clientKey().string(),
                                     "--known-hosts",
                                     knownHosts().string(),
                                     "--accept-host-key",
                                     s_ssh->fingerprint(),
                                     "--machine-readable"};
    // --test lists the site. Every output line must parse as a record and none may be a failure,
    // which means the name's newline came out escaped, as \x0a inside a text record.
    const RunResult result = run(args);
    EXPECT_EQ(result.status, 0) << result.err;
    bool sawName = false;
    size_t start = 0;
    while (start < result.out.size()) {
        // When the output ends with a newline, start reaches the end, so no empty last piece is
        // parsed.
        const size_t end = result.out.find('\n', start);
        const std::string line = result.out.substr(start, end - start);
        const std::optional<HelperRecord> record = ParseHelperRecord(line);
        ASSERT_TRUE(record.has_value()) << line;
        EXPECT_NE(record->kind, HelperRecordKind::Failure) << line;
        sawName = sawName || (record->kind == HelperRecordKind::Text &&
                              record->word.find("evil\\x0afailure") != std::string::npos);
        // npos means a last line without a newline, so start jumps to the end to stop the loop.
        start = end == std::string::npos ? result.out.size() : end + 1;
    }
    EXPECT_TRUE(sawName) << result.out;
}

// A listener that never answers: with --timeout 1, the run fails with status 1 and names the
// one-second wait.
TEST_F(CliPublish, silentServer_connectsAndWaits_thenSaysItDidNotAnswerInTime) {
    test::SilentListener silent;
    const fs::path page = work.write("p.htm", "x");
    const RunResult result =
        run({"publish", page.string(), "--to", "sftp://me@127.0.0.1:" + std::to_string(silent.port()) + "/",
             "--identity", s_ssh->clientKey().string(), "--timeout", "1"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(contains(result.err, "did not answer within 1 seconds")) << result.err;
}

} // namespace
} // namespace optiloom

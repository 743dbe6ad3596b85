// The publish flow without a window, against a stand-in helper that prints the records it is told to and notes
// its arguments and what it read on its standard input: what each failure leads to (the question shown, the
// helper's next arguments), as a table.
#include "error_reporter.h"
#include "fake_launcher.h"
#include "publish/helper_records.h"
#include "publish/publish_flow.h"
#include "support/temp_dir.h"
#include "utils/file_io.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace optiloom::test {
namespace {

namespace fs = std::filesystem;

// Each run n prints the lines of the file runN, except: "ask" reads a line of standard input (noted in "stdin"),
// "wait" waits to be stopped, "exit N" sets the exit status (1 unless set). SIGTERM ends a run as the helper
// does: a cancelled failure.
constexpr const char* kFakeHelper = R"(#!/bin/sh
here=$(dirname "$0")
n=$(( $(cat "$here/count") + 1 ))
echo "$n" > "$here/count"
for arg in "$@"; do printf '%s\n' "$arg"; done > "$here/args$n"
trap 'echo "failure cancelled"; exit 1' TERM
status=1
while IFS= read -r line <&3; do
    case "$line" in
        ask) IFS= read -r answer; printf '%s\n' "$answer" >> "$here/stdin" ;;
        wait) touch "$here/waiting"; while :; do sleep 0.05; done ;;
        exit*) status=${line#exit } ;;
        *) printf '%s\n' "$line" ;;
    esac
done 3< "$here/run$n"
exit $status
)";

// Every text the flow shows or asks about, in order, answered from the test's lists (the last button, or no
// password, once they run out).
class ScriptedPrompter final : public Prompter {
public:
    void show(Kind, const QString& text) const override { shown.push_back(text.toStdString()); }
    int ask(Kind, const QString& text, const QStringList& buttons) const override {
        shown.push_back(text.toStdString());
        if (answers.empty()) {
            return static_cast<int>(buttons.size()) - 1;
        }
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    std::optional<QString> askPassword(const QString& text) const override {
        shown.push_back(text.toStdString());
        if (passwords.empty()) {
            return std::nullopt;
        }
        const std::optional<QString> password = passwords.front();
        passwords.erase(passwords.begin());
        return password;
    }

    mutable std::vector<std::string> shown;
    mutable std::vector<int> answers;
    mutable std::vector<std::optional<QString>> passwords;
};

enum class During { Nothing, Cancel, SettingsButton, CloseWindow };

struct FlowCase {
    const char* name;
    PublishProtocol protocol;
    // Typed in the settings dialog before the first press ("" for none).
    const char* typedPassword;
    // Publish... pressed this many times, one after the other (then each press makes one run).
    int presses;
    // What each run of the helper prints, one line a record.
    std::vector<std::string> runs;
    // What the user does while the first run waits.
    During during;
    std::vector<int> answers;
    std::vector<std::optional<QString>> passwords;

    // For each run after the first, the arguments it got that the first did not, in order.
    std::vector<std::vector<std::string>> addedArgs;
    // What the helper read on its standard input, in order.
    std::vector<std::string> stdinLines;
    // A part of each text shown or asked, in order.
    std::vector<std::string> shown;
    bool settingsWanted = false;
    bool closeWanted = false;
    // The certificate fingerprint publish.ini keeps afterwards.
    std::string savedPin;
};

const FlowCase kCases[] = {
    {"unknownHostKey_trusted_publishesAcceptingThatKey",
     PublishProtocol::Sftp,
     "",
     1,
     {"message The server is not known yet\nfailure unknown-host-key SHA256:abc+/=", "published 10 1\nexit 0"},
     During::Nothing,
     {0, 1},
     {},
     {{"--accept-host-key", "SHA256:abc+/="}},
     {},
     {"host key fingerprint is:\n\nSHA256:abc+/=", "Its public address is:\nhttps://example.com/offer/index.htm"},
     false,
     false,
     ""},
    {"unknownHostKey_notTrusted_runsNoMore",
     PublishProtocol::Sftp,
     "",
     1,
     {"failure unknown-host-key SHA256:abc"},
     During::Nothing,
     {1},
     {},
     {},
     {},
     {"SHA256:abc"},
     false,
     false,
     ""},
    {"untrustedCertificate_trusted_isPinnedAndSaved",
     PublishProtocol::FtpTls,
     "",
     1,
     {"message The certificate is signed by no authority\nfailure untrusted-certificate SHA256:AB:CD",
      "published 10 1\nexit 0"},
     During::Nothing,
     {0, 1},
     {},
     {{"--pin-cert", "SHA256:AB:CD"}},
     {},
     {"The certificate is signed by no authority\n\nTrust this certificate for 127.0.0.1", "Its public address"},
     false,
     false,
     "SHA256:AB:CD"},
    {"noPassword_asksForOne_andHandsItToTheNextRun",
     PublishProtocol::Sftp,
     "",
     1,
     {"failure no-password", "need password\nask\npublished 10 1\nexit 0"},
     During::Nothing,
     {1},
     {QStringLiteral("typed now")},
     {{}},
     {"typed now"},
     {"Password of me on 127.0.0.1:", "Its public address"},
     false,
     false,
     ""},
    {"loginRefused_dropsTheSessionPassword_soTheNextPressAsks",
     PublishProtocol::Sftp,
     "from the settings",
     2,
     {"message The server refused the login\nfailure login-refused",
      "need password\nask\nmessage The server refused the login\nfailure login-refused"},
     During::Nothing,
     {},
     {QStringLiteral("typed again")},
     {{}},
     {"typed again"},
     {"The server refused the login", "Password of me on 127.0.0.1:", "The server refused the login"},
     false,
     false,
     ""},
    {"sessionPassword_answersTheHelperOnce",
     PublishProtocol::Sftp,
     "from the settings",
     1,
     {"need password\nask\npublished 10 1\nexit 0"},
     During::Nothing,
     {1},
     {},
     {},
     {"from the settings"},
     {"Its public address"},
     false,
     false,
     ""},
    {"cancel_saysThePageIsUnchanged",
     PublishProtocol::Sftp,
     "",
     1,
     {"wait"},
     During::Cancel,
     {},
     {},
     {},
     {},
     {"Publishing was cancelled; the page on the server is unchanged."},
     false,
     false,
     ""},
    {"settingsDuringAPublish_cancelsBackToTheSettings_sayingNothing",
     PublishProtocol::Sftp,
     "",
     1,
     {"wait"},
     During::SettingsButton,
     {},
     {},
     {},
     {},
     {},
     true,
     false,
     ""},
    {"closingDuringAPublish_asks_thenCancelsAndCloses",
     PublishProtocol::Sftp,
     "",
     1,
     {"wait"},
     During::CloseWindow,
     {0},
     {},
     {},
     {},
     {"Your page is being published. Cancel publishing and close Optiloom?"},
     false,
     true,
     ""},
};

// A row is named by its name in test names and messages.
void PrintTo(const FlowCase& row, std::ostream* out) {
    *out << row.name;
}

std::vector<std::string> fileLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The flow with the stand-in helper, for a table of rows.
template <class Row> class FlowTest : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        ErrorReporter::setTestHook(
            [this](const ErrorReport& report) { errors.push_back(report.message.toStdString()); });
        const fs::path helper = dir.write("helper/optiloom-cli", kFakeHelper);
        fs::permissions(helper, fs::perms::owner_all);
        dir.write("helper/count", "0\n");
        flow.setProgram(helper);
        flow.setUserFolder(dir.path());
    }
    void TearDown() override { ErrorReporter::setTestHook({}); }

    fs::path helperFile(const std::string& name) const { return dir.path() / "helper" / name; }

    TempDir dir;
    ScriptedPrompter prompter;
    FakeLauncher launcher;
    PublishFlow flow{prompter, launcher, nullptr};
    std::vector<std::string> errors;
};

class PublishFlowTable : public FlowTest<FlowCase> {
protected:
    int runsEnded(const QSignalSpy& closed) const { return static_cast<int>(closed.count()); }
};

TEST_P(PublishFlowTable, recordsAndAnswers_leadToTheNextRunAndTheMessage) {
    const FlowCase& row = GetParam();
    for (size_t run = 0; run < row.runs.size(); ++run) {
        dir.write("helper/run" + std::to_string(run + 1), row.runs[run] + "\n");
    }
    PublishSettings settings;
    settings.protocol = row.protocol;
    settings.host = "127.0.0.1";
    settings.port = row.protocol == PublishProtocol::FtpTls ? kDefaultFtpPort : kDefaultSftpPort;
    settings.user = "me";
    settings.folder = "www";
    settings.publicAddress = "https://example.com/offer/";
    // As the settings dialog's OK leaves them, with the password typed there.
    flow.settingsAccepted(settings, QString::fromUtf8(row.typedPassword), false);
    prompter.answers = row.answers;
    prompter.passwords = row.passwords;
    QSignalSpy closed(&flow, &PublishFlow::progressClosed);
    QSignalSpy settingsWanted(&flow, &PublishFlow::settingsWanted);
    QSignalSpy closeWanted(&flow, &PublishFlow::closeWanted);

    const PublishPage page{"<html>the page</html>\r\n", "index.htm", "no page"};
    for (int press = 1; press <= row.presses; ++press) {
        flow.publish(page);
        ASSERT_TRUE(flow.running());
        if (press == 1 && row.during != During::Nothing) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(helperFile("waiting")); }, 20000));
            switch (row.during) {
            case During::Cancel:
                flow.cancel();
                break;
            case During::SettingsButton:
                flow.cancelToSettings();
                break;
            case During::CloseWindow:
                EXPECT_TRUE(flow.holdsClose());
                break;
            case During::Nothing:
                break;
            }
        }
        const int ended = row.presses > 1 ? press : static_cast<int>(row.runs.size());
        ASSERT_TRUE(QTest::qWaitFor([&] { return runsEnded(closed) >= ended && !flow.running(); }, 20000))
            << row.name << ": " << runsEnded(closed) << " runs ended";
    }

    EXPECT_EQ(fileLines(helperFile("count")), std::vector<std::string>{std::to_string(row.runs.size())}) << row.name;
    const std::vector<std::string> first = fileLines(helperFile("args1"));
    ASSERT_GE(first.size(), 2u);
    const std::string address =
        row.protocol == PublishProtocol::FtpTls ? "ftps://me@127.0.0.1/www/" : "sftp://me@127.0.0.1/www/";
    EXPECT_EQ(first, (std::vector<std::string>{"publish", first[1], "--to", address, "--name", "index.htm",
                                               "--machine-readable", "--ask-stdin", "--save-password"}))
        << row.name;
    // The page as handed over, written once for every run.
    EXPECT_EQ(ReadFileBytes(first[1]), page.bytes);
    ASSERT_EQ(row.addedArgs.size() + 1, row.runs.size()) << row.name;
    for (size_t run = 2; run <= row.runs.size(); ++run) {
        std::vector<std::string> added;
        std::vector<std::string> before = first;
        for (const std::string& arg : fileLines(helperFile("args" + std::to_string(run)))) {
            if (auto same = std::find(before.begin(), before.end(), arg); same != before.end()) {
                before.erase(same);
            } else {
                added.push_back(arg);
            }
        }
        EXPECT_EQ(added, row.addedArgs[run - 2]) << row.name << ", run " << run;
        EXPECT_TRUE(before.empty()) << row.name << ", run " << run << " lost " << before.front();
    }
    EXPECT_EQ(fileLines(helperFile("stdin")), row.stdinLines) << row.name;
    ASSERT_EQ(prompter.shown.size(), row.shown.size()) << row.name << ": " << ::testing::PrintToString(prompter.shown);
    for (size_t i = 0; i < row.shown.size(); ++i) {
        EXPECT_NE(prompter.shown[i].find(row.shown[i]), std::string::npos) << row.name << ": " << prompter.shown[i];
    }
    EXPECT_EQ(settingsWanted.count(), row.settingsWanted ? 1 : 0) << row.name;
    EXPECT_EQ(closeWanted.count(), row.closeWanted ? 1 : 0) << row.name;
    EXPECT_EQ(LoadPublishSettings(flow.settingsFile()).pinnedCertificate, row.savedPin) << row.name;
    EXPECT_TRUE(errors.empty()) << row.name << ": " << ::testing::PrintToString(errors);
}

INSTANTIATE_TEST_SUITE_P(PublishFlow, PublishFlowTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.name); });

// Each target's settings reach the helper as its options, for a publish and a test alike, and the confirmation
// names the page's public address: the one typed, else the Pages address of a GitHub, GitLab or Codeberg repository.
struct TargetCase {
    const char* name;
    PublishSettings settings;
    std::vector<std::string> args;
    // What the helper asks for, and the question the window then shows.
    std::string question;
    std::string confirmation;
};

PublishSettings s3Settings() {
    PublishSettings settings;
    settings.protocol = PublishProtocol::S3;
    settings.host = "offer-pages";
    settings.user = "AKIAEXAMPLE";
    settings.folder = "launch";
    settings.endpoint = "https://minio.example.com:9000";
    settings.region = "eu-central-1";
    settings.pathStyle = true;
    settings.profile = "minio";
    settings.publicRead = true;
    settings.publicAddress = "https://d111.cloudfront.net/launch/";
    return settings;
}

PublishSettings gitSettings(const std::string& remote, const std::string& branch, const std::string& folder) {
    PublishSettings settings;
    settings.protocol = GitProtocolOf(remote);
    settings.remote = remote;
    settings.branch = branch;
    settings.folder = folder;
    return settings;
}

const TargetCase kTargets[] = {
    {"s3_storageOptions",
     s3Settings(),
     {"--to", "s3://AKIAEXAMPLE@offer-pages/launch/", "--name", "index.htm", "--machine-readable", "--ask-stdin",
      "--endpoint", "https://minio.example.com:9000", "--region", "eu-central-1", "--profile", "minio", "--path-style",
      "--public-read", "--save-password"},
     "Secret access key of AKIAEXAMPLE for the bucket offer-pages:",
     "Its public address is:\nhttps://d111.cloudfront.net/launch/index.htm"},
    {"githubPages_defaultBranchAndTheFolder",
     gitSettings("git+https://me@github.com/me/site.git", "", "docs"),
     {"--to", "git+https://me@github.com/me/site.git", "--name", "index.htm", "--machine-readable", "--ask-stdin",
      "--branch", "gh-pages", "--folder", "docs/", "--save-password"},
     "Access token of me on github.com:",
     "Its public address is:\nhttps://me.github.io/site/index.htm"},
    {"codebergPages_overSsh",
     gitSettings("git+ssh://git@codeberg.org/me/pages.git", "", ""),
     {"--to", "git+ssh://git@codeberg.org/me/pages.git", "--name", "index.htm", "--machine-readable", "--ask-stdin",
      "--branch", "pages", "--save-password"},
     "Password of git on codeberg.org:",
     "Its public address is:\nhttps://me.codeberg.page/index.htm"},
};

void PrintTo(const TargetCase& row, std::ostream* out) {
    *out << row.name;
}

class PublishFlowTargets : public FlowTest<TargetCase> {};

TEST_P(PublishFlowTargets, settingsBecomeTheHelpersOptions_andThePublicAddressIsOffered) {
    const TargetCase& row = GetParam();
    dir.write("helper/run1", "need password\nask\npublished 10 1\nexit 0\n");
    dir.write("helper/run2", "listed 0\ntext Connected\nexit 0\n");
    flow.settingsAccepted(row.settings, QString(), false);
    prompter.passwords = {QStringLiteral("typed-secret")};
    prompter.answers = {1};
    QSignalSpy closed(&flow, &PublishFlow::progressClosed);
    flow.publish({"<html>the page</html>\r\n", "index.htm", "no page"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() == 1 && !flow.running(); }, 20000)) << row.name;
    std::vector<std::string> args = fileLines(helperFile("args1"));
    ASSERT_GE(args.size(), 2u);
    args.erase(args.begin(), args.begin() + 2);
    EXPECT_EQ(args, row.args) << row.name;
    EXPECT_EQ(fileLines(helperFile("stdin")), std::vector<std::string>{"typed-secret"});
    ASSERT_EQ(prompter.shown.size(), 2u) << ::testing::PrintToString(prompter.shown);
    EXPECT_EQ(prompter.shown[0], row.question);
    EXPECT_EQ(prompter.shown[1], "Your page is published. " + row.confirmation);

    // Test connection gets the same target options, without the page.
    QSignalSpy tested(&flow, &PublishFlow::testResult);
    flow.testConnection(row.settings, QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return tested.count() == 2; }, 20000)) << row.name;
    std::vector<std::string> testArgs = fileLines(helperFile("args2"));
    std::vector<std::string> expected = {"publish", "--test"};
    expected.insert(expected.end(), row.args.begin(), row.args.end());
    expected.erase(std::find(expected.begin(), expected.end(), "--name"),
                   std::find(expected.begin(), expected.end(), "--name") + 2);
    expected.pop_back(); // --save-password is for a publish
    EXPECT_EQ(testArgs, expected) << row.name;
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
}

INSTANTIATE_TEST_SUITE_P(PublishFlow, PublishFlowTargets, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace optiloom::test

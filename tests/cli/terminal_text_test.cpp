// Outside text on the terminal: what a command prints from a file, pasted code, a settings value or a file name
// reaches the terminal with its control characters written as \xHH (the helper records' escaping), never raw.
#include "support/case_name.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace optiloom {
namespace {

using test::RunResult;
using test::TempDir;

// A form with a post action and an email field, for the cases that need the form itself to be
// accepted so the command gets as far as printing the text under test.
constexpr std::string_view kForm = "<form action=\"https://x.example/s\" method=\"post\"><label>E-mail <input "
                                   "type=email name=email></label><button>Join</button></form>";

// One printing path: what names the case, prepare sets up a fresh folder and gives the arguments,
// and shown is the escaped text that must appear.
struct Printer {
    const char* what;
    // Writes what the command reads into the folder and gives its arguments after the program.
    std::function<std::vector<std::string>(const TempDir&)> prepare;
    // How the outside text must show: its control characters escaped.
    std::string shown;
};

// One template using %%TITLE%%, %%AUTORESPONDER%% and %%FREE%%; the folder's path is what
// --app-dir is given.
std::string app(const TempDir& dir) {
    dir.write("Templates/Offer.tem", "<title>%%TITLE%%</title><p>%%AUTORESPONDER%%</p>%%FREE%%");
    return dir.path().string();
}

const std::vector<Printer>& printers() {
    static const std::vector<Printer> rows = {
        {"check-form: a host in the note on other sites",
         [](const TempDir& dir) {
             // ESC [2J inside an image host; the expected text has "2j" in lower case, so the host
             // is printed lowercased with ESC written as \x1b.
             dir.write("form.html", std::string(kForm) + "<img src=\"https://evil\x1b[2J.example/x.png\">");
             return std::vector<std::string>{"check-form", (dir.path() / "form.html").string()};
         },
         "evil\\x1b[2j.example"},
        {"check-form: a field's name",
         [](const TempDir& dir) {
             dir.write("form.html", "<form action=\"https://x.example/s\" method=\"post\"><input type=email "
                                    "name=email placeholder=E><input name=\"first\rname\"><button>Go</button></form>");
             return std::vector<std::string>{"check-form", (dir.path() / "form.html").string()};
         },
         "\"first\\x0dname\""},
        {"check-form: the file's name in an error",
         [](const TempDir& dir) {
             // The file does not exist, so the BEL in its name reaches the terminal only through
             // the error message.
             return std::vector<std::string>{"check-form", (dir.path() / "no\x07such.html").string()};
         },
         "no\\x07such.html"},
        {"check: a Filename echoed back",
         [](const TempDir& dir) {
             return std::vector<std::string>{"check",
                                             "--app-dir",
                                             app(dir),
                                             "--template",
                                             "Offer",
                                             "--set",
                                             "Autoresponder=" + std::string(kForm),
                                             "--set",
                                             "Filename=My\x1b]0;x\x07.htm"};
         },
         "My\\x1b]0;x\\x07.htm"},
        {"check: a settings value that does not convert",
         [](const TempDir& dir) {
             return std::vector<std::string>{"check", "--app-dir", app(dir),        "--template",
                                             "Offer", "--set",     "HSize=1\x1b[1m"};
         },
         "1\\x1b[1m"},
        {"generate: a NUL in a settings file's Title is named",
         [](const TempDir& dir) {
             // The length argument keeps the NUL inside the string; here the expected text is a
             // message naming the entry rather than an escape.
             dir.write("nul.dat", std::string("<%%Title%%>A\0B<%%/Title%%>\r\n<%%HSize%%>34<%%/HSize%%>\r\n", 52));
             return std::vector<std::string>{"generate",
                                             "--app-dir",
                                             app(dir),
                                             "--template",
                                             "Offer",
                                             "--settings",
                                             (dir.path() / "nul.dat").string(),
                                             "--stdout"};
         },
         "The settings entry Title holds a NUL character"},
        {"generate: the Filename in the confirmation",
         [](const TempDir& dir) {
             return std::vector<std::string>{
                 "generate", "--app-dir", app(dir), "--template", "Offer", "--set", "Filename=page\x1b[31m.htm"};
         },
         "page\\x1b[31m.htm"},
        {"generate: a template name not found",
         [](const TempDir& dir) {
             return std::vector<std::string>{"generate",   "--app-dir",    app(dir),
                                             "--template", "Off\x1b[8mer", "--stdout"};
         },
         "Off\\x1b[8mer"},
        {"templates: a file name with a line break",
         [](const TempDir& dir) {
             // The name holds a line break; it is listed with its first letter raised and the LF
             // written as \x0a.
             dir.write("Templates/two\nlines.tem", "<p>x</p>");
             return std::vector<std::string>{"templates", "--app-dir", app(dir)};
         },
         "Two\\x0alines"},
        {"templates check: the file's name",
         [](const TempDir& dir) {
             const auto file = dir.write("bad\x1b[5mname.tem", "<p>%%HEADLINE%%</p>");
             return std::vector<std::string>{"templates", "check", file.string()};
         },
         "bad\\x1b[5mname.tem"},
        {"skin: the file's name",
         [](const TempDir& dir) {
             // No such file exists, so the name reaches the terminal through the error.
             return std::vector<std::string>{"skin", "unpack", (dir.path() / "no\x1bskin.skn").string()};
         },
         "no\\x1bskin.skn"},
        {"an unknown command", [](const TempDir&) { return std::vector<std::string>{"gen\x1b[2Jerate"}; },
         "gen\\x1b[2Jerate"},
    };
    return rows;
}

// A control character other than the line ends the program writes itself (the save confirmation breaks its line
// with LF CR, as the window's message does).
bool hasRawControl(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool ownLineEnd = text[i] == '\n' || (text[i] == '\r' && i > 0 && text[i - 1] == '\n');
        if ((byte < 0x20 && !ownLineEnd) || byte == 0x7F) {
            return true;
        }
    }
    return false;
}

class TerminalText : public ::testing::TestWithParam<Printer> {};

TEST_P(TerminalText, outsideTextIsEscaped) {
    const Printer& printer = GetParam();
    TempDir dir;
    std::vector<std::string> command{OPTILOOM_CLI_PATH};
    // Each case gets its own empty folder, so the files one row writes can't affect another row.
    for (std::string& arg : printer.prepare(dir)) {
        command.push_back(std::move(arg));
    }
    const RunResult result = test::RunProgram(command);
    EXPECT_FALSE(hasRawControl(result.out)) << result.out;
    EXPECT_FALSE(hasRawControl(result.err)) << result.err;
    // Stdout and stderr are searched together, since some paths print the text in a message and
    // others in normal output.
    EXPECT_NE((result.out + result.err).find(printer.shown), std::string::npos) << result.out << result.err;
}

// One test is made for each row of printers().
INSTANTIATE_TEST_SUITE_P(Cli, TerminalText, ::testing::ValuesIn(printers()), test::CaseName<Printer>);

} // namespace
} // namespace optiloom

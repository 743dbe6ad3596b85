/*
 * Checks which addresses count as openable, how the program is taken from a desktop entry's Exec
 * line, and that opening an address starts the right program with it as the only argument. Each
 * OpenInBrowser case builds a fake set of folders, desktop entries and mimeapps.list files, points
 * the default browser at a recorder program, then checks which recorder ran and with what
 * arguments. A recorder's file under root() existing shows that it ran, so a missing file shows
 * nothing was started.
 */
#include "support/fake_desktop.h"
#include "utils/browser.h"

#include <gtest/gtest.h>

namespace optiloom {
namespace {

namespace fs = std::filesystem;
using test::FakeDesktop;

// web is the answer for AddressSchemes::Web and webAndMail for WebAndMail. Shell metacharacters in
// a query are still well formed, but an empty host, a bad port, an unclosed bracket, spaces,
// control bytes or another scheme are refused.
TEST(IsOpenableAddress, onlyWellFormedWebAndMailAddresses) {
    const struct {
        const char* address;
        bool web;
        bool webAndMail;
    } rows[] = {
        {"http://example.com", true, true},
        {"HTTPS://Example.com/path?q=1#top", true, true},
        {"http://user@example.com:8080/", true, true},
        {"http://[::1]:80/", true, true},
        {"http://example.com/?a='x';b=\"y\"&c=$(id)", true, true},
        {"mailto:someone@example.com", false, true},
        {"MAILTO:someone@example.com", false, true},
        {"mailto:", false, false},
        {"", false, false},
        {"example.com", false, false},
        {"http:example.com", false, false},
        {"http://", false, false},
        {"http:///path", false, false},
        {"http://user@/path", false, false},
        {"http://example.com:80x/", false, false},
        {"http://[::1/", false, false},
        {"http://exa mple.com/", false, false},
        {"http://example.com/a b", false, false},
        {"http://example.com/\n", false, false},
        {"http://example.com/\x7f", false, false},
        {"file:///etc/passwd", false, false},
        {"javascript:alert(1)", false, false},
        {"ftp://example.com/", false, false},
        {"/usr/bin/xterm", false, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(IsOpenableAddress(row.address, AddressSchemes::Web), row.web) << row.address;
        EXPECT_EQ(IsOpenableAddress(row.address, AddressSchemes::WebAndMail), row.webAndMail) << row.address;
    }
}

// Exec text is unescaped twice. In the fourth row each doubled backslash first becomes one, and
// then inside the quotes \" \$ and \` stand for the bare characters. An unterminated quote, or a
// line that is only a field code, gives no program.
TEST(ExecProgram, firstWordUnquotedByDesktopEntryRules) {
    const std::pair<const char*, const char*> rows[] = {
        {"firefox %u", "firefox"},
        {"  /usr/bin/firefox --new-window %U", "/usr/bin/firefox"},
        {"\"/opt/My Browser/browser\" --flag %u", "/opt/My Browser/browser"},
        {"\"/opt/a\\\\\"b\\\\$c\\\\`d\" %u", "/opt/a\"b$c`d"},
        {"\"/opt/My\\sBrowser/run\" %u", "/opt/My Browser/run"},
        // The string escapes come first, so an unquoted \s separates words like a space.
        {"/opt/My\\sBrowser/run %u", "/opt/My"},
        {"\"/opt/unterminated %u", ""},
        {"%u", ""},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& [exec, program] : rows) {
        EXPECT_EQ(ExecProgram(exec), program) << exec;
    }
}

// The id named in the mimeapps.list rows; it must match the entry's file name.
constexpr const char* kBrowserId = "fake-browser.desktop";

// A desktop entry for a recording browser whose path has a space, with options and a field code after it.
void installBrowser(const FakeDesktop& desktop, const fs::path& applications, const std::string& record,
                    const std::string& id = kBrowserId) {
    // The recorder's path ends in "<record> browser", with a space, so the Exec line has to be
    // read with its quoting. It records under the name record.
    const fs::path program = desktop.writeRecorder(desktop.root() / "programs" / (record + " browser"), record);
    desktop.write(applications / id,
                  "[Desktop Entry]\nType=Application\nName=Fake\nExec=\"" + program.string() + "\" --new-window %u\n");
}

// Only the Default Applications text/html line may decide; the Added Associations line and the
// text/plain line are there to be ignored. ids is written as given, so it may be a list.
void writeDefaults(const FakeDesktop& desktop, const fs::path& list, const std::string& ids) {
    desktop.write(list, "[Added Associations]\ntext/html=ignored.desktop;\n\n[Default Applications]\n"
                        "text/plain=other.desktop\ntext/html=" +
                            ids + "\n");
}

// --new-window and %u do not reach the program: the address is its sole argument. No "pwned" file
// shows the quotes, $() and backticks in it were never run by a shell.
TEST(OpenInBrowser, startsTheDefaultBrowserWithTheAddressAsItsOnlyArgument) {
    FakeDesktop desktop;
    installBrowser(desktop, desktop.dataDir(2) / "applications", "web");
    writeDefaults(desktop, desktop.configHome() / "mimeapps.list", kBrowserId);
    const std::string address = "https://example.com/a?q='x';b=\"y\"&c=$(touch%20pwned)`id`|x";

    EXPECT_TRUE(OpenInBrowser(address));
    const auto arguments = desktop.recordedArguments("web");
    ASSERT_TRUE(arguments.has_value());
    EXPECT_EQ(*arguments, std::vector<std::string>{address});
    EXPECT_FALSE(fs::exists(desktop.root() / "pwned"));
}

// Rows show: a missing id is skipped for the next, vendor-web.desktop is found in a lower data
// folder, and sub-web.desktop is found as sub/web.desktop with the spaces around it ignored. Each
// list beats the one in dataDir(2).
TEST(OpenInBrowser, mimeappsPrecedenceAndFirstExistingEntryWin) {
    FakeDesktop desktop;
    installBrowser(desktop, desktop.dataHome() / "applications", "home");
    installBrowser(desktop, desktop.dataDir(1) / "applications", "vendor", "vendor-web.desktop");
    // vendor-web.desktop may also live in a subfolder named by the part before the dash.
    installBrowser(desktop, desktop.dataDir(2) / "applications" / "sub", "nested", "web.desktop");
    const struct {
        fs::path list;
        const char* ids;
        const char* record;
    } rows[] = {
        {desktop.configHome() / "mimeapps.list", "missing.desktop;fake-browser.desktop;", "home"},
        {desktop.configDir(2) / "mimeapps.list", "vendor-web.desktop", "vendor"},
        {desktop.dataHome() / "applications" / "mimeapps.list", " sub-web.desktop ; fake-browser.desktop", "nested"},
        {desktop.dataDir(2) / "applications" / "mimeapps.list", "fake-browser.desktop", "home"},
    };
    for (const auto& row : rows) {
        // Clear every list left by the previous row, so only this row's list and the lower one
        // below are present.
        fs::remove_all(desktop.configHome());
        fs::remove_all(desktop.configDir(2));
        fs::remove(desktop.dataHome() / "applications" / "mimeapps.list");
        fs::remove(desktop.dataDir(2) / "applications" / "mimeapps.list");
        // A lower-precedence file always names another browser, which must lose.
        writeDefaults(desktop, desktop.dataDir(2) / "applications" / "mimeapps.list", "vendor-web.desktop");
        // For the last row this overwrites the lower list just written, so its own ids decide.
        writeDefaults(desktop, row.list, row.ids);
        // Rows one and four both expect "home"; removing the file first keeps a run from an
        // earlier row from passing this one.
        fs::remove(desktop.root() / row.record);

        EXPECT_TRUE(OpenInBrowser("http://example.com/")) << row.list;
        const auto arguments = desktop.recordedArguments(row.record);
        ASSERT_TRUE(arguments.has_value()) << row.list;
        EXPECT_EQ(*arguments, std::vector<std::string>{"http://example.com/"});
    }
}

// A Hidden entry in the data home masks the same id in dataDir(2), so no browser is found and its
// Exec=sh is never run.
TEST(OpenInBrowser, hiddenEntryHidesTheSameIdInLowerFolders) {
    FakeDesktop desktop;
    installBrowser(desktop, desktop.dataDir(2) / "applications", "web");
    desktop.write(desktop.dataHome() / "applications" / kBrowserId, "[Desktop Entry]\nHidden=true\nExec=sh\n");
    writeDefaults(desktop, desktop.configHome() / "mimeapps.list", kBrowserId);
    EXPECT_EQ(HtmlBrowserProgram(), "");
    EXPECT_FALSE(OpenInBrowser("http://example.com/"));
}

// A default browser is installed, so each false comes from the address check. mailto is refused
// here, though WebAndMail would accept it.
TEST(OpenInBrowser, refusesWhatIsNotAWebAddressAndStartsNothing) {
    FakeDesktop desktop;
    installBrowser(desktop, desktop.dataDir(1) / "applications", "web");
    writeDefaults(desktop, desktop.configHome() / "mimeapps.list", kBrowserId);
    for (const char* address : {"file:///etc/passwd", "", "mailto:someone@example.com", "http://a b/", "/bin/sh"}) {
        EXPECT_FALSE(OpenInBrowser(address)) << address;
    }
    EXPECT_FALSE(fs::exists(desktop.root() / "web"));
}

// Each step adds one more piece, so each false has a different cause; the last shows that a
// program which cannot be started is reported as false.
TEST(OpenInBrowser, falseWithoutAUsableDefaultBrowser) {
    FakeDesktop desktop;
    EXPECT_FALSE(OpenInBrowser("http://example.com/")) << "no mimeapps.list at all";

    writeDefaults(desktop, desktop.configHome() / "mimeapps.list", "missing.desktop;");
    EXPECT_FALSE(OpenInBrowser("http://example.com/")) << "no desktop entry";

    desktop.write(desktop.dataDir(1) / "applications" / "noexec.desktop", "[Desktop Entry]\nName=x\n");
    writeDefaults(desktop, desktop.configHome() / "mimeapps.list", "noexec.desktop");
    EXPECT_FALSE(OpenInBrowser("http://example.com/")) << "no Exec line";

    desktop.write(desktop.dataDir(1) / "applications" / "gone.desktop",
                  "[Desktop Entry]\nExec=" + (desktop.root() / "no-such-program").string() + " %u\n");
    writeDefaults(desktop, desktop.configHome() / "mimeapps.list", "gone.desktop");
    EXPECT_FALSE(OpenInBrowser("http://example.com/")) << "program cannot be started";
}

// A recorder named xdg-open stands in root/bin. Refused addresses must leave no "opened" file, and
// each accepted one is passed alone even with ; or ' in it.
TEST(OpenWithDesktop, startsXdgOpenWithWebAndMailAddressesOnly) {
    FakeDesktop desktop;
    desktop.writeRecorder(desktop.root() / "bin" / "xdg-open", "opened");
    for (const char* refused : {"file:///etc/passwd", "", "javascript:alert(1)", "smb://host/share"}) {
        EXPECT_FALSE(OpenWithDesktop(refused)) << refused;
    }
    EXPECT_FALSE(fs::exists(desktop.root() / "opened"));
    for (const char* address : {"mailto:someone@example.com?subject=a;b", "https://example.com/x'y"}) {
        // Removed before each run so the check sees this address's arguments only.
        fs::remove(desktop.root() / "opened");
        EXPECT_TRUE(OpenWithDesktop(address)) << address;
        const auto arguments = desktop.recordedArguments("opened");
        ASSERT_TRUE(arguments.has_value()) << address;
        EXPECT_EQ(*arguments, std::vector<std::string>{address});
    }
}

} // namespace
} // namespace optiloom

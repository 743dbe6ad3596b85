// The system launcher against real desktop entries in temporary XDG folders. GIO reads those folders once per
// process, so every launch runs in a child process of its own, through the function Help and the footer links
// call.
#include "branding/link_addresses.h"
#include "desktop/launcher.h"
#include "desktop/openable_address.h"
#include "support/fake_desktop.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace optiloom {
namespace {

namespace fs = std::filesystem;
using test::FakeDesktop;
using Arguments = std::vector<std::string>;

// Each row gives the expected answer under Web alone and under WebAndMail. mailto passes only the
// second. A missing host, a bad port, an unclosed bracket, spaces, control bytes and other schemes
// fail both. Shell characters in the query still pass, since only the address's form is checked;
// the launcher tests check that such characters reach the browser unchanged.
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
    // Both scheme sets are checked for every row, and the address is printed on failure.
    for (const auto& row : rows) {
        EXPECT_EQ(IsOpenableAddress(row.address, AddressSchemes::Web), row.web) << row.address;
        EXPECT_EQ(IsOpenableAddress(row.address, AddressSchemes::WebAndMail), row.webAndMail) << row.address;
    }
}

// Selects which Launcher method the child process calls.
enum class Via {
    Browser,        // Help, Make Money, the banner
    DefaultHandler, // footer links
};

// Opens address through the system launcher in a fresh child process; true when the launcher reported a start.
bool openInChild(Via via, const std::string& address) {
    // Flushing stdio before fork stops buffered output from being written twice, once by each
    // process.
    std::fflush(nullptr);
    // A fresh process per launch makes the launcher see the FakeDesktop folders set up by this
    // test, not those of an earlier one.
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return false;
    }
    // The child reports only through its exit status. _exit skips atexit handlers and stdio
    // flushing, so the test framework state copied from the parent is not torn down or reported a
    // second time.
    if (child == 0) {
        Launcher& launcher = SystemLauncher();
        const bool opened =
            via == Via::Browser ? launcher.openInBrowser(address) : launcher.openWithDefaultHandler(address);
        ::_exit(opened ? 0 : 1);
    }
    int status = 0;
    // waitpid is retried while a signal interrupts it; the loop body is empty on purpose.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal fails here as well as returning false below.
    EXPECT_TRUE(WIFEXITED(status)) << "the launching process crashed";
    // Exit code 0 is what the child returns when the launcher reported a start.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The program recording under record was started with exactly these arguments.
void expectStarted(const FakeDesktop& desktop, const std::string& record, const Arguments& expected) {
    // Empty when the recording program never ran.
    const auto arguments = desktop.recordedArguments(record);
    ASSERT_TRUE(arguments.has_value()) << record << " was not started";
    EXPECT_EQ(*arguments, expected);
}

// A desktop entry named id in applications whose Exec line is exec.
void writeEntry(const FakeDesktop& desktop, const fs::path& applications, const std::string& id,
                const std::string& exec, const std::string& extra = {}) {
    // Name=Fake Browser is what %c expands to; extra is appended after the Exec line, for example
    // Icon=fake-icon.
    desktop.write(applications / id,
                  "[Desktop Entry]\nType=Application\nName=Fake Browser\nExec=" + exec + "\n" + extra);
}

// A recording program and a desktop entry starting it with " %u"; the program records under record.
void installApp(const FakeDesktop& desktop, const fs::path& applications, const std::string& id,
                const std::string& record) {
    // The recording program lives under root/programs/record and writes what it received under
    // record.
    const fs::path program = desktop.writeRecorder(desktop.root() / "programs" / record, record);
    // The %u field code is where the address is placed.
    writeEntry(desktop, applications, id, program.string() + " %u");
}

// A mimeapps.list whose [Default Applications] holds the given "type=ids" lines, after other groups that must
// not count.
void writeDefaults(const FakeDesktop& desktop, const fs::path& list, const std::string& lines) {
    // The Added Associations line and the text/plain default are decoys. Only a text/html line in
    // Default Applications may choose the browser.
    desktop.write(list, "[Added Associations]\ntext/html=ignored.desktop;\n\n[Default Applications]\n"
                        "text/plain=other.desktop\n" +
                            lines + "\n");
}

constexpr const char* kBrowserId = "fake-browser.desktop";
// Characters a shell would act on: the address must reach the browser as one argument, untouched.
const std::string kAddress = "https://example.com/a?q='x';b=\"y\"&c=$(touch%20pwned)`id`|x";

// Each row is an Exec line in a form used by some packaging, and the recorder must see exactly the
// arguments the expanded line yields, with the address as a single argument.
TEST(SystemLauncher, openInBrowser_startsTheDefaultBrowsersWholeExecLine) {
    // In the escapes row the file holds \\\" after C++ unescaping. Reading the key file turns that
    // into \", and Exec quoting then turns it into ", so the browser gets --title=My "Web" $HOME
    // `x`. A \s in the file reads as a space, and %i becomes --icon followed by the Icon value.
    const struct {
        const char* name;
        const char* program; // where the recording program lives, below the desktop's root
        std::string exec;    // "{program}" and "{root}" stand for the paths
        Arguments arguments; // "{address}" stands for the address
    } rows[] = {
        {"snap's env wrapper",
         "bin/firefox",
         "env BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/applications/firefox_firefox.desktop {program} %u",
         {"{address}"}},
        {"Flatpak's file forwarding",
         "bin/flatpak",
         "{program} run --branch=stable --arch=x86_64 --command=firefox --file-forwarding org.mozilla.firefox @@u "
         "%u @@",
         {"run", "--branch=stable", "--arch=x86_64", "--command=firefox", "--file-forwarding", "org.mozilla.firefox",
          "@@u", "{address}", "@@"}},
        {"a quoted path with spaces",
         "programs/My Browser/browser",
         "\"{program}\" --new-window \"--class=Web Browser\" %u",
         {"--new-window", "--class=Web Browser", "{address}"}},
        {"escapes inside quotes",
         "programs/browser",
         "{program} \"--title=My \\\\\"Web\\\\\" \\\\$HOME \\\\`x\\\\`\" %u",
         {"--title=My \"Web\" $HOME `x`", "{address}"}},
        {"a space written as \\s", "programs/My Browser/run", "\"{root}/programs/My\\sBrowser/run\" %u", {"{address}"}},
        {"a list of addresses", "programs/browser", "{program} --new-tab %U", {"--new-tab", "{address}"}},
        {"the name and the icon",
         "programs/browser",
         "{program} --name %c %i %u",
         {"--name", "Fake Browser", "--icon", "fake-icon", "{address}"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeDesktop desktop;
        const fs::path program = desktop.writeRecorder(desktop.root() / row.program, "opened");
        std::string exec = row.exec;
        for (const auto& [key, value] :
             {std::pair{"{program}", program.string()}, std::pair{"{root}", desktop.root().string()}}) {
            // Every occurrence is replaced, with the search starting again from the front after
            // each replacement.
            for (std::size_t at = exec.find(key); at != std::string::npos; at = exec.find(key)) {
                exec.replace(at, std::string_view(key).size(), value);
            }
        }
        // The entry goes in the second data folder, with an Icon line for the %i row.
        writeEntry(desktop, desktop.dataDir(2) / "applications", kBrowserId, exec, "Icon=fake-icon\n");
        writeDefaults(desktop, desktop.configHome() / "mimeapps.list", std::string("text/html=") + kBrowserId);
        Arguments expected = row.arguments;
        // The {address} placeholder becomes the full address; the other expected arguments stay
        // literal.
        for (std::string& argument : expected) {
            if (argument == "{address}") {
                argument = kAddress;
            }
        }

        EXPECT_TRUE(openInChild(Via::Browser, kAddress));
        expectStarted(desktop, "opened", expected);
        // Had any part of the address been run by a shell, $(touch%20pwned) could have created
        // this file.
        EXPECT_FALSE(fs::exists(desktop.root() / "pwned"));
    }
}

TEST(SystemLauncher, openInBrowser_theCurrentDesktopsOwnDefaultsWinInTheirFolder) {
    FakeDesktop desktop;
    // The current-desktop list holds two names, so lists named after either may apply.
    desktop.setCurrentDesktop("ubuntu:GNOME");
    installApp(desktop, desktop.dataDir(1) / "applications", "gnome-web.desktop", "gnome");
    installApp(desktop, desktop.dataDir(1) / "applications", "plain-web.desktop", "plain");
    writeDefaults(desktop, desktop.configHome() / "mimeapps.list", "text/html=plain-web.desktop");
    // Only mimeapps.list itself may add or remove associations; a desktop's own list holds defaults alone.
    desktop.write(desktop.configHome() / "gnome-mimeapps.list",
                  "[Default Applications]\ntext/html=gnome-web.desktop\n");
    // kde-mimeapps.list belongs to no desktop in the current list, so its default must not be
    // used.
    desktop.write(desktop.configHome() / "kde-mimeapps.list", "[Default Applications]\ntext/html=plain-web.desktop\n");

    EXPECT_TRUE(openInChild(Via::Browser, "http://example.com/"));
    expectStarted(desktop, "gnome", Arguments{"http://example.com/"});
    // The program that records as plain must never have run.
    EXPECT_FALSE(fs::exists(desktop.root() / "plain"));
}

// The first row has only an x-scheme-handler/http default, so the http app starts. In the second a
// text/html default is also present and the html app wins.
TEST(SystemLauncher, openInBrowser_theHttpHandlerOnlyWhenNoApplicationOpensHtml) {
    const struct {
        const char* defaults;
        const char* record;
    } rows[] = {
        {"x-scheme-handler/http=http-app.desktop", "http"},
        {"x-scheme-handler/http=http-app.desktop\ntext/html=html-app.desktop", "html"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.defaults);
        FakeDesktop desktop;
        installApp(desktop, desktop.dataDir(1) / "applications", "http-app.desktop", "http");
        installApp(desktop, desktop.dataDir(1) / "applications", "html-app.desktop", "html");
        writeDefaults(desktop, desktop.configHome() / "mimeapps.list", row.defaults);

        EXPECT_TRUE(openInChild(Via::Browser, "http://example.com/"));
        expectStarted(desktop, row.record, Arguments{"http://example.com/"});
    }
}

// Each row puts the winning text/html default in a list of different precedence, while the
// data-dir2 applications list names vendor-web.desktop. Row one skips missing.desktop and finds
// the data-home entry. Row two shows config-dir2 outranking the applications list. Row three
// resolves sub-web.desktop to applications/sub/web.desktop in data-dir2. Row four overwrites the
// decoy list itself.
TEST(SystemLauncher, openInBrowser_mimeappsPrecedenceAndFirstExistingEntryWin) {
    const struct {
        fs::path list; // below the desktop's root
        const char* ids;
        const char* record;
    } rows[] = {
        {"config-home/mimeapps.list", "missing.desktop;fake-browser.desktop;", "home"},
        {"config-dir2/mimeapps.list", "vendor-web.desktop", "vendor"},
        // sub-web.desktop names applications/sub/web.desktop.
        {"data-home/applications/mimeapps.list", "sub-web.desktop;fake-browser.desktop", "nested"},
        {"data-dir2/applications/mimeapps.list", "fake-browser.desktop", "home"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.list);
        FakeDesktop desktop;
        // The same three entries are installed for every row, each recording under its own name.
        installApp(desktop, desktop.dataHome() / "applications", kBrowserId, "home");
        installApp(desktop, desktop.dataDir(1) / "applications", "vendor-web.desktop", "vendor");
        installApp(desktop, desktop.dataDir(2) / "applications" / "sub", "web.desktop", "nested");
        // A lower-precedence file always names another browser, which must lose.
        writeDefaults(desktop, desktop.dataDir(2) / "applications" / "mimeapps.list", "text/html=vendor-web.desktop");
        writeDefaults(desktop, desktop.root() / row.list, std::string("text/html=") + row.ids);

        EXPECT_TRUE(openInChild(Via::Browser, "http://example.com/"));
        expectStarted(desktop, row.record, Arguments{"http://example.com/"});
    }
}

// A Hidden=true entry in the data home with the same id hides the entry in data-dir2, so nothing
// opens and the web program never runs.
TEST(SystemLauncher, openInBrowser_aHiddenEntryHidesTheSameIdInLowerFolders) {
    FakeDesktop desktop;
    installApp(desktop, desktop.dataDir(2) / "applications", kBrowserId, "web");
    desktop.write(desktop.dataHome() / "applications" / kBrowserId,
                  "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\nExec=sh\n");
    writeDefaults(desktop, desktop.configHome() / "mimeapps.list", std::string("text/html=") + kBrowserId);
    EXPECT_FALSE(openInChild(Via::Browser, "http://example.com/"));
    EXPECT_FALSE(fs::exists(desktop.root() / "web"));
}

TEST(SystemLauncher, openInBrowser_refusesWhatIsNotAWebAddressAndStartsNothing) {
    FakeDesktop desktop;
    installApp(desktop, desktop.dataDir(1) / "applications", kBrowserId, "web");
    writeDefaults(desktop, desktop.configHome() / "mimeapps.list", std::string("text/html=") + kBrowserId);
    // Each address is refused before any lookup. mailto fails here even though the default-handler
    // path accepts it.
    for (const char* address : {"file:///etc/passwd", "", "mailto:someone@example.com", "http://a b/", "/bin/sh"}) {
        EXPECT_FALSE(openInChild(Via::Browser, address)) << address;
    }
    EXPECT_FALSE(fs::exists(desktop.root() / "web"));
}

// From the first row to the last: no mimeapps.list at all, a default naming an entry that does not
// exist, an entry without Exec, and an Exec whose program is missing.
TEST(SystemLauncher, openInBrowser_falseWithoutAUsableDefaultBrowser) {
    const struct {
        const char* name;
        const char* entry; // "" for none
    } rows[] = {
        {"no default at all", nullptr},
        {"no desktop entry", ""},
        {"no Exec line", "[Desktop Entry]\nType=Application\nName=x\n"},
        {"a program that does not exist", "[Desktop Entry]\nType=Application\nName=x\nExec={root}/none %u\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeDesktop desktop;
        // A null entry skips the defaults as well, while an empty entry writes the defaults but no
        // desktop file.
        if (row.entry != nullptr) {
            writeDefaults(desktop, desktop.configHome() / "mimeapps.list", std::string("text/html=") + kBrowserId);
            std::string entry = row.entry;
            if (const std::size_t at = entry.find("{root}"); at != std::string::npos) {
                // Only the first {root} is replaced; 6 is the length of "{root}".
                entry.replace(at, 6, desktop.root().string());
            }
            if (!entry.empty()) {
                desktop.write(desktop.dataDir(1) / "applications" / kBrowserId, entry);
            }
        }
        // Every case must report failure rather than crash the child.
        EXPECT_FALSE(openInChild(Via::Browser, "http://example.com/"));
    }
}

// Addresses built by the branding helpers must pass the web check and reach the browser unchanged
// as the only argument.
TEST(SystemLauncher, helpAndMakeMoneyOpenInTheBrowser) {
    for (const std::string& address :
         {HelpAddress("help.example.org"), MakeMoneyAddress("?afid=77"), MakeMoneyAddress("/12345")}) {
        SCOPED_TRACE(address);
        FakeDesktop desktop;
        installApp(desktop, desktop.dataDir(1) / "applications", "browser.desktop", "opened");
        writeDefaults(desktop, desktop.configHome() / "mimeapps.list", "text/html=browser.desktop");
        EXPECT_TRUE(openInChild(Via::Browser, address));
        expectStarted(desktop, "opened", Arguments{address});
    }
    // The search engine home page must also pass the stricter check that footer links go through.
    EXPECT_TRUE(IsOpenableAddress(kSearchEngineHomePage, AddressSchemes::WebAndMail));
}

// The handler comes from x-scheme-handler/<scheme>, with http and https looked up separately. The
// mailto query keeps its semicolon inside one argument.
TEST(SystemLauncher, openWithDefaultHandler_startsTheHandlerOfTheAddressesScheme) {
    const struct {
        const char* address;
        const char* record;
    } rows[] = {
        {"mailto:someone@example.com?subject=a;b", "mail"},
        {"https://example.com/x'y", "https"},
        {"http://example.com/", "http"},
        {kSearchEngineHomePage.data(), "https"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.address);
        FakeDesktop desktop;
        installApp(desktop, desktop.dataDir(1) / "applications", "mail.desktop", "mail");
        installApp(desktop, desktop.dataDir(1) / "applications", "https.desktop", "https");
        installApp(desktop, desktop.dataDir(1) / "applications", "http.desktop", "http");
        writeDefaults(desktop, desktop.configHome() / "mimeapps.list",
                      "x-scheme-handler/mailto=mail.desktop\nx-scheme-handler/https=https.desktop\n"
                      "x-scheme-handler/http=http.desktop");

        EXPECT_TRUE(openInChild(Via::DefaultHandler, row.address));
        expectStarted(desktop, row.record, Arguments{row.address});
    }
}

// Handlers are registered for file, javascript, smb, plain text and directories, so any refused
// address that slipped through would start the recorder.
TEST(SystemLauncher, openWithDefaultHandler_refusesEverythingButWebAndMailAddresses) {
    FakeDesktop desktop;
    installApp(desktop, desktop.dataDir(1) / "applications", "any.desktop", "opened");
    writeDefaults(desktop, desktop.configHome() / "mimeapps.list",
                  "x-scheme-handler/file=any.desktop\nx-scheme-handler/javascript=any.desktop\n"
                  "x-scheme-handler/smb=any.desktop\ntext/plain=any.desktop\ninode/directory=any.desktop");
    for (const char* refused : {"file:///etc/passwd", "", "javascript:alert(1)", "smb://host/share", "/etc"}) {
        EXPECT_FALSE(openInChild(Via::DefaultHandler, refused)) << refused;
    }
    // Checked once after all attempts: the recorder never ran.
    EXPECT_FALSE(fs::exists(desktop.root() / "opened"));
}

} // namespace
} // namespace optiloom

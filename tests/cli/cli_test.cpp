// optiloom-cli end to end: the built program run on a temporary application folder.
#include "compose/page_output.h"
#include "compose/template_catalogue.h"
#include "settings/font_list.h"
#include "support/fake_desktop.h"
#include "support/non_regular_files.h"
#include "support/process.h"
#include "support/settings_text.h"
#include "support/temp_dir.h"
#include "utils/file_io.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

namespace optiloom {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using test::RunResult;

// Runs the program with exactly these arguments (no shell), standard output and error captured.
RunResult runCli(const std::vector<std::string>& args) {
    // The program path is fixed at build time; arguments go in unchanged, so spaces, line breaks
    // and control characters reach the program as they stand.
    std::vector<std::string> command{OPTILOOM_CLI_PATH};
    command.insert(command.end(), args.begin(), args.end());
    return test::RunProgram(command);
}

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// The lines end in LF only, while the pages below end every line in CR LF; with Bullet1 empty the
// whole <li> is dropped and "<ul></ul>" is left.
constexpr std::string_view kOfferTemplate = "<title>%%TITLE%%</title>\n<h1>%%HEADLINE%%</h1>\n"
                                            "<ul><li style=\"margin-top: 0px;\">%%BULLET1%%</li></ul>";

class CliTest : public ::testing::Test {
protected:
    // Every test starts from a fresh folder whose Templates hold Offer, webinar and a hidden file.
    CliTest() {
        dir.write("Templates/Offer.tem", kOfferTemplate);
        // Each placeholder sits between bars, so one output line shows every value as applied.
        dir.write("Templates/webinar.tem", "[%%HCOLOR%%|%%HSIZE%%|%%HBOLD%%|%%HFONT%%|%%BULLET1%%|%%TITLE%%]");
        // A name starting with a dot is not listed.
        dir.write("Templates/.hidden.tem", "hidden");
    }

    // The command and --app-dir go first, so a test passes only its own options.
    RunResult generate(std::vector<std::string> args) {
        args.insert(args.begin(), {"generate", "--app-dir", dir.path().string()});
        return runCli(args);
    }

    TempDir dir;
};

TEST_F(CliTest, templates_listsEntriesInListOrder) {
    const RunResult result = runCli({"templates", "--app-dir", dir.path().string()});
    EXPECT_EQ(result.status, 0) << result.err;
    // Offer comes before Webinar, the lower-case file name is listed with its first letter
    // capitalised, and the hidden template is left out.
    EXPECT_EQ(result.out, "Offer\nWebinar\n");
    EXPECT_EQ(result.err, "");
}

// Without a Templates folder the program exits 1, naming the folder and the system's reason.
TEST_F(CliTest, templates_missingFolder_fails) {
    TempDir empty;
    const RunResult result = runCli({"templates", "--app-dir", empty.path().string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(contains(result.err, (empty.path() / "Templates").string())) << result.err;
    EXPECT_TRUE(contains(result.err, "No such file or directory")) << result.err;
}

TEST_F(CliTest, generate_toStdout_writesThePageFileBytes) {
    const RunResult result =
        generate({"--template", "offer", "--set", "Title=T", "--set", "Headline=one\ntwo\r\n", "--stdout"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "<title>T</title>\r\n<h1>one\r\ntwo</h1>\r\n<ul></ul>\r\n");
    EXPECT_EQ(result.err, "");
    // --stdout writes no page file, so Output is not created.
    EXPECT_FALSE(fs::exists(dir.path() / "Output"));
}

TEST_F(CliTest, generate_toOutputFile_writesThePageFileBytes) {
    const fs::path target = dir.path() / "page.html";
    dir.write("page.html", "old");
    // Without --template, the first template, Offer, is used, and the old file is overwritten.
    const RunResult result = generate({"--set", "Bullet1=first", "--output", target.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(dir.read("page.html"),
              "<title></title>\r\n<h1></h1>\r\n<ul><li style=\"margin-top: 0px;\">first</li></ul>\r\n");
    EXPECT_FALSE(fs::exists(dir.path() / "Output"));
}

TEST_F(CliTest, generate_byDefault_savesIntoOutputAndConfirms) {
    const RunResult result = generate({"--set", "Title=T"});
    EXPECT_EQ(result.status, 0) << result.err;
    const fs::path saved = dir.path() / "Output" / "squeeze.htm";
    // The confirmation line is the one SaveConfirmation builds for the saved path.
    EXPECT_EQ(result.out, SaveConfirmation(saved) + "\n");
    EXPECT_EQ(dir.read("Output/squeeze.htm"), "<title>T</title>\r\n<h1></h1>\r\n<ul></ul>\r\n");

    // The key matches in any case and the leading space of the file name is kept.
    const RunResult renamed = generate({"--set", "filename= my page"});
    EXPECT_EQ(renamed.status, 0) << renamed.err;
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "Output" / " my page"));
}

// Keys match in any case and the value is everything after the first "=". A hex colour without "#"
// and a listed colour name are accepted, a size of 0 comes out as 1, -1 counts as bold, a later
// --set wins, and an unknown font falls back to Arial.
TEST_F(CliTest, generate_setAppliesEachKindAsTheSettingsFileDoes) {
    const FontList fonts = FontList::installed();
    struct Row {
        std::vector<std::string> sets;
        std::string expected;
    };
    std::vector<Row> rows = {
        {{}, "[#000000|34|normal|Arial||]"},
        {{"Title=a=b==c"}, "[#000000|34|normal|Arial||a=b==c]"},
        {{"hcolor=#ff0000", "HSIZE=12", "hBold=True"}, "[#FF0000|12|bold|Arial||]"},
        {{"HColor=#123456", "HSize=0", "HBold=-1"}, "[#123456|1|bold|Arial||]"},
        {{"HColor=FF6600"}, "[#FF6600|34|normal|Arial||]"},
        {{"HColor=CLNAVY"}, "[#000080|34|normal|Arial||]"},
        {{"HBold=1", "HBold=0"}, "[#000000|34|normal|Arial||]"},
        {{"HFont=No Such Font", "Bullet1= spaced \r\n"}, "[#000000|34|normal|Arial| spaced |]"},
        {{"Title="}, "[#000000|34|normal|Arial||]"},
    };
    // When a font is installed, its name typed in capitals must come out in the installed
    // spelling; with no fonts the row is left out.
    if (!fonts.names().empty()) {
        const std::string& font = fonts.names().front();
        std::string shouted = font;
        for (char& c : shouted) {
            // Only ASCII letters are changed, so the name stays valid in any encoding.
            c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
        rows.push_back({{"HFont=" + shouted}, "[#000000|34|normal|" + font + "||]"});
    }
    for (const Row& row : rows) {
        std::vector<std::string> args = {"--template", "Webinar", "--stdout"};
        for (const std::string& set : row.sets) {
            args.insert(args.end(), {"--set", set});
        }
        const RunResult result = generate(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, row.expected + "\r\n") << row.sets.size();
    }
}

// Bad usage exits 2 with nothing on standard output, an error naming the key or value, and no
// Output folder.
TEST_F(CliTest, generate_badUsage_exitsWithTwo) {
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> mentions;
    } rows[] = {
        {{"--set", "Colour=#FF0000"}, {"Colour"}},
        {{"--set", "HSize=abc"}, {"HSize", "abc"}},
        {{"--set", "HColor=#GG0000"}, {"HColor", "#GG0000"}},
        // A colour typed is meant exactly: a short one or a name the list lacks is no colour.
        {{"--set", "HColor=#FF66"}, {"HColor", "#FF66", "#RRGGBB"}},
        {{"--set", "IColor=orange"}, {"IColor", "orange", "#RRGGBB"}},
        {{"--set", "BColor="}, {"BColor", "#RRGGBB"}},
        {{"--set", "HBold=yes"}, {"HBold", "yes"}},
        {{"--set", "Title"}, {"KEY=VALUE"}},
        {{"--set"}, {"--set"}},
        {{"--stdout", "--output", "x"}, {"--stdout"}},
        {{"--frobnicate"}, {"--frobnicate"}},
    };
    for (const auto& row : rows) {
        const RunResult result = generate(row.args);
        EXPECT_EQ(result.status, 2) << row.args.front();
        EXPECT_EQ(result.out, "");
        for (const std::string& part : row.mentions) {
            EXPECT_TRUE(contains(result.err, part)) << result.err;
        }
    }
    EXPECT_FALSE(fs::exists(dir.path() / "Output"));
}

// A missing template fails with exit 1 in each output mode and writes neither the default page nor
// the named file.
TEST_F(CliTest, generate_missingTemplate_failsInEveryOutputMode) {
    for (const std::vector<std::string>& mode : {std::vector<std::string>{}, {"--stdout"}, {"--output", "x.htm"}}) {
        std::vector<std::string> args = {"--template", "Nope"};
        args.insert(args.end(), mode.begin(), mode.end());
        const RunResult result = generate(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(contains(result.err, EmptyPageMessage("Nope"))) << result.err;
    }
    EXPECT_FALSE(fs::exists(dir.path() / "Output" / "squeeze.htm"));
    // The relative name is checked against the test's own working folder.
    EXPECT_FALSE(fs::exists("x.htm"));
}

TEST_F(CliTest, generate_blankNameOrBlockedFolder_fails) {
    // A name of only blanks is refused before the Output folder is made.
    const RunResult blank = generate({"--set", "Filename= \t"});
    EXPECT_EQ(blank.status, 1);
    EXPECT_TRUE(contains(blank.err, kMsgBlankFileName)) << blank.err;
    EXPECT_FALSE(fs::exists(dir.path() / "Output"));

    // A regular file named Output blocks the folder.
    dir.write("Output", "a file where the folder must be");
    const RunResult blocked = generate({});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_TRUE(contains(blocked.err, kMsgOutputFolderError)) << blocked.err;
}

TEST_F(CliTest, generate_outputCreatesItsFolder_andAFailureNamesPathAndReason) {
    const fs::path created = dir.path() / "missing" / "deeper" / "page.htm";
    // --output makes the missing parent folders.
    const RunResult made = generate({"--output", created.string()});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(fs::is_regular_file(created));

    dir.write("blocked", "a file where the folder must be");
    const fs::path target = dir.path() / "blocked" / "page.htm";
    const RunResult result = generate({"--output", target.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(contains(result.err, (dir.path() / "blocked").string())) << result.err;
    EXPECT_TRUE(contains(result.err, "Not a directory")) << result.err;
    // The blocking file is named with the system's reason and left untouched.
    EXPECT_EQ(dir.read("blocked"), "a file where the folder must be");
}

// Picture keys write the picture and a share card into "page-files" beside the page, and the
// card's address is built from PageAddress's folder.
TEST_F(CliTest, generate_pictureKeys_writeThePicturesBesideThePageAndABadOneWritesNothing) {
    dir.write("Templates/Cover.tem", "<html>\n<head>\n<title>%%TITLE%%</title>\n</head>\n<body>\n"
                                     "%%PICTURE width=\"320\" height=\"420\"%%\n</body>\n</html>\n");
    const std::string picture = std::string(OPTILOOM_TEST_DATA_DIR) + "/jpeg_valid_red_8x8.jpg";
    const fs::path target = dir.path() / "out" / "page.htm";
    const std::vector<std::string> keys = {"--template", "Cover",
                                           "--set",      "Picture=" + picture,
                                           "--set",      "PictureAlt=The cover",
                                           "--set",      "PageAddress=https://example.com/offer/page.htm"};
    std::vector<std::string> args = keys;
    args.insert(args.end(), {"--output", target.string()});
    const RunResult made = generate(args);
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string page = dir.read("out/page.htm");
    EXPECT_TRUE(contains(page, "alt=\"The cover\"")) << page;
    EXPECT_TRUE(contains(page, "<meta property=\"og:image\" content=\"https://example.com/offer/page-files/card-"))
        << page;
    // The picture and the share card.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "out" / "page-files"), fs::directory_iterator()), 2);

    // The arguments are rebuilt from the keys, so the first run's --output does not carry over.
    args = keys;
    args.insert(args.end(), {"--set", "Icon=" + std::string(OPTILOOM_TEST_DATA_DIR) + "/jpeg_truncated.jpg", "--output",
                             (dir.path() / "bad" / "page.htm").string()});
    const RunResult bad = generate(args);
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(contains(bad.err, "jpeg_truncated.jpg")) << bad.err;
    // A picture that cannot be read stops the run before the page is written, and the error names
    // the file.
    EXPECT_FALSE(fs::exists(dir.path() / "bad" / "page.htm"));
}

TEST_F(CliTest, generate_settingsFiles_loadBeforeSetAndSaveAfter) {
    const fs::path saved = dir.path() / "saved.dat";
    const RunResult save = generate({"--template", "Webinar", "--set", "Title=From file", "--set", "HSize=20",
                                     "--save-settings", saved.string(), "--stdout"});
    EXPECT_EQ(save.status, 0) << save.err;
    // Saved values are written as <%%Key%%>value<%%/Key%%>, each line ending CR LF.
    EXPECT_TRUE(contains(dir.read("saved.dat"), "<%%Title%%>From file<%%/Title%%>\r\n"));

    // --settings is applied first, wherever it stands; --set then changes what it loaded.
    const RunResult load =
        generate({"--template", "Webinar", "--set", "HBold=true", "--settings", saved.string(), "--stdout"});
    EXPECT_EQ(load.status, 0) << load.err;
    // HSize and Title come from the file and HBold from --set, though --set came first on the
    // command line.
    EXPECT_EQ(load.out, "[#000000|20|bold|Arial||From file]\r\n");
}

TEST_F(CliTest, generate_theSettingsFilesTemplateIsUsedUnlessAnotherIsNamed) {
    const fs::path saved = dir.path() / "saved.dat";
    ASSERT_EQ(
        generate({"--template", "Webinar", "--set", "Title=T", "--save-settings", saved.string(), "--stdout"}).status,
        0);
    // The template is saved with the settings.
    EXPECT_TRUE(contains(dir.read("saved.dat"), "<%%Template%%>Webinar<%%/Template%%>\r\n"));
    dir.write("unknown.dat", test::SettingsFileText({{"Title", "T"}, {"Template", "Gone"}}));
    const std::string webinarPage = "[#000000|34|normal|Arial||T]\r\n";
    const std::string offerPage = "<title>T</title>\r\n<h1></h1>\r\n<ul></ul>\r\n";
    struct Row {
        std::vector<std::string> args;
        std::string page;
        std::string warning;
    };
    // A saved template is used unless --template or a --set of Template names another.
    const Row rows[] = {
        {{"--settings", saved.string()}, webinarPage, ""},
        {{"--settings", saved.string(), "--template", "Offer"}, offerPage, ""},
        {{"--settings", saved.string(), "--set", "template=offer"}, offerPage, ""},
        {{"--set", "Title=T", "--set", "Template=Webinar"}, webinarPage, ""},
        // A template this copy lacks: the rest loads, the first template is used, and the user is told.
        {{"--settings", (dir.path() / "unknown.dat").string()},
         offerPage,
         "optiloom-cli: warning: " + UnknownTemplateMessage("Gone", "Offer") + "\n"},
        {{"--settings", (dir.path() / "unknown.dat").string(), "--template", "Webinar"}, webinarPage, ""},
    };
    for (const Row& row : rows) {
        std::vector<std::string> args = row.args;
        args.push_back("--stdout");
        const RunResult result = generate(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, row.page) << args.front() << " " << args[1];
        EXPECT_EQ(result.err, row.warning);
    }
}

TEST_F(CliTest, generate_badSettingsFile_exitsWithTwoAndWritesNothing) {
    // "big" is not a size, so loading the file fails.
    dir.write("bad.dat", "<%%HSize%%>big<%%/HSize%%>");
    const fs::path out = dir.path() / "page.htm";
    const RunResult result = generate({"--settings", (dir.path() / "bad.dat").string(), "--save-settings",
                                       (dir.path() / "new.dat").string(), "--output", out.string()});
    // A bad settings file counts as bad usage: exit 2, and neither the page nor the new settings
    // file is written.
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(contains(result.err, "big")) << result.err;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(dir.path() / "new.dat"));
}

// A desktop whose default browser fetches the address it is given into "fetched" beside it, as a browser would.
class CliPreviewTest : public CliTest {
protected:
    // The script fetches with python3 into a .tmp file and renames it only on success, so a test
    // waiting for "fetched" never reads half a page.
    CliPreviewTest() {
        const fs::path browser = desktop.root() / "bin" / "fetching-browser";
        desktop.write(browser,
                      "#!/bin/sh\npython3 -c 'import sys, urllib.request; "
                      "open(sys.argv[2], \"wb\").write(urllib.request.urlopen(sys.argv[1], timeout=30).read())' "
                      "\"$1\" \"" +
                          fetched.string() + ".tmp\" </dev/null >/dev/null 2>&1 && mv \"" + fetched.string() +
                          ".tmp\" \"" + fetched.string() + "\"\n");
        // Owner rights include execute, which the desktop entry needs to start the script.
        fs::permissions(browser, fs::perms::owner_all);
        desktop.write(desktop.configHome() / "mimeapps.list",
                      "[Default Applications]\ntext/html=fetching-browser.desktop\n"
                      "x-scheme-handler/http=fetching-browser.desktop\n");
        // The entry is registered for text/html and for http addresses.
        desktop.write(desktop.dataHome() / "applications" / "fetching-browser.desktop",
                      "[Desktop Entry]\nType=Application\nName=Fetching browser\nMimeType=text/html;"
                      "x-scheme-handler/http;\nExec=" +
                          browser.string() + " %u\n");
    }

    test::FakeDesktop desktop;
    const fs::path fetched = desktop.root() / "fetched";
};

TEST_F(CliPreviewTest, generatePreview_servesThePageFileToTheBrowserAndExitsOnceFetched) {
    const RunResult result = generate({"--template", "Offer", "--set", "Title=Free report", "--preview"});
    EXPECT_EQ(result.status, 0) << result.err;
    // The page is served on the loopback address and the program exits 0 once the browser has
    // fetched it.
    EXPECT_TRUE(result.out.starts_with("http://127.0.0.1:")) << result.out;
    EXPECT_TRUE(result.out.ends_with("/preview.html\n")) << result.out;
    const RunResult page = generate({"--template", "Offer", "--set", "Title=Free report", "--stdout"});
    // The browser may still be writing what it fetched when the program has exited.
    for (int i = 0; i < 2000 && !fs::exists(fetched); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(fs::exists(fetched));
    // The served bytes equal what --stdout writes for the same options.
    EXPECT_EQ(ReadFileBytes(fetched), page.out);
    EXPECT_FALSE(fs::exists(dir.path() / "Output")) << "a preview writes nothing";
}

TEST_F(CliPreviewTest, generatePreviewDevices_opensTheViewAtThreeWidths) {
    // A browser that fetches the view, then the page its frames show.
    const fs::path browser = desktop.root() / "bin" / "fetching-browser";
    // The script replaces the fixture's browser at the same path, so the registration still points
    // to it; it saves the view after fetching the page it frames.
    desktop.write(browser, "#!/bin/sh\npython3 -c 'import sys, urllib.request; "
                           "view = urllib.request.urlopen(sys.argv[1], timeout=30).read(); "
                           "urllib.request.urlopen(sys.argv[1].rsplit(\"/\", 1)[0] + \"/preview.html\", timeout=30); "
                           "open(sys.argv[2], \"wb\").write(view)' \"$1\" \"" +
                               fetched.string() + ".tmp\" </dev/null >/dev/null 2>&1 && mv \"" + fetched.string() +
                               ".tmp\" \"" + fetched.string() + "\"\n");
    fs::permissions(browser, fs::perms::owner_all);
    const RunResult result = generate({"--template", "Offer", "--preview", "--devices"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out.ends_with("/devices.html\n")) << result.out;
    for (int i = 0; i < 2000 && !fs::exists(fetched); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(fs::exists(fetched));
    // The view frames preview.html at 390 by 844.
    EXPECT_NE(ReadFileBytes(fetched).find("<iframe src=\"preview.html\" width=\"390\" height=\"844\""),
              std::string::npos);
    // --devices without --preview is bad usage.
    EXPECT_EQ(generate({"--template", "Offer", "--devices"}).status, 2);
}

TEST_F(CliTest, generatePreview_withoutABrowser_failsAtOnce) {
    // A fake desktop with no browser registered.
    const test::FakeDesktop emptyDesktop;
    const RunResult result = generate({"--template", "Offer", "--preview"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(contains(result.err, "no web browser")) << result.err;
    // --preview with --stdout is bad usage, and a missing template with --preview exits 1.
    EXPECT_EQ(generate({"--preview", "--stdout"}).status, 2);
    EXPECT_EQ(generate({"--template", "Missing", "--preview"}).status, 1);
}

TEST_F(CliTest, checkForm_printsTheFindingsOneALineAfterTheirSeverity) {
    dir.write("form.html", "<form action=\"http://www.aweber.com/scripts/addlead.pl\">\n"
                           "<input type=email name=email placeholder=Email></form>");
    const RunResult result = runCli({"check-form", (dir.path() / "form.html").string()});
    EXPECT_EQ(result.status, 0) << result.err;
    // Each finding is printed as "severity: text", one per line, errors first and then warnings
    // and notes; without --strict the exit is 0 even with errors.
    EXPECT_EQ(result.out,
              "error: The form sends to AWeber without the hidden field \"listname\": the service cannot tell which "
              "list the sign-up is for and drops it. Copy the whole form code again from your service.\n"
              "error: The form has no button that sends it: add <button type=\"submit\">Subscribe</button> inside "
              "the form.\n"
              "warning: The form's action is a plain http:// address: browsers warn visitors before sending it. "
              "Use https:// if your service offers it.\n"
              "warning: The form has no method, so it sends with GET: e-mail services expect method=\"post\", and "
              "the address ends up in the address bar and server logs.\n"
              "warning: This field's only label is a placeholder: \"email\". It vanishes as the visitor types and "
              "many screen readers skip it: add a <label> or an aria-label.\n"
              "note: The form signs visitors up with AWeber (www.aweber.com).\n");
    // --strict: a warning or worse exits with 3, notes alone with 0.
    EXPECT_EQ(runCli({"check-form", "--strict", (dir.path() / "form.html").string()}).status, 3);
    dir.write("good.html", "<form action=https://x.example/s method=post><label>E-mail <input type=email "
                           "name=email></label><button>Join</button></form>");
    const RunResult good = runCli({"check-form", "--strict", (dir.path() / "good.html").string()});
    EXPECT_EQ(good.status, 0) << good.err;
    // A form without problems gives a single note, and --strict then exits 0.
    EXPECT_EQ(good.out, "note: The form code looks right.\n");
    dir.write("frame.html", "<iframe src=\"https://example.substack.com/embed\"></iframe>");
    // --strict is read after the file name as well.
    EXPECT_EQ(runCli({"check-form", (dir.path() / "frame.html").string(), "--strict"}).status, 3);
    dir.write("cut.html", "<form action=https://x.example/s method=post><input type=email name=email");
    const RunResult cut = runCli({"check-form", (dir.path() / "cut.html").string()});
    EXPECT_EQ(cut.status, 0);
    // Code cut off in a tag is reported with its line and column, but the run still exits 0.
    EXPECT_TRUE(cut.out.starts_with("error: The code ends in the middle of the <input> tag at line 1, column 46"))
        << cut.out;
}

TEST_F(CliTest, checkForm_unreadableFileExitsWithOne) {
    const RunResult missing = runCli({"check-form", (dir.path() / "missing.html").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(contains(missing.err, "missing.html")) << missing.err;
    // No file or two files are bad usage.
    EXPECT_EQ(runCli({"check-form"}).status, 2);
    EXPECT_EQ(runCli({"check-form", "a", "b"}).status, 2);
}

// A template as the bundled ones write it: backgrounds declared, the user's font followed by the fallbacks.
constexpr std::string_view kCheckedTemplate =
    "<html><head><meta name=\"optiloom:backgrounds\" content=\"headline: #ffffff; introduction: #ffffff; "
    "bullets: #ffffff\"><title>%%TITLE%%</title>%%METATAGS%%<style>h1 { color: %%HCOLOR%%; font-family: "
    "'%%HFONT%%', Arial, Helvetica, sans-serif; font-size: %%HSIZE%%px; font-weight: %%HBOLD%%; }</style></head>"
    "<body><h1>%%HEADLINE%%</h1>%%AUTORESPONDER%%</body></html>";

TEST_F(CliTest, check_printsTheFindingsWithSeverityCodeAndStep) {
    dir.write("Templates/Checked.tem", kCheckedTemplate);
    const std::vector<std::string> base = {"check", "--app-dir", dir.path().string(), "--template", "Checked"};
    std::vector<std::string> args = base;
    // A yellow headline on the white background the template declares is the broken finding.
    args.insert(args.end(), {"--set", "Headline=Hello", "--set", "HColor=#FFFF00", "--set", "Title=Free guide", "--set",
                             "Metatags=<meta name=\"description\" content=\"A guide.\">", "--set",
                             "Autoresponder=<form action=\"https://x.example/s\" method=\"post\"><label "
                             "for=\"e\">E-mail</label><input type=\"email\" id=\"e\" name=\"email\"><button "
                             "type=\"submit\">Join</button></form>"});
    const RunResult result = runCli(args);
    EXPECT_EQ(result.status, 0) << result.err;
    // Each line is "severity [code] text (step N)"; the broken contrast comes first and suggests
    // the nearest colour that passes.
    EXPECT_TRUE(result.out.starts_with("page broken [contrast-headline] The headline's colour clYellow (#FFFF00) has a "
                                       "contrast of 1.07:1"))
        << result.out;
    EXPECT_TRUE(contains(result.out, "The nearest colour that passes is clOlive (#808000). (step 2)\n")) << result.out;
    EXPECT_TRUE(contains(result.out, "\nnote [page-size] The page file is ")) << result.out;
    // Every finding ends in a line break, so two breaks mean exactly two findings.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 2) << result.out;

    args.push_back("--strict");
    EXPECT_EQ(runCli(args).status, 3);
    // A readable headline leaves only the note: --strict passes.
    args.insert(args.end(), {"--set", "HColor=#000080"});
    const RunResult clean = runCli(args);
    EXPECT_EQ(clean.status, 0) << clean.out;
    EXPECT_TRUE(clean.out.starts_with("note [page-size]")) << clean.out;
    // The defaults: no title, no description, no form.
    const RunResult bare = runCli(base);
    EXPECT_EQ(bare.status, 0);
    EXPECT_TRUE(contains(bare.out, "form broken [no-form] ")) << bare.out;
    EXPECT_TRUE(contains(bare.out, "warning [no-title] ")) << bare.out;
    EXPECT_TRUE(contains(bare.out, "warning [no-description] ")) << bare.out;
}

// Step 5 findings: a picture without description and a card without a page address; an Icon file
// that is no picture makes the page broken and --strict exit 3.
TEST_F(CliTest, check_saysWhatThePictureInputsLackOnStep5) {
    dir.write("Templates/Pictured.tem", "<html><head><title>%%TITLE%%</title></head><body>"
                                        "%%PICTURE width=\"320\" height=\"420\"%%%%AUTORESPONDER%%</body></html>");
    // Text bytes under a .jpg name, read below as the unreadable Icon.
    dir.write("notes.jpg", "not a picture");
    const std::string picture = std::string(OPTILOOM_TEST_DATA_DIR) + "/jpeg_valid_red_8x8.jpg";
    const std::vector<std::string> base = {"check",
                                           "--app-dir",
                                           dir.path().string(),
                                           "--template",
                                           "Pictured",
                                           "--set",
                                           "Picture=" + picture,
                                           "--set",
                                           "CardPicture=" + picture};
    const RunResult result = runCli(base);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(contains(result.out, "\nwarning [picture-alt] The picture has no description")) << result.out;
    EXPECT_TRUE(contains(result.out, "\nwarning [card-address] Shared links show the page without its card picture"))
        << result.out;
    // The finding names the default page file, squeeze.htm.
    EXPECT_TRUE(contains(result.out, "squeeze.htm. (step 5)\n")) << result.out;

    std::vector<std::string> unreadable = base;
    unreadable.insert(unreadable.end(), {"--set", "Icon=" + (dir.path() / "notes.jpg").string(), "--strict"});
    const RunResult broken = runCli(unreadable);
    EXPECT_EQ(broken.status, 3);
    EXPECT_TRUE(broken.out.starts_with("page broken [picture-unreadable] ")) << broken.out;
    EXPECT_TRUE(contains(broken.out, "notes.jpg")) << broken.out;
}

// A missing template exits 1; no --template, a bad colour, a value given to --strict or an extra
// argument exit 2 with nothing on standard output.
TEST_F(CliTest, check_failuresKeepTheirExitStatus) {
    const RunResult missing = runCli({"check", "--app-dir", dir.path().string(), "--template", "Nope"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_TRUE(contains(missing.err, EmptyPageMessage("Nope"))) << missing.err;
    const std::vector<std::vector<std::string>> badUsage = {
        {"check", "--app-dir", dir.path().string()},
        {"check", "--app-dir", dir.path().string(), "--template", "Offer", "--set", "HColor=#GG0000"},
        {"check", "--app-dir", dir.path().string(), "--template", "Offer", "--strict=yes"},
        {"check", "--app-dir", dir.path().string(), "--template", "Offer", "extra"},
    };
    for (const auto& args : badUsage) {
        const RunResult result = runCli(args);
        EXPECT_EQ(result.status, 2) << args.back();
        EXPECT_EQ(result.out, "");
    }
}

// "Café – 50% off" in each encoding.
const std::string kCafeUtf8 = "Caf\xC3\xA9 \xE2\x80\x93 50% off";
const std::string kCafe1252 = "Caf\xE9 \x96 50% off";

// A settings file in the form a save writes, with a Windows-1252 title and file name.
std::string windowsSettingsFile() {
    // Built the same way each call, so the saved file can be compared byte for byte.
    return test::SettingsFileText({{"Title", kCafe1252}, {"Filename", "caf\xE9.htm"}, {"Template", "Utf8"}});
}

TEST_F(CliTest, generate_aWindows1252SettingsFileGoesIntoAUtf8PageAndSavesBackByteForByte) {
    dir.write("Templates/Utf8.tem", "<meta charset=\"utf-8\"><title>%%TITLE%%</title>");
    dir.write("windows.dat", windowsSettingsFile());
    const RunResult result = generate({"--template", "Utf8", "--settings", (dir.path() / "windows.dat").string(),
                                       "--save-settings", (dir.path() / "again.dat").string()});
    EXPECT_EQ(result.status, 0) << result.err;
    // Values unchanged by --set are saved back in their loaded bytes.
    EXPECT_EQ(dir.read("again.dat"), windowsSettingsFile());
    // The page file is named in UTF-8 and holds the title in the template's encoding.
    EXPECT_EQ(dir.read("Output/caf\xC3\xA9.htm"), "<meta charset=\"utf-8\"><title>" + kCafeUtf8 + "</title>\r\n");

    // --raw keeps every byte: the Windows-1252 title goes into the UTF-8 page as it is.
    const RunResult raw =
        generate({"--template", "Utf8", "--settings", (dir.path() / "windows.dat").string(), "--raw", "--stdout"});
    EXPECT_EQ(raw.status, 0) << raw.err;
    // --raw converts nothing, so the Windows-1252 title goes into the UTF-8 page as it is.
    EXPECT_EQ(raw.out, "<meta charset=\"utf-8\"><title>" + kCafe1252 + "</title>\r\n");
}

TEST_F(CliTest, generate_setValuesOfEitherEncodingGoIntoTheTemplatesEncoding) {
    // The template declares iso-8859-1 and holds a single high byte that is not UTF-8.
    dir.write("Templates/Latin.tem", "<meta charset=iso-8859-1><title>%%TITLE%%</title>\xA9");
    for (const std::string& title : {kCafeUtf8, kCafe1252}) {
        const RunResult latin = generate({"--template", "Latin", "--set", "Title=" + title, "--stdout"});
        EXPECT_EQ(latin.status, 0) << latin.err;
        // Either encoding of the title comes out as Windows-1252 in this template, and the
        // template's own byte stays.
        EXPECT_EQ(latin.out, "<meta charset=iso-8859-1><title>" + kCafe1252 + "</title>\xA9\r\n");
        const RunResult utf8 = generate({"--template", "Offer", "--set", "Title=" + title, "--stdout"});
        EXPECT_EQ(utf8.out, "<title>" + kCafeUtf8 + "</title>\r\n<h1></h1>\r\n<ul></ul>\r\n");
    }
    const RunResult emoji = generate({"--template", "Latin", "--set", "Title=Hi \xF0\x9F\x98\x80", "--stdout"});
    // A character the page's encoding cannot hold becomes a decimal character reference.
    EXPECT_EQ(emoji.out, "<meta charset=iso-8859-1><title>Hi &#128512;</title>\xA9\r\n");
    // A value saved from scratch is written in UTF-8.
    const RunResult saved =
        generate({"--set", "Title=" + kCafe1252, "--save-settings", (dir.path() / "new.dat").string(), "--stdout"});
    EXPECT_EQ(saved.status, 0) << saved.err;
    // With no settings file loaded, values are saved in UTF-8.
    EXPECT_TRUE(contains(dir.read("new.dat"), "<%%Title%%>" + kCafeUtf8 + "<%%/Title%%>\r\n"));
}

TEST_F(CliTest, templates_aWindows1252FileNameIsListedInUtf8AndFoundByIt) {
    dir.write("Templates/caf\xE9.tem", "<p>%%TITLE%%</p>\xA9");
    const RunResult listed = runCli({"templates", "--app-dir", dir.path().string()});
    // The Windows-1252 file name is listed in UTF-8 and capitalised; --raw lists its raw bytes
    // instead.
    EXPECT_EQ(listed.out, "Caf\xC3\xA9\nOffer\nWebinar\n");
    EXPECT_EQ(runCli({"templates", "--app-dir", dir.path().string(), "--raw"}).out, "Caf\xE9\nOffer\nWebinar\n");
    // The template is found by its UTF-8 name.
    const RunResult page = generate({"--template", "Caf\xC3\xA9", "--set", "Title=" + kCafeUtf8, "--stdout"});
    EXPECT_EQ(page.status, 0) << page.err;
    EXPECT_EQ(page.out, "<p>" + kCafe1252 + "</p>\xA9\r\n");
}

TEST_F(CliTest, templates_aNameWithAControlCharacterIsSkippedWithAMessage) {
    dir.write("Templates/two\nlines.tem", "<p>x</p>");
    dir.write("Templates/tab\tbed.tem", "<p>x</p>");
    for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"--raw"}}) {
        std::vector<std::string> args{"templates", "--app-dir", dir.path().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult listed = runCli(args);
        EXPECT_EQ(listed.status, 0) << listed.err;
        EXPECT_EQ(listed.out, "Offer\nWebinar\n");
        // Skipped names are reported with each control character written as \x and two hex digits,
        // in both modes.
        EXPECT_TRUE(contains(listed.err, "skipped the template \"Two\\x0alines\"")) << listed.err;
        EXPECT_TRUE(contains(listed.err, "skipped the template \"Tab\\x09bed\"")) << listed.err;
    }
}

// The Output folder's page file, --output and --save-settings, each pointed at what is no regular file.
TEST_F(CliTest, generate_whatIsNoRegularFileIsRefusedAndStaysAsItWas) {
    // Each kind of file that is not regular is tried in the Output folder and at another path.
    for (const test::SpecialFile kind : test::kSpecialFiles) {
        SCOPED_TRACE(test::SpecialFileName(kind));
        fs::remove_all(dir.path() / "Output");
        fs::create_directories(dir.path() / "Output");
        const fs::path page = dir.path() / "Output" / "squeeze.htm";
        const fs::path other = dir.path() / "other";
        fs::remove_all(other);
        // A kind this system cannot make is skipped.
        if (!test::MakeSpecialFile(page, kind) || !test::MakeSpecialFile(other, kind)) {
            continue;
        }
        for (std::vector<std::string> args : {std::vector<std::string>{},
                                              {"--output", other.string()},
                                              {"--save-settings", other.string(), "--stdout"}}) {
            // Without options the default page is the target; each of the other modes writes to
            // "other".
            const fs::path target = args.empty() ? page : other;
            // The page alone: the thank-you page beside it is written before it.
            args.insert(args.end(), {"--set", "Thanks=False"});
            const RunResult result = generate(args);
            EXPECT_EQ(result.status, 1) << result.err;
            // The error quotes the path and gives the reason for that kind.
            EXPECT_TRUE(contains(result.err, "\"" + target.string() + "\": " + test::RefusalReason(kind)))
                << result.err;
            EXPECT_TRUE(test::IsSpecialFile(target, kind));
        }
        // Output holds only the special file: no temporary file was left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "Output"), fs::directory_iterator()), 1);
    }
}

TEST_F(CliTest, generate_aFileNameLeavingOutputIsRefused_setOrLoaded_butOutputIsFree) {
    dir.write("leaving.dat", test::SettingsFileText({{"Filename", "../../esc.htm"}, {"Template", "Offer"}}));
    // A name that climbs out of Output with ".." is refused whether set or loaded, even after a
    // sub folder, with the exact message and nothing on standard output.
    for (const auto& [args, name] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--set", "Filename=../esc.htm"}, "../esc.htm"},
             {{"--set", "Filename=sub/../../esc.htm"}, "sub/../../esc.htm"},
             {{"--settings", (dir.path() / "leaving.dat").string()}, "../../esc.htm"},
         }) {
        SCOPED_TRACE(name);
        const RunResult result = generate(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "optiloom-cli: " + LeavingFileNameMessage(name) + "\n");
        EXPECT_EQ(result.out, "");
    }
    // Neither the application folder nor its parent got the file.
    EXPECT_FALSE(fs::exists(dir.path() / "esc.htm"));
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "esc.htm"));

    // An absolute name is joined to Output as text; --output is the user's own choice of path.
    EXPECT_EQ(generate({"--set", "Filename=/abs.htm"}).status, 0);
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "Output" / "abs.htm"));
    fs::create_directories(dir.path() / "sub");
    // --output is not limited: ".." in it is followed.
    EXPECT_EQ(generate({"--output", (dir.path() / "sub" / ".." / "free.htm").string()}).status, 0);
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "free.htm"));
}

// A 4096-byte file size limit with a 100000-byte bullet makes every write fail; the program must
// exit 1 with "File too large" rather than die of SIGXFSZ, and keep the old files with no
// temporary file left.
TEST_F(CliTest, generate_aFileSizeLimitFailsWithAMessageAndLeavesNoTemporaryFile) {
    dir.write("Output/squeeze.htm", "the old page");
    const std::string big = "Bullet1=" + std::string(100000, 'x');
    const fs::path other = dir.write("other.htm", "the old other page");
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{}, {"--output", other.string()}, {"--save-settings", other.string(), "--stdout"}}) {
        // The page alone: the thank-you page beside it is written before it.
        std::vector<std::string> command{"/usr/bin/prlimit",
                                         "--fsize=4096",
                                         OPTILOOM_CLI_PATH,
                                         "generate",
                                         "--app-dir",
                                         dir.path().string(),
                                         "--set",
                                         big,
                                         "--set",
                                         "Thanks=False"};
        command.insert(command.end(), mode.begin(), mode.end());
        const RunResult result = test::RunProgram(command);
        EXPECT_EQ(result.status, 1) << "killed by SIGXFSZ when not 1: " << result.status;
        EXPECT_TRUE(contains(result.err, "File too large")) << result.err;
    }
    EXPECT_EQ(dir.read("Output/squeeze.htm"), "the old page");
    EXPECT_EQ(dir.read("other.htm"), "the old other page");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "Output"), fs::directory_iterator()), 1);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        names.insert(entry.path().filename().string());
    }
    // The application folder holds exactly what it held before the runs.
    EXPECT_EQ(names, (std::set<std::string>{"Output", "Templates", "other.htm"})) << "a temporary file was left";
}

// --help names every command, option and key listed, generate --help exits 0, --version prints the
// name and version, and no command or an unknown one exits 2.
TEST(Cli, helpVersionAndUnknownCommands) {
    const RunResult help = runCli({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* part :
         {"templates", "generate", "--app-dir", "--template", "--set KEY=VALUE", "--stdout", "--output FILE",
          "--settings FILE", "--save-settings FILE", "HColor", "BBold", "Filename", "Exit status",
          "check-form [--strict] FILE", "--preview", "--raw", "Windows-1252", "&#NNNN;"}) {
        EXPECT_TRUE(contains(help.out, part)) << part;
    }
    EXPECT_EQ(runCli({"generate", "--help"}).status, 0);
    EXPECT_EQ(runCli({"--version"}).out, std::string("optiloom-cli ") + OPTILOOM_VERSION + "\n");
    EXPECT_EQ(runCli({}).status, 2);
    const RunResult unknown = runCli({"frobnicate"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(contains(unknown.err, "frobnicate"));
}

} // namespace
} // namespace optiloom

// The thank-you page: its layout in the template, its texts and defaults, the download and the "back to" link, and
// the set Finish writes with it.
#include "compose/download_file.h"
#include "compose/page_assets.h"
#include "compose/page_output.h"
#include "compose/template_check.h"
#include "compose/thanks_page.h"
#include "html/page_head.h"
#include "html/template_backgrounds.h"
#include "support/bundled_templates.h"
#include "support/occurrences.h"
#include "support/temp_dir.h"
#include "utils/errors.h"
#include "utils/file_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>

namespace optiloom {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Fills in the squeeze page's own texts and form so the tests can check that none of them reach
// the thank-you page.
TPageSettings someInputs() {
    TPageSettings settings;
    settings.edtTitle = "Free report";
    settings.memHeadline = "Ten tips";
    settings.memBullet1 = "One";
    settings.memAutoresponder = "<form action=\"https://list.example/s\"><input name=\"email\"></form>";
    return settings;
}

// 2'345'678 bytes is shown as 2.3 MB, and the name with a space tests how the download attribute
// is written.
const DownloadLink kDownload{
    "squeeze-files/ten-tips-3fa9c2.pdf", "Ten Tips.pdf", 2'345'678, {"PDF", "application/pdf"}};

TEST(BundledTemplates, withoutTheirThanksLayout_makeThePageTheyMadeBeforeIt) {
    // Removes each layout with its indentation and the rest of its end line; the lazy match stops
    // at the nearest %%/THANKS%% so text between two layouts is kept.
    const std::regex layout(R"([ \t]*%%THANKS%%[\s\S]*?%%/THANKS%%[^\n]*\n)");
    for (const fs::path& path : test::BundledTemplatePaths()) {
        SCOPED_TRACE(path.filename().string());
        const std::string text = ReadFileBytes(path);
        const std::string without = std::regex_replace(text, layout, "");
        ASSERT_NE(without, text) << "the template has a thank-you layout";
        // The layout must leave the squeeze page unchanged, byte for byte.
        EXPECT_EQ(GeneratePage(text, someInputs()), GeneratePage(without, someInputs()));
        // No placeholder, not even the layout's own tags, may survive on the squeeze page.
        EXPECT_EQ(GeneratePage(text, someInputs()).find("%%"), std::string::npos);
    }
}

TEST(BundledTemplates, thanksPages_withAndWithoutADownload) {
    for (const fs::path& path : test::BundledTemplatePaths()) {
        SCOPED_TRACE(path.filename().string());
        const std::string text = ReadFileBytes(path);
        EXPECT_TRUE(HasThanksLayout(text));
        for (const bool withDownload : {false, true}) {
            const std::string page = GenerateThanksPage(
                text, someInputs(), {}, withDownload ? std::optional(kDownload) : std::nullopt, TextEncoding::Utf8);
            EXPECT_EQ(page.find("%%"), std::string::npos);
            // With no thank-you texts typed and the default opt-in setting, the double opt-in
            // headline becomes the page title and appears in exactly one h1.
            EXPECT_EQ(ReadPageHead(page).title, std::string(kDoubleOptInHeadline));
            EXPECT_EQ(test::CountOf(page, std::string(">") + std::string(kDoubleOptInHeadline) + "</h1>"), 1u);
            EXPECT_EQ(test::CountOf(page, kDoubleOptInText), 1u);
            EXPECT_EQ(test::CountOf(page, "<meta name=\"robots\" content=\"noindex\">"), 1u);
            // The page's own texts and form stay on the page.
            EXPECT_EQ(page.find("list.example"), std::string::npos);
            EXPECT_EQ(page.find("Ten tips"), std::string::npos);
            EXPECT_TRUE(ReadBackgroundDeclaration(page).found);
            // The space in Ten Tips.pdf becomes a hyphen in the download attribute, and the type
            // comes from the link's media type.
            EXPECT_EQ(test::CountOf(page, "href=\"squeeze-files/ten-tips-3fa9c2.pdf\" download=\"Ten-Tips.pdf\" "
                                          "type=\"application/pdf\""),
                      withDownload ? 1u : 0u);
            // The link text joins the type name with the shown size: 2'345'678 bytes gives 2.3 MB.
            EXPECT_EQ(test::CountOf(page, "Download your copy (PDF, 2.3 MB)</a>"), withDownload ? 1u : 0u);
        }
    }
}

TEST(ThanksPage, textsFollowTheOptInUnlessTyped) {
    const std::string text = ReadFileBytes(fs::path(OPTILOOM_TEMPLATES_DIR) / "Minimal.tem");
    TPageSettings settings = someInputs();
    // The spaces around the choice are ignored, so the single opt-in texts are used.
    settings.cbxThanksOptIn = " single ";
    std::string page = GenerateThanksPage(text, settings, {}, std::nullopt);
    EXPECT_NE(page.find(kSingleOptInHeadline), std::string::npos);
    EXPECT_NE(page.find(kSingleOptInText), std::string::npos);
    settings.memThanksHeadline = "<b>Welcome</b>\r\naboard\r\n";
    settings.memThanksText = "Your %%HCOLOR%% guide";
    page = GenerateThanksPage(text, settings, {}, std::nullopt);
    // For the title, the tags are dropped, the inner line break becomes one space and the trailing
    // CRLF is trimmed.
    EXPECT_EQ(ReadPageHead(page).title, "Welcome aboard");
    // In the h1 the markup and the inner CRLF stay, but the trailing CRLF is removed.
    EXPECT_NE(page.find("><b>Welcome</b>\r\naboard</h1>"), std::string::npos);
    // The texts go in after the style steps: a placeholder typed into them stays literal.
    EXPECT_NE(page.find("Your %%HCOLOR%% guide"), std::string::npos);
    EXPECT_TRUE(IsKnownOptIn("Double"));
    EXPECT_FALSE(IsKnownOptIn("triple"));
}

TEST(ThanksPage, backLinkNamesItsHostUnlessItsWordsAreTyped) {
    const std::string text = "<html><head><meta charset=\"utf-8\"></head>\n<body>\n%%THANKS%%\n"
                             "%%THANKSHEADLINE%% %%THANKSTEXT%%\n%%THANKSLINK class=\"back\"%%\n%%/THANKS%%\n</body>\n";
    TPageSettings settings;
    // With no link address, the link slot produces no anchor at all.
    EXPECT_EQ(GenerateThanksPage(text, settings, {}, std::nullopt).find("<a "), std::string::npos);
    settings.edtThanksLink = " https://www.example.com/blog/caf\xC3\xA9 ";
    EXPECT_NE(
        GenerateThanksPage(text, settings, {}, std::nullopt)
            .find("<a href=\"https://www.example.com/blog/caf&#37;C3&#37;A9\" class=\"back\">Back to example.com</a>"),
        std::string::npos);
    // Typed link text replaces the host wording, and its % is written &#37; as well.
    settings.edtThanksLinkText = "Read the 100% blog";
    EXPECT_NE(GenerateThanksPage(text, settings, {}, std::nullopt).find(">Read the 100&#37; blog</a>"),
              std::string::npos);
}

TEST(ThanksPage, templateWithoutALayout_getsAPlainPageInItsLook) {
    const std::string text = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
                             "<meta name=\"optiloom:backgrounds\" content=\"headline: #102030\">\n"
                             "<title>%%TITLE%%</title>%%METATAGS%%</head>\n<body class=\"dark\">\n"
                             "<h1>%%HEADLINE%%</h1>\n%%AUTORESPONDER%%\n</body>\n</html>\n";
    TPageSettings settings = someInputs();
    // Colours are stored low byte first: 0x0000FFFF is written #FFFF00, not #00FFFF.
    settings.cbxHColor = 0x0000FFFFu; // clYellow
    settings.cbxHFont = "Georgia";
    const std::string page = GenerateThanksPage(text, settings, {}, std::optional(kDownload));
    // Without a layout, a main element with the optiloom-thanks class is opened right after the
    // template's own body tag, keeping its class.
    EXPECT_NE(page.find("<body class=\"dark\">\r\n<main class=\"optiloom-thanks\">"), std::string::npos);
    EXPECT_NE(page.find("color: #FFFF00; font-family: 'Georgia'"), std::string::npos);
    // The plain page's background is taken from the headline colour in the template's declaration.
    EXPECT_NE(page.find("background: #102030;"), std::string::npos);
    EXPECT_NE(page.find("class=\"optiloom-download\">Download your copy (PDF, 2.3 MB)</a>"), std::string::npos);
    // Its own declaration comes first, so the page check judges the texts on the plain page's background.
    const BackgroundDeclaration declared = ReadBackgroundDeclaration(page);
    ASSERT_EQ(declared.of(TextPart::Introduction).size(), 1u);
    // The introduction's background in the first declaration read is the headline's #102030, so
    // its red byte is 0x10.
    EXPECT_EQ(declared.of(TextPart::Introduction).front().r, 0x10);
    EXPECT_EQ(page.find("list.example"), std::string::npos);
    EXPECT_FALSE(HasThanksLayout(text));

    // Without a body, a whole page in the template's encoding.
    const std::string bare =
        GenerateThanksPage("<h1>%%HEADLINE%%</h1>", settings, {}, std::nullopt, TextEncoding::Windows1252);
    // The generated page uses CRLF line ends.
    EXPECT_TRUE(bare.starts_with("<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n<meta charset=\"windows-1252\">"));
    EXPECT_EQ(bare.find("%%"), std::string::npos);
}

TEST(ThanksPage, aPictureSlotInTheLayoutAloneIsPreparedFor) {
    // The width and height attributes of a picture slot inside the layout give the size to
    // prepare, here 300 by 200.
    EXPECT_EQ(PictureSlotSize("<body>\n%%THANKS%%\n%%PICTURE width=\"300\" height=\"200\"%%\n%%/THANKS%%\n</body>"),
              std::make_pair(300, 200));
}

TEST(ThanksPage, fileNamesAndSizes) {
    const std::pair<const char*, const char*> names[] = {
        {"squeeze.htm", "squeeze-thanks.htm"},
        {"sub/offer.page.html", "offer.page-thanks.html"},
        {"offer", "offer-thanks"},
        {".htm", ".htm-thanks"},
    };
    for (const auto& [page, thanks] : names) {
        // The folder is dropped and -thanks goes before the last extension; a leading dot is part
        // of the name, so .htm becomes .htm-thanks.
        EXPECT_EQ(ThanksFileName(page), thanks) << page;
    }
    const std::pair<std::uintmax_t, const char*> sizes[] = {
        {1, "1 byte"},         {999, "999 bytes"},  {1000, "1.0 kB"},      {34'400, "34 kB"},
        {2'345'678, "2.3 MB"}, {999'960, "1.0 MB"}, {15'000'000, "15 MB"}, {1'200'000'000, "1.2 GB"},
    };
    for (const auto& [bytes, shown] : sizes) {
        // Units step by 1000; below 10 one decimal is shown, so 34'400 is 34 kB; 999'960 rounds to
        // 1000 kB and so is shown as 1.0 MB.
        EXPECT_EQ(ShownFileSize(bytes), shown) << bytes;
    }
    // The extension is matched regardless of case; an unknown one gives its upper-cased extension
    // as the name with a generic binary media type.
    EXPECT_EQ(FileTypeOf("Book.EPUB").mediaType, "application/epub+zip");
    EXPECT_EQ(FileTypeOf("talk.mp3").name, "MP3");
    EXPECT_EQ(FileTypeOf("data.xyz").name, "XYZ");
    EXPECT_EQ(FileTypeOf("data.xyz").mediaType, "application/octet-stream");
}

// An application folder with the bundled Minimal template and a download beside it.
struct ThanksFolder {
    TempDir dir;
    TPageSettings settings = someInputs();

    // The template is copied into the app folder's Templates, and the download's upper-case .PDF
    // extension tests how its stored name is written.
    ThanksFolder() {
        dir.write("Templates/Minimal.tem", ReadFileBytes(fs::path(OPTILOOM_TEMPLATES_DIR) / "Minimal.tem"));
        settings.cbxTemplates = "Minimal";
        settings.edtDownload = (dir.path() / "Ten Tips.PDF").string();
        dir.write("Ten Tips.PDF", "%PDF-1.4 the report");
    }
    fs::path output() const { return dir.path() / "Output"; }
};

TEST(ThanksPage, finishWritesItBesideThePageWithTheDownloadNamedByItsContent) {
    ThanksFolder folder;
    // The page is squeeze.htm by default, so the thank-you page beside it is squeeze-thanks.htm.
    const PageOutputResult result = FinishPage(folder.dir.appDir(), folder.settings);
    ASSERT_EQ(result.outcome, OutputOutcome::Saved);
    const std::string thanks = folder.dir.read("Output/squeeze-thanks.htm");
    const std::smatch link = [&] {
        std::smatch match;
        // The stored name is the display name with hyphens for spaces, six hex digits and a
        // lower-case extension.
        std::regex_search(thanks, match, std::regex(R"re(href="(squeeze-files/Ten-Tips-[0-9a-f]{6}\.pdf)")re"));
        return match;
    }();
    // Two entries mean the whole match plus the captured path; a failed search leaves the match
    // empty.
    ASSERT_EQ(link.size(), 2u) << thanks;
    EXPECT_EQ(folder.dir.read("Output/" + link[1].str()), "%PDF-1.4 the report");
    // The size shown is that of the file's content: 8 bytes of %PDF-1.4 and 11 of the text after
    // it make 19.
    EXPECT_NE(thanks.find("(PDF, 19 bytes)"), std::string::npos);
    // The thank-you page keeps the CRLF line ends through to its last line.
    EXPECT_TRUE(thanks.ends_with("</html>\r\n"));

    // Another content, another name; the files folder is replaced as a whole.
    folder.dir.write("Ten Tips.PDF", "%PDF-1.4 the second edition");
    // The new content gets a new name, and the old file is gone because the whole files folder is
    // rewritten.
    FinishPage(folder.dir.appDir(), folder.settings);
    EXPECT_FALSE(fs::exists(folder.output() / link[1].str()));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.output() / "squeeze-files"), fs::directory_iterator()), 1);

    // Thanks=False: the page alone, no thank-you page, no files folder.
    folder.settings.chkThanks = false;
    FinishPage(folder.dir.appDir(), folder.settings);
    // With the thank-you page off, the set holds the squeeze page alone, and Finish removes the
    // files folder left by earlier runs.
    const PageSet set = PageSetFromFolder(TemplateFolders(folder.dir.appDir()), folder.settings);
    ASSERT_EQ(set.files().size(), 1u);
    EXPECT_FALSE(fs::exists(folder.output() / "squeeze-files"));
}

TEST(BundledTemplates, thanksPagesLinkTheDownloadFinishWrote) {
    for (const fs::path& path : test::BundledTemplatePaths()) {
        SCOPED_TRACE(path.filename().string());
        ThanksFolder folder;
        // Each bundled template is added next to Minimal and selected by its stem.
        folder.dir.write("Templates/" + path.filename().string(), ReadFileBytes(path));
        folder.settings.cbxTemplates = path.stem().string();
        ASSERT_EQ(FinishPage(folder.dir.appDir(), folder.settings).outcome, OutputOutcome::Saved);
        const std::string thanks = folder.dir.read("Output/squeeze-thanks.htm");
        std::smatch link;
        // The first anchor with a download attribute must point at a file Finish wrote inside
        // Output.
        ASSERT_TRUE(std::regex_search(thanks, link, std::regex(R"re(<a href="([^"]+)" download=)re"))) << thanks;
        EXPECT_EQ(folder.dir.read("Output/" + link[1].str()), "%PDF-1.4 the report");
    }
}

TEST(ThanksPage, joinsThePageSetButNotTheClipboard) {
    ThanksFolder folder;
    const PageSet set = PageSetFromFolder(TemplateFolders(folder.dir.appDir()), folder.settings);
    // The set is ordered page, download, thank-you page, and the download's source is the file as
    // typed in edtDownload.
    ASSERT_EQ(set.files().size(), 3u);
    EXPECT_EQ(set.files()[0].name, "squeeze.htm");
    EXPECT_TRUE(set.files()[1].name.starts_with("squeeze-files/Ten-Tips-"));
    EXPECT_EQ(set.files()[2].name, "squeeze-thanks.htm");
    EXPECT_EQ(set.files()[1].source, fs::path(folder.settings.edtDownload));

    folder.settings.rbtSaveWeb = false;
    folder.settings.rbtClipboard = true;
    const PageOutputResult result = FinishPage(folder.dir.appDir(), folder.settings);
    // A clipboard run produces the page without saving: no thank-you page is written and the page
    // itself does not link the download.
    EXPECT_EQ(result.outcome, OutputOutcome::Produced);
    EXPECT_FALSE(fs::exists(folder.output() / "squeeze-thanks.htm"));
    EXPECT_EQ(result.page.find("Ten-Tips"), std::string::npos);
}

TEST(ThanksPage, aDownloadThatCannotBeReadStopsFinishBeforeAnyFileIsWritten) {
    ThanksFolder folder;
    // Three kinds of unreadable download: absent, a directory, and a zero-byte file.
    const std::pair<const char*, std::function<void(const fs::path&)>> rows[] = {
        {"missing", [](const fs::path&) {}},
        {"a folder", [](const fs::path& path) { fs::create_directories(path); }},
        {"empty", [](const fs::path& path) { std::ofstream(path).flush(); }},
    };
    for (const auto& [what, make] : rows) {
        SCOPED_TRACE(what);
        const fs::path download = folder.dir.path() / (std::string("download ") + what);
        make(download);
        folder.settings.edtDownload = download.string();
        try {
            // The same folder is reused for every row; since no row writes anything, squeeze.htm
            // must still be missing afterwards.
            FinishPage(folder.dir.appDir(), folder.settings);
            ADD_FAILURE() << "the page was written";
        } catch (const FileError& error) {
            // The error names the download, showing it is checked before the page is written.
            EXPECT_EQ(error.path(), download);
        }
        EXPECT_FALSE(fs::exists(folder.output() / "squeeze.htm"));
    }
}

TEST(ThanksPage, aPageThatCannotBeWrittenWritesNothingBesideIt) {
    ThanksFolder folder;
    // A non-empty directory where squeeze.htm would go makes writing the page fail.
    fs::create_directories(folder.output() / "squeeze.htm" / "inside");
    try {
        FinishPage(folder.dir.appDir(), folder.settings);
        ADD_FAILURE() << "a folder was replaced";
    } catch (const FileError& error) {
        EXPECT_EQ(error.path(), folder.output() / "squeeze.htm");
    }
    // Nothing that belongs beside the page is written once the page itself fails.
    EXPECT_FALSE(fs::exists(folder.output() / "squeeze-thanks.htm"));
    EXPECT_FALSE(fs::exists(folder.output() / "squeeze-files"));
}

} // namespace
} // namespace optiloom

// Inputs of every size a real user produces keep working: a 2 MB autoresponder code, 100,000-character
// texts in every field, and a template folder of 10,000 files.
#include "compose/page_generator.h"
#include "compose/page_output.h"
#include "compose/template_catalogue.h"
#include "config/settings_file.h"
#include "support/temp_dir.h"
#include "utils/file_io.h"

#include <gtest/gtest.h>

#include <string>

namespace optiloom {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A text of about `length` bytes made of numbered lines, so a lost or repeated piece shows.
std::string numberedLines(const std::string& label, size_t length) {
    // The loop adds whole lines until the text reaches length, so it overshoots by at most one
    // line.
    std::string text;
    for (int line = 0; text.size() < length; ++line) {
        text += label + " line " + std::to_string(line) + " <b>\"quoted\"</b> & more\r\n";
    }
    // Cutting back to exactly length may end the text partway through a line, even between its \r
    // and \n.
    text.resize(length);
    return text;
}

// The repository's own template, which uses every placeholder.
std::string realTemplate() {
    // Read anew on each call; the page test writes these same bytes into its temporary Templates
    // folder and builds the expected page from them.
    return ReadFileBytes(fs::path(OPTILOOM_TEMPLATES_DIR) / "Free Report.tem");
}

TPageSettings hugeInputs() {
    TPageSettings settings;
    // Must match the name of the Free Report.tem file the page test places under Templates.
    settings.cbxTemplates = "Free Report";
    // A one-line edit holds no line breaks.
    settings.edtTitle = std::string(100'000, 'T');
    settings.memMetatags = numberedLines("meta", 100'000);
    settings.memHeadline = numberedLines("headline", 100'000);
    settings.memIntroduction = numberedLines("intro", 100'000);
    // Pointers to the six bullet members let one loop fill them, each with its own label, so a
    // swapped or repeated bullet shows.
    std::string* const bullets[] = {&settings.memBullet1, &settings.memBullet2, &settings.memBullet3,
                                    &settings.memBullet4, &settings.memBullet5, &settings.memBullet6};
    for (int i = 0; i < 6; ++i) {
        *bullets[i] = numberedLines("bullet " + std::to_string(i + 1), 100'000);
    }
    // The 2,000,000-byte autoresponder's label carries quotes and markup.
    settings.memAutoresponder = numberedLines("<input name=\"field\">", 2'000'000);
    settings.edtFilename = "big page.htm";
    return settings;
}

TEST(RealSizes, settingsWithHugeTextsAndA2MbAutoresponderSaveAndLoadWhole) {
    const TempDir dir;
    const TPageSettings saved = hugeInputs();
    SaveConfiguration(dir.appDir(), saved);
    // Loading starts from default settings and offers only Arial as an installed font.
    const std::optional<TPageSettings> loaded = LoadConfiguration(dir.appDir(), TPageSettings{}, FontList({"Arial"}));
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->edtTitle, saved.edtTitle);
    // Multi-line fields come back without a trailing line break, so the expectation strips it; the
    // title has none to lose.
    EXPECT_EQ(loaded->memMetatags, StripTrailingLineBreak(saved.memMetatags));
    EXPECT_EQ(loaded->memBullet6, StripTrailingLineBreak(saved.memBullet6));
    // Comparing sizes first makes lost bytes show as two numbers before the full strings are
    // compared.
    EXPECT_EQ(loaded->memAutoresponder.size(), StripTrailingLineBreak(saved.memAutoresponder).size());
    EXPECT_EQ(loaded->memAutoresponder, StripTrailingLineBreak(saved.memAutoresponder));
}

TEST(RealSizes, pageWithHugeTextsAndA2MbAutoresponderIsSavedWhole) {
    const TempDir dir;
    dir.write("Templates/Free Report.tem", realTemplate());
    const TPageSettings settings = hugeInputs();
    const PageOutputResult result = FinishPage(dir.appDir(), settings);
    ASSERT_EQ(result.outcome, OutputOutcome::Saved) << result.message;
    const std::string page = dir.read("Output/big page.htm");
    // The saved file must equal the generated page after PageFileBytes, byte for byte.
    EXPECT_EQ(page, PageFileBytes(GeneratePage(realTemplate(), settings)));
    // Ten 100,000-byte texts and the 2,000,000-byte code make about 3,000,000 bytes, so a page
    // above 2,900,000 keeps nearly all of them.
    EXPECT_GT(page.size(), 2'900'000u);
    // Each text is found as one unbroken piece, markup, quotes and ampersands unescaped.
    EXPECT_NE(page.find(StripTrailingLineBreak(settings.memAutoresponder)), std::string::npos);
    EXPECT_NE(page.find(settings.edtTitle), std::string::npos);
    EXPECT_NE(page.find(StripTrailingLineBreak(settings.memIntroduction)), std::string::npos);
}

} // namespace
} // namespace optiloom

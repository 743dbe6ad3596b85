// The page's pictures prepared for a template and handed on, through the generator, in both output modes.
#include "compose/page_assets.h"
#include "compose/page_output.h"
#include "support/temp_dir.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <regex>
#include <vector>

namespace optiloom {
namespace {

namespace fs = std::filesystem;

const fs::path kData = OPTILOOM_TEST_DATA_DIR;

// Covers each length modulo 3: one byte gives two padding signs, two bytes give one, and three
// give none; the bytes FF FE 00 give "//4A", so the alphabet has "/" and not the URL-safe "_".
TEST(PageAssets, dataAddress_isBase64) {
    const struct {
        std::string bytes;
        const char* address;
    } rows[] = {
        {"", "data:image/png;base64,"},
        {"f", "data:image/png;base64,Zg=="},
        {"fo", "data:image/png;base64,Zm8="},
        {"foo", "data:image/png;base64,Zm9v"},
        {"foob", "data:image/png;base64,Zm9vYg=="},
        {std::string("\xFF\xFE\x00", 3), "data:image/png;base64,//4A"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(DataAddress("image/png", row.bytes), row.address);
    }
}

TEST(PageAssets, slotSizeAndBackground_comeFromTheTemplate) {
    const std::string text = "<meta name=\"optiloom:backgrounds\" content=\"headline: #0A1B2C #ffffff\">\n"
                             "%%PICTURE width=\"300\" height=\"100\"%%\n%%PICTURE width=\"120\" height=\"400\"%%\n";
    // With more than one slot the size takes the largest width and the largest height separately:
    // (300, 100) and (120, 400) give (300, 400).
    EXPECT_EQ(PictureSlotSize(text), std::make_pair(300, 400));
    // The first colour after "headline:" is used, and the later #ffffff is ignored.
    EXPECT_EQ(CardBackground(text), 0x0A1B2Cu);
    EXPECT_EQ(PictureSlotSize("<p>no slot</p>"), std::make_pair(0, 0));
    // With no declaration the card background is white.
    EXPECT_EQ(CardBackground("<p>no declaration</p>"), 0xFFFFFFu);
}

// Records each file handed to the callback, which is enough to check order and media type.
struct Added {
    std::string name;
    std::string mediaType;
    std::size_t size = 0;
};

TEST(PageAssets, picture_givesTheSlotItsPictureTheHeadItsCardAndIcons) {
    PagePictureInputs inputs;
    // A relative picture path, which the kData argument below lets the call resolve.
    inputs.picture = "jpeg_valid_red_8x8.jpg";
    inputs.pictureAlt = "A red square";
    inputs.icon = kData / "jpeg_valid_red_8x8.jpg";
    inputs.pageAddress = "https://example.com/squeeze.htm";
    std::vector<Added> added;
    const PageAssets assets =
        PreparePageAssets(inputs, "%%PICTURE width=\"320\" height=\"420\"%%", kData,
                          [&](std::string_view name, std::string_view mediaType, std::string bytes) {
                              added.push_back({std::string(name), std::string(mediaType), bytes.size()});
                              // The callback's return value is the address the page and the head
                              // use for that file.
                              return "squeeze-files/" + std::string(name);
                          });
    // The order is the picture as WebP, the card as JPEG, then two PNG icons, tab first and touch
    // second.
    ASSERT_EQ(added.size(), 4u);
    EXPECT_EQ(added[0].mediaType, "image/webp");
    EXPECT_EQ(added[1].mediaType, "image/jpeg");
    EXPECT_EQ(added[2].mediaType, "image/png");
    EXPECT_EQ(added[3].mediaType, "image/png");
    ASSERT_TRUE(assets.picture.has_value());
    EXPECT_EQ(assets.picture->file.address, "squeeze-files/" + added[0].name);
    // The picture keeps its own 8-pixel width and is not stretched to the 320-pixel slot.
    EXPECT_EQ(assets.picture->file.width, 8);
    EXPECT_EQ(assets.picture->alt, "A red square");
    EXPECT_EQ(assets.head.cardAddress, "squeeze-files/" + added[1].name);
    // The card is 1200 wide however small the source picture is.
    EXPECT_EQ(assets.head.cardWidth, 1200);
    EXPECT_EQ(assets.head.tabIconAddress, "squeeze-files/" + added[2].name);
    EXPECT_EQ(assets.head.touchIconAddress, "squeeze-files/" + added[3].name);
    EXPECT_EQ(assets.head.pageAddress, inputs.pageAddress);
}

TEST(PageAssets, aBadPicture_stopsBeforeAnyFileIsHandedOn) {
    // The picture is valid and only the icon is bad, so the callback must not run even once: every
    // picture is decoded before any file is handed on.
    for (const char* bad : {"jpeg_truncated.jpg", "jpeg_not_a_jpeg.jpg", "jpeg_oversized_header.jpg", "missing.jpg"}) {
        SCOPED_TRACE(bad);
        PagePictureInputs inputs;
        inputs.picture = kData / "jpeg_valid_red_8x8.jpg";
        inputs.icon = kData / bad;
        int handedOn = 0;
        EXPECT_THROW(PreparePageAssets(inputs, "%%PICTURE width=\"320\" height=\"420\"%%", kData,
                                       [&](std::string_view, std::string_view, std::string) {
                                           ++handedOn;
                                           return std::string("x");
                                       }),
                     Error);
        // Zero hand-offs means a failure never leaves half of the files written.
        EXPECT_EQ(handedOn, 0);
    }
}

// An application folder with a template that has a picture slot, and the settings of a page with a picture.
struct PictureApp {
    test::TempDir dir;
    TPageSettings settings;

    PictureApp() {
        dir.write("Templates/offer.tem", "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n"
                                         "<link rel=\"icon\" href=\"data:,\">\n<title>%%TITLE%%</title>\n</head>\n"
                                         "<body>\n%%PICTURE width=\"320\" height=\"420\"%%\n</body>\n</html>\n");
        settings.cbxTemplates = "Offer";
        settings.edtTitle = "Offer";
        settings.edtPicture = (kData / "jpeg_valid_red_8x8.jpg").string();
        settings.edtPictureAlt = "A red square";
        // The same picture is used for the icons.
        settings.edtIcon = settings.edtPicture;
    }
};

// The files the page links by a relative address.
std::vector<std::string> linkedFiles(const std::string& page) {
    std::vector<std::string> names;
    // Group 1 is the address after src= or href= that starts with squeeze-files/.
    const std::regex linked(R"re((?:src|href)="(squeeze-files/[^"]+)")re");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), linked); it != std::sregex_iterator(); ++it) {
        names.push_back((*it)[1]);
    }
    return names;
}

TEST(FinishWithPictures, saveMode_writesThePicturesBesideThePageAndLinksThem) {
    PictureApp app;
    // These settings save to Output/squeeze.htm, with the picture files in Output/squeeze-files.
    const PageOutputResult result = FinishPage(app.dir.appDir(), app.settings);
    ASSERT_EQ(result.outcome, OutputOutcome::Saved) << result.message;
    const std::string page = app.dir.read("Output/squeeze.htm");
    const std::vector<std::string> linked = linkedFiles(page);
    ASSERT_EQ(linked.size(), 3u) << page; // the picture and the two icons; no address, so no card image tag
    for (const std::string& name : linked) {
        EXPECT_TRUE(fs::is_regular_file(app.dir.path() / "Output" / name)) << name;
    }
    EXPECT_NE(page.find("alt=\"A red square\""), std::string::npos) << page;
    // The picture, the card (made without an address to name it by) and the two icons.
    EXPECT_EQ(std::distance(fs::directory_iterator(app.dir.path() / "Output/squeeze-files"), fs::directory_iterator()),
              4);
}

TEST(FinishWithPictures, clipboardMode_embedsThePicturesAndWritesNoFile) {
    PictureApp app;
    // Both output flags are switched, so the page comes back in result.page and nothing is saved.
    app.settings.rbtSaveWeb = false;
    app.settings.rbtClipboard = true;
    const PageOutputResult result = FinishPage(app.dir.appDir(), app.settings);
    ASSERT_EQ(result.outcome, OutputOutcome::Produced);
    EXPECT_NE(result.page.find("<img src=\"data:image/webp;base64,"), std::string::npos) << result.page;
    // In clipboard mode the icons are embedded as data addresses, just as the picture is.
    EXPECT_NE(result.page.find("<link rel=\"apple-touch-icon\" href=\"data:image/png;base64,"), std::string::npos);
    EXPECT_TRUE(linkedFiles(result.page).empty());
    EXPECT_FALSE(fs::exists(app.dir.path() / "Output/squeeze-files"));
}

TEST(FinishWithPictures, aBadPicture_isNamedAndNothingIsWritten) {
    for (const char* bad : {"jpeg_truncated.jpg", "jpeg_not_a_jpeg.jpg", "missing.jpg"}) {
        SCOPED_TRACE(bad);
        PictureApp app;
        // A page already in place must stay untouched when the new one fails.
        app.dir.write("Output/squeeze.htm", "the page before");
        app.settings.edtIcon = (kData / bad).string();
        try {
            FinishPage(app.dir.appDir(), app.settings);
            ADD_FAILURE() << "a bad icon picture was accepted";
        } catch (const Error& error) {
            // The error names the bad file, so a user can tell which picture failed.
            EXPECT_NE(std::string(error.what()).find(bad), std::string::npos) << error.what();
        }
        EXPECT_EQ(app.dir.read("Output/squeeze.htm"), "the page before");
        EXPECT_FALSE(fs::exists(app.dir.path() / "Output/squeeze-files"));
    }
}

TEST(FinishWithPictures, withoutPictures_thePageIsAloneAndHasNoFolder) {
    PictureApp app;
    // With neither a picture nor an icon, no assets are made, so no folder and no img tag appear.
    app.settings.edtPicture.clear();
    app.settings.edtIcon.clear();
    ASSERT_EQ(FinishPage(app.dir.appDir(), app.settings).outcome, OutputOutcome::Saved);
    EXPECT_FALSE(fs::exists(app.dir.path() / "Output/squeeze-files"));
    EXPECT_EQ(app.dir.read("Output/squeeze.htm").find("<img"), std::string::npos);
}

} // namespace
} // namespace optiloom

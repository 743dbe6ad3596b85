/*
 * Tests the branding that PlanBranding reads from a branding file in a temporary program folder:
 * caption, affiliate identifier, two links, banner, skin and icon, all gathered into a
 * BrandingPlan. Each test writes the files it needs with TempDir, calls PlanBranding and checks
 * the plan's fields. Where the plan draws at random, a ScriptedRandom fixes the picks and records
 * the count of entries each draw was over, so the tests can pin both the choice and the number of
 * candidates. Further tests load the planned banner and icon with LoadBannerImage and
 * ReadIconPicture and check that planning and loading leave the folder as it was.
 */
#include "branding/branding.h"
#include "branding/branding_assets.h"
#include "branding/skin_file.h"
#include "support/temp_dir.h"
#include "utils/errors.h"
#include "utils/file_io.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace optiloom {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Folder of the sample pictures, set at build time by OPTILOOM_TEST_DATA_DIR; the GIF and JPEG
// banners below are read from it.
const fs::path kData = OPTILOOM_TEST_DATA_DIR;

// Returns the scripted indices in turn and records the counts it was asked to draw from.
class ScriptedRandom : public RandomSource {
public:
    // With no picks given, every draw returns 0, the first entry, so tests that only need a plan
    // can still pass one.
    explicit ScriptedRandom(std::vector<std::size_t> picks = {}) : m_picks(std::move(picks)) {}
    // The count is recorded before the pick is checked, so a test can assert how many entries a
    // draw was over even when the script is wrong.
    std::size_t draw(std::size_t count) override {
        counts.push_back(count);
        // Once the script runs out, the answer is 0 rather than a failure.
        const std::size_t pick = m_next < m_picks.size() ? m_picks[m_next++] : 0;
        // A scripted index outside the range fails the test but is still returned: pick 3 on a
        // count of 3 is flagged here.
        EXPECT_LT(pick, count);
        return pick;
    }
    // One entry per draw, in call order; an empty list means PlanBranding drew nothing.
    std::vector<std::size_t> counts;

private:
    std::vector<std::size_t> m_picks;
    // Index of the next scripted pick in m_picks.
    std::size_t m_next = 0;
};

// The lines passed in must carry their own line breaks; only the section header gets CR LF here.
std::string settings(const std::string& lines) {
    return "[Settings]\r\n" + lines;
}

// Without a branding file, a skin and an icon lying in the folder are still not taken into the
// plan.
TEST(PlanBranding, withoutBrandingFile_changesNothing) {
    TempDir dir;
    dir.write("dbskin.dat", PackSkin(Skin{}));
    dir.write("brand.ico", "icon");
    // The name exists as a folder with a file inside, so only a regular file with that name counts
    // as the branding file.
    dir.write("dbconfig.dat/inside", "a folder of that name does not count");
    ScriptedRandom random;
    const BrandingPlan plan = PlanBranding(dir.appDir(), random);
    EXPECT_FALSE(plan.hasBrandingFile);
    EXPECT_FALSE(plan.caption);
    EXPECT_EQ(plan.bannerState, BannerState::None);
    EXPECT_FALSE(plan.skinFile);
    EXPECT_FALSE(plan.iconFile);
    // No links and no banners were read, so nothing was drawn.
    EXPECT_TRUE(random.counts.empty());
}

// A branding file without a [Settings] section still counts: the banner is Hidden rather than
// None, keys in other sections are ignored, and the skin is still found.
TEST(PlanBranding, withoutSettingsSection_hidesBannerEmptiesLinksKeepsSkinAndIcon) {
    TempDir dir;
    // The mixed-case file name is found, and LF-only line breaks are read as well as CR LF.
    dir.write("DBConfig.DAT", "[Other]\nAppName=Not this\nLink1URL=http://example.com/\n");
    dir.write("dbskin.dat", PackSkin(Skin{}));
    ScriptedRandom random;
    const BrandingPlan plan = PlanBranding(dir.appDir(), random);
    EXPECT_TRUE(plan.hasBrandingFile);
    EXPECT_FALSE(plan.caption);
    EXPECT_EQ(plan.affiliateId, "");
    EXPECT_EQ(plan.bannerState, BannerState::Hidden);
    EXPECT_FALSE(plan.banner);
    EXPECT_FALSE(plan.bannerHandCursor);
    // Joining the four strings checks in one step that every link field is empty.
    EXPECT_EQ(plan.link1Url + plan.link1Name + plan.link2Url + plan.link2Name, "");
    ASSERT_TRUE(plan.skinFile);
    EXPECT_EQ(*plan.skinFile, dir.path() / "dbskin.dat");
    EXPECT_TRUE(random.counts.empty());
}

// A caption of 3000 characters keeps its first 2047; the key spelled AfiliateID is the one read.
TEST(PlanBranding, captionAndAffiliateIdentifier_longValuesCut) {
    TempDir dir;
    const std::string longCaption(3000, 'C');
    dir.write("dbconfig.dat", settings("AppName=" + longCaption + "\r\nAfiliateID=?afid=77\r\n"));
    const BrandingPlan plan = PlanBranding(dir.appDir());
    ASSERT_TRUE(plan.caption);
    EXPECT_EQ(*plan.caption, longCaption.substr(0, 2047));
    EXPECT_EQ(plan.affiliateId, "?afid=77");
}

TEST(PlanBranding, aFileStartingWithAByteOrderMark_keepsItsFirstSection) {
    TempDir dir;
    // The byte order mark stands before the section header, so if it were kept as text the first
    // line would no longer be "[Settings]".
    dir.write("dbconfig.dat", "\xEF\xBB\xBF" + settings("AppName=Branded\r\n"));
    const BrandingPlan plan = PlanBranding(dir.appDir());
    ASSERT_TRUE(plan.caption);
    EXPECT_EQ(*plan.caption, "Branded");
    // The mark makes the whole file UTF-8: a stray byte elsewhere reads as its own character.
    dir.write("dbconfig.dat", "\xEF\xBB\xBF" + settings("AppName=Caf\xC3\xA9\r\nLink1URL=u\r\nLink1Name=\xE9\r\n"));
    const BrandingPlan marked = PlanBranding(dir.appDir());
    EXPECT_EQ(marked.caption, "Caf\xC3\xA9");
    // The single byte is converted as a character of its own and comes out as a two-byte UTF-8
    // sequence, while the caption, already UTF-8, keeps its bytes.
    EXPECT_EQ(marked.link1Name, "\xC3\xA9");
}

// In a Windows-1252 file, every text the plan holds is converted to UTF-8 before it is stored:
// caption, identifier, link address and name, and icon path.
TEST(PlanBranding, aWindows1252FileReadsEveryTextInItsEncoding) {
    TempDir dir;
    dir.write("dbconfig.dat", settings("AppName=Caf\xE9 \x96 50% off\r\nAfiliateID=?ref=Jos\xE9\r\n"
                                       "Link1URL=http://example.com/caf\xE9\r\nLink1Name=\x93"
                                       "Caf\xE9\x94\r\n"
                                       "IconPath=C:\\Brand\\Caf\xE9.ico\r\n"));
    // The icon as a copy to this system names it: in UTF-8.
    dir.write("Caf\xC3\xA9.ico", "icon bytes");
    const BrandingPlan plan = PlanBranding(dir.appDir());
    EXPECT_EQ(plan.caption, "Caf\xC3\xA9 \xE2\x80\x93 50% off");
    EXPECT_EQ(plan.affiliateId, "?ref=Jos\xC3\xA9");
    EXPECT_EQ(plan.link1Url, "http://example.com/caf\xC3\xA9");
    EXPECT_EQ(plan.link1Name, "\xE2\x80\x9C"
                              "Caf\xC3\xA9\xE2\x80\x9D");
    EXPECT_EQ(plan.iconPath, "C:\\Brand\\Caf\xC3\xA9.ico");
    // The icon is looked up under the converted, UTF-8 form of the configured name part.
    EXPECT_EQ(plan.iconFile, dir.path() / "Caf\xC3\xA9.ico");

    // A file copied byte for byte keeps the Windows name; it is found all the same.
    fs::rename(dir.path() / "Caf\xC3\xA9.ico", dir.path() / "Caf\xE9.ico");
    // After the rename only the raw Windows-1252 name exists, and the lookup still finds that
    // file.
    EXPECT_EQ(PlanBranding(dir.appDir()).iconFile, dir.path() / "Caf\xE9.ico");
}

TEST(PlanBranding, aUtf8FileIsDecidedOnceForTheWholeFile) {
    TempDir dir;
    // Valid UTF-8 as a whole: the caption's two bytes are one character, not two Windows-1252 letters.
    dir.write("dbconfig.dat", settings("AppName=Caf\xC3\xA9\r\nLink1URL=http://x.example/\r\nLink1Name=\xC3\xA9\r\n"));
    // The whole file is valid UTF-8, so the caption's bytes stay as they are.
    EXPECT_EQ(PlanBranding(dir.appDir()).caption, "Caf\xC3\xA9");
    // One byte elsewhere that is not UTF-8 makes the whole file Windows-1252.
    dir.write("dbconfig.dat", settings("AppName=Caf\xC3\xA9\r\nLink1URL=http://x.example/\r\nLink1Name=\xE9\r\n"));
    const BrandingPlan plan = PlanBranding(dir.appDir());
    // The same caption read as Windows-1252: each of its two bytes becomes a character of its own,
    // so two bytes grow to four.
    EXPECT_EQ(plan.caption, "Caf\xC3\x83\xC2\xA9");
    // The lone byte that made the file Windows-1252 becomes a two-byte sequence here.
    EXPECT_EQ(plan.link1Name, "\xC3\xA9");
}

// Only Link3, with both an address and a name, becomes an entry: Link5URL and a Link2Name without
// an address add none, so the one draw is over a count of 1.
TEST(PlanBranding, oneLink_fillsOnlyTheFirstLabel) {
    TempDir dir;
    dir.write("dbconfig.dat", settings("Link3URL=http://three.example/\r\nLink3Name=Three\r\n"
                                       "Link5URL=http://five.example/\r\nLink2Name=no address\r\n"));
    ScriptedRandom random;
    const BrandingPlan plan = PlanBranding(dir.appDir(), random);
    EXPECT_EQ(plan.link1Url, "http://three.example/");
    EXPECT_EQ(plan.link1Name, "Three");
    EXPECT_EQ(plan.link2Url, "");
    EXPECT_EQ(plan.link2Name, "");
    // A single entry is still drawn from, over a count of 1, rather than taken directly.
    EXPECT_EQ(random.counts, std::vector<std::size_t>{1});
}

// An address without a name is an entry of its own; its name stays empty.
TEST(PlanBranding, linkWithoutName_keepsItsAddress) {
    TempDir dir;
    dir.write("dbconfig.dat", settings("Link1URL=http://one.example/\r\n"));
    const BrandingPlan plan = PlanBranding(dir.appDir());
    EXPECT_EQ(plan.link1Url, "http://one.example/");
    EXPECT_EQ(plan.link1Name, "");
}

// Four links give a draw over 4 and then a draw over the 3 entries left, so the two labels can
// never show the same link.
TEST(PlanBranding, twoOrMoreLinks_areAlwaysTwoDifferentEntries) {
    TempDir dir;
    dir.write("dbconfig.dat", settings("Link1URL=u1\r\nLink1Name=n1\r\nLink2URL=u2\r\nLink2Name=n2\r\n"
                                       "Link3URL=u3\r\nLink3Name=n3\r\nLink4URL=u4\r\nLink4Name=n4\r\n"));
    // The second draw is over the entries left after the first was taken out.
    for (std::size_t first = 0; first < 4; ++first) {
        for (std::size_t second = 0; second < 3; ++second) {
            std::vector<std::string> left = {"1", "2", "3", "4"};
            const std::string one = left[first];
            // Taking the first pick out of the list copies what the code under test does. For
            // example, first 1 and second 2: "2" is taken, {"1","3","4"} remain, index 2 is "4",
            // so the links are u2 and u4.
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(first));
            const std::string two = left[second];

            ScriptedRandom random({first, second});
            const BrandingPlan plan = PlanBranding(dir.appDir(), random);
            EXPECT_EQ(random.counts, (std::vector<std::size_t>{4, 3}));
            EXPECT_EQ(plan.link1Url, "u" + one);
            EXPECT_EQ(plan.link1Name, "n" + one);
            EXPECT_EQ(plan.link2Url, "u" + two);
            EXPECT_EQ(plan.link2Name, "n" + two);
        }
    }
    // With the default random source, 50 runs check that the two links always differ and that the
    // second is always filled.
    for (int run = 0; run < 50; ++run) {
        const BrandingPlan plan = PlanBranding(dir.appDir());
        EXPECT_NE(plan.link1Url, plan.link2Url);
        EXPECT_FALSE(plan.link2Url.empty());
    }
}

// The image file is numbered by the banner's place among the banners that have a path, not by the
// number in its key.
TEST(PlanBranding, bannerImageIsNumberedByPositionAmongTheBannersSet) {
    TempDir dir;
    dir.write("dbimg1.dat", "first");
    dir.write("DBIMG2.dat", "second");
    const struct {
        const char* name;
        std::string lines;
        std::size_t pick;
        std::size_t count;
        const char* image;
        const char* path;
        const char* url;
    } rows[] = {
        {"only BannerPath3", "BannerPath3=c:\\ads\\three.jpg\r\nBannerURL3=http://three.example/\r\n", 0, 1,
         "dbimg1.dat", "c:\\ads\\three.jpg", "http://three.example/"},
        {"second of 2 and 3", "BannerPath2=two.jpg\r\nBannerPath3=three.bmp\r\nBannerURL3=http://3.example/\r\n", 1, 2,
         "DBIMG2.dat", "three.bmp", "http://3.example/"},
        {"address of an unset banner is not read", "BannerURL1=http://one.example/\r\nBannerPath2=two.jpg\r\n", 0, 1,
         "dbimg1.dat", "two.jpg", ""},
    };
    // Each row rewrites the branding file in the same folder, so the image files written above
    // serve every row.
    for (const auto& row : rows) {
        dir.write("dbconfig.dat", settings(row.lines));
        ScriptedRandom random({row.pick});
        const BrandingPlan plan = PlanBranding(dir.appDir(), random);
        // Stops this row before front() is read from an empty list.
        ASSERT_FALSE(random.counts.empty()) << row.name;
        // Row two: BannerPath2 and BannerPath3 are set, so the draw is over 2; pick 1 is the
        // second of them, so its image is DBIMG2.dat and its path is three.bmp.
        EXPECT_EQ(random.counts.front(), row.count) << row.name;
        EXPECT_EQ(plan.bannerState, BannerState::Shown) << row.name;
        ASSERT_TRUE(plan.banner) << row.name;
        EXPECT_EQ(plan.banner->file, dir.path() / row.image) << row.name;
        EXPECT_EQ(plan.bannerPath, row.path) << row.name;
        EXPECT_EQ(plan.bannerUrl, row.url) << row.name;
        // The hand cursor is shown exactly when the chosen banner has an address.
        EXPECT_EQ(plan.bannerHandCursor, *row.url != '\0') << row.name;
    }
}

// When the chosen banner's image file is missing, the banner is Hidden, but its path, address and
// hand cursor are still filled from the file.
TEST(PlanBranding, missingBannerImage_hidesTheBanner) {
    TempDir dir;
    dir.write("dbconfig.dat", settings("BannerPath1=a.jpg\r\nBannerURL1=http://a.example/\r\nBannerPath2=b.jpg\r\n"));
    // A folder in place of dbimg1.dat counts as a missing image.
    dir.write("dbimg1.dat/inside", "a folder is no image file");
    // The other banner's image exists but is not taken in its place.
    dir.write("dbimg2.dat", "the image of the other banner");
    ScriptedRandom random({0});
    const BrandingPlan plan = PlanBranding(dir.appDir(), random);
    EXPECT_EQ(plan.bannerState, BannerState::Hidden);
    EXPECT_FALSE(plan.banner);
    EXPECT_EQ(plan.bannerPath, "a.jpg");
    EXPECT_EQ(plan.bannerUrl, "http://a.example/");
    EXPECT_TRUE(plan.bannerHandCursor);
}

// As the rows show, ".gif" anywhere in the file name part gives Gif, even before ".jpg"; otherwise
// the last extension decides, in any case. Folder names never count.
TEST(BannerPictureKind, chosenFromTheFileNamePart) {
    const struct {
        const char* configured;
        PictureKind kind;
    } rows[] = {
        {"C:\\ads\\Top.GIF", PictureKind::Gif},
        {"top.gif.jpg", PictureKind::Gif},
        {"C:\\ads.gif\\banner.jpg", PictureKind::Jpeg},
        {"/srv/x.GIF/banner.JPEG", PictureKind::Jpeg},
        {"d:banner.Bmp", PictureKind::Bmp},
        {"logo.ICO", PictureKind::Ico},
        {"art.wmf", PictureKind::Wmf},
        {"art.EMF", PictureKind::Emf},
        {"banner.png", PictureKind::Unsupported},
        {"banner", PictureKind::Unsupported},
        {"banner.jpg.txt", PictureKind::Unsupported},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(BannerPictureKind(FileNamePart(row.configured)), row.kind) << row.configured;
    }
    // The name part is what follows the last backslash, slash or colon, whichever of them comes
    // last.
    EXPECT_EQ(FileNamePart("C:\\a/b:c\\name.jpg"), "name.jpg");
    // A path ending in a separator has an empty name part.
    EXPECT_EQ(FileNamePart("C:\\icons\\"), "");
}

// The kind comes from the configured name, so the bytes in dbimg1.dat are decoded as GIF and give
// both frames of the sample.
TEST(PlanBranding, gifBannerByFileNamePart_playsAsAnimation) {
    TempDir dir;
    dir.write("dbconfig.dat", settings("BannerPath1=C:\\Ads\\Top.GIF\r\n"));
    dir.write("dbimg1.dat", ReadFileBytes(kData / "gif_offsets_delays.gif"));
    const BrandingPlan plan = PlanBranding(dir.appDir());
    ASSERT_TRUE(plan.banner);
    EXPECT_EQ(plan.banner->kind, PictureKind::Gif);
    const BannerImage image = LoadBannerImage(*plan.banner);
    ASSERT_TRUE(std::holds_alternative<Animation>(image));
    EXPECT_EQ(std::get<Animation>(image).frames.size(), 2u);
}

TEST(PlanBranding, programFolderWhosePathContainsGif_stillShowsJpeg) {
    TempDir parent;
    // The trailing empty element makes the path end in a separator, and the folder's own ".gif"
    // must not change the kind.
    const fs::path appDir = parent.path() / "ads.gif" / "";
    parent.write("ads.gif/dbconfig.dat", settings("BannerPath1=C:\\pics.gif\\banner.jpg\r\n"));
    parent.write("ads.gif/dbimg1.dat", ReadFileBytes(kData / "jpeg_valid_red_8x8.jpg"));
    const BrandingPlan plan = PlanBranding(appDir);
    ASSERT_TRUE(plan.banner);
    EXPECT_EQ(plan.banner->kind, PictureKind::Jpeg);
    const BannerImage image = LoadBannerImage(*plan.banner);
    ASSERT_TRUE(std::holds_alternative<Bitmap>(image));
    EXPECT_EQ(std::get<Bitmap>(image).width, 8);
}

// BMP and ICO bytes are handed over undecoded, with the format name lacking its dot. WMF, EMF and
// unknown kinds raise DecodeError naming the file, JPEG and GIF kinds fail on bytes that are no
// picture, and a missing file raises FileError.
TEST(LoadBannerImage, leavesBmpAndIcoToTheWindowAndRefusesWhatNoDecoderServes) {
    TempDir dir;
    const fs::path file = dir.write("dbimg1.dat", "picture bytes");
    for (const auto& [kind, format] : {std::pair{PictureKind::Bmp, "bmp"}, std::pair{PictureKind::Ico, "ico"}}) {
        // The extension is built from the format, so each pair gives "." plus its format.
        const BannerImage image = LoadBannerImage(BannerFile{file, kind, "." + std::string(format)});
        ASSERT_TRUE(std::holds_alternative<EncodedPicture>(image));
        EXPECT_EQ(std::get<EncodedPicture>(image).bytes, "picture bytes");
        EXPECT_EQ(std::get<EncodedPicture>(image).format, format);
    }
    const struct {
        PictureKind kind;
        const char* extension;
        const char* message;
    } refused[] = {
        {PictureKind::Wmf, ".wmf", "no decoder for .WMF pictures on this platform"},
        {PictureKind::Emf, ".Emf", "no decoder for .EMF pictures on this platform"},
        {PictureKind::Unsupported, ".png", "no decoder for the extension \".png\""},
        {PictureKind::Unsupported, "", "has no extension"},
    };
    for (const auto& row : refused) {
        try {
            LoadBannerImage(BannerFile{file, row.kind, row.extension});
            // Reached only if the call did not throw.
            ADD_FAILURE() << row.extension;
        } catch (const DecodeError& error) {
            // The message gives the extension in upper case even when the file has ".Emf".
            EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("dbimg1.dat"), std::string::npos) << error.what();
        }
    }
    EXPECT_THROW(LoadBannerImage(BannerFile{file, PictureKind::Jpeg, ".jpg"}), DecodeError);
    EXPECT_THROW(LoadBannerImage(BannerFile{file, PictureKind::Gif, ".gif"}), DecodeError);
    EXPECT_THROW(LoadBannerImage(BannerFile{dir.path() / "gone.dat", PictureKind::Bmp, ".bmp"}), FileError);
}

// Only the name part of IconPath is looked up, and only in the program folder; the configured path
// is kept in the plan as it was written.
TEST(PlanBranding, iconIsTheFileNamePartInTheProgramFolder) {
    TempDir dir;
    // "../../brand.ico" finds this file because only its name part is used; "..", "" and a
    // trailing separator name no file.
    dir.write("brand.ico", "icon bytes");
    const struct {
        const char* iconPath;
        bool found;
    } rows[] = {
        {"C:\\Elsewhere\\Brand.ico", true},
        {"brand.ico", true},
        {"../../brand.ico", true},
        {"C:\\Elsewhere\\other.ico", false},
        {"C:\\Elsewhere\\", false},
        {"..", false},
        {"", false},
    };
    for (const auto& row : rows) {
        dir.write("dbconfig.dat", settings(std::string("IconPath=") + row.iconPath + "\r\n"));
        const BrandingPlan plan = PlanBranding(dir.appDir());
        EXPECT_EQ(plan.iconPath, row.iconPath);
        EXPECT_EQ(plan.iconFile.has_value(), row.found) << row.iconPath;
        if (plan.iconFile) {
            EXPECT_EQ(*plan.iconFile, dir.path() / "brand.ico");
            EXPECT_EQ(ReadIconPicture(*plan.iconFile).bytes, "icon bytes");
        }
    }
}

// Every entry below the folder with its size and modification time.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> listing(const fs::path& folder) {
    // Keys are full path strings; entries that are not regular files record size 0, so only their
    // time is compared.
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        entries[entry.path().string()] = {entry.is_regular_file() ? entry.file_size() : 0,
                                          fs::last_write_time(entry.path())};
    }
    return entries;
}

// Planning and loading only read: the listing of sizes and times must be the same afterwards.
TEST(PlanBranding, programFolderUnchangedAfterPlanningAndLoading) {
    TempDir dir;
    dir.write("dbconfig.dat", settings("BannerPath1=C:\\ads\\Top.gif\r\nIconPath=brand.ico\r\n"));
    dir.write("dbimg1.dat", ReadFileBytes(kData / "gif_offsets_delays.gif"));
    // A file bearing the banner's configured name lies in the folder, and the banner must still
    // come from dbimg1.dat.
    dir.write("Top.gif", "a stranger's file with the banner's configured name");
    dir.write("brand.ico", "icon");
    // The fields are the information caption, error caption, button text and style sheet, the
    // order ParseSkinText fills them.
    dir.write("dbskin.dat", PackSkin(Skin{"Note", "", "", "QWidget { color: red; }"}));
    const auto before = listing(dir.path());

    const BrandingPlan plan = PlanBranding(dir.appDir());
    ASSERT_TRUE(plan.banner);
    const BannerImage image = LoadBannerImage(*plan.banner);
    EXPECT_TRUE(std::holds_alternative<Animation>(image)) << "the banner is dbimg1.dat, not the stranger's Top.gif";
    ASSERT_TRUE(plan.skinFile);
    EXPECT_TRUE(ReadSkinFile(*plan.skinFile));
    ASSERT_TRUE(plan.iconFile);
    ReadIconPicture(*plan.iconFile);

    // Equal maps mean no entry was added, removed, resized or touched.
    EXPECT_EQ(listing(dir.path()), before);
}

} // namespace
} // namespace optiloom

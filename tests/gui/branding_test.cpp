// The distributor's branding applied to the window: caption, banner bar, footer links, skin and icon.
#include "banner_picture.h"
#include "branding/link_addresses.h"
#include "branding/skin_file.h"
#include "branding_fixture.h"
#include "link_label.h"
#include "message_box.h"
#include "utils/file_io.h"

#include <QBuffer>
#include <QFrame>
#include <QIcon>
#include <QPixmap>

#include <chrono>
#include <map>
#include <set>
#include <utility>

namespace optiloom::test {
namespace {

namespace fs = std::filesystem;

// Folder of the test data files, set at build time.
const fs::path kData = OPTILOOM_TEST_DATA_DIR;

// A small PNG picture, a format no banner is read as.
std::string pngBytes() {
    // Real PNG bytes, used under a .bmp name to show that the configured extension, not the
    // content, picks the decoder.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Helpers that name the banner bar, its still and animated pictures, and the two footer links.
class BrandingTest : public BrandedWindowTest {
protected:
    QFrame* bar() const { return find<QFrame>("panBanner"); }
    BannerPicture* still() const { return find<BannerPicture>("imgBanner"); }
    BannerAnimation* animation() const { return find<BannerAnimation>("gifBanner"); }
    // Only 1 and 2 are meaningful; any other n gives the second link.
    LinkLabel* link(int n) const { return find<LinkLabel>(n == 1 ? "lblLink1URL" : "lblLink2URL"); }
    // Returns caption and address as one pair, so they can be compared to, or looked up in, sets
    // of expected pairs.
    std::pair<std::string, std::string> shownLink(int n) const { return {link(n)->caption(), link(n)->address()}; }

    // The footer as a distributor of the program never branded it.
    void expectDesignLinks() const {
        // Both links must show the design's Google link to the search engine's home page.
        for (int n : {1, 2}) {
            EXPECT_EQ(shownLink(n), std::make_pair(std::string("Google"), std::string(kSearchEngineHomePage))) << n;
        }
    }

    // Exactly one error must be reported. Its message must contain the fragment and its action
    // must be FormCreate.
    void expectReported(const std::string& fragment) const {
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].message.contains(QString::fromStdString(fragment)))
            << errors[0].message.toStdString() << "\nlacks: " << fragment;
        EXPECT_EQ(errors[0].action, QStringLiteral("FormCreate"));
    }
};

// A skin file and an icon sit in the folder, but without dbconfig.dat neither is applied. The
// design holds: a 65-pixel bar with no picture, Google links and no style sheet.
TEST_F(BrandingTest, withoutBrandingFile_theWindowKeepsItsDesign) {
    // A skin and an icon without a branding file are not used.
    dir.write("dbskin.dat", PackSkin(Skin{"", "", "", "QWidget { color: red; }"}));
    writePicture("brand.ico", 32, 32, "ICO");
    restart();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Optiloom"));
    EXPECT_TRUE(bar()->isVisible());
    EXPECT_EQ(bar()->height(), 65);
    EXPECT_TRUE(still()->pixmap().isNull());
    EXPECT_EQ(animation()->frameCount(), 0);
    expectDesignLinks();
    EXPECT_TRUE(window->styleSheet().isEmpty());
    EXPECT_TRUE(QApplication::windowIcon().isNull());
}

// A directory under the branding file's name counts as no file at all: there is no error and the
// design stays.
TEST_F(BrandingTest, aFolderNamedLikeTheBrandingFile_doesNotCount) {
    fs::create_directory(dir.path() / "dbconfig.dat");
    restart();
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(bar()->isVisible());
    expectDesignLinks();
}

// Compared with the first test, the file's presence alone decides whether the skin is read. A
// missing [Settings] section empties the links, hides the bar and ignores AppName and Link1URL,
// which sit in another section.
TEST_F(BrandingTest, withoutSettingsSection_theBarAndLinksGoButTheSkinStays) {
    writeBranding({"[Other]", "AppName=Not mine", "Link1URL=https://example.org/"});
    dir.write("dbskin.dat", PackSkin(Skin{"", "", "", "QWidget { color: red; }"}));
    restart();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Optiloom"));
    EXPECT_FALSE(bar()->isVisible());
    EXPECT_EQ(shownLink(1), std::make_pair(std::string(), std::string()));
    EXPECT_EQ(shownLink(2), std::make_pair(std::string(), std::string()));
    EXPECT_EQ(window->styleSheet(), QStringLiteral("QWidget { color: red; }"));
}

TEST_F(BrandingTest, appName_becomesTheCaption) {
    // A lower-case section and key, spaces around '=' and quotes around the value are all
    // accepted.
    writeBranding({"[settings]", "appname = \"Squeeze Builder Pro\""});
    restart();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Squeeze Builder Pro"));
}

TEST_F(BrandingTest, footerLinks_showTheDrawnEntries) {
    struct Row {
        const char* name;
        std::initializer_list<const char*> lines;
        std::set<std::pair<std::string, std::string>> candidates; // empty: both labels empty
        bool two;
    };
    // candidates lists every pair a link may show. two says whether the second link must show a
    // different candidate or stay empty.
    const Row rows[] = {
        {"one link",
         {"[Settings]", "Link3URL=https://three.example/", "Link3Name=Three"},
         {{"Three", "https://three.example/"}},
         false},
        {"a link without a name",
         {"[Settings]", "Link2URL=https://two.example/"},
         {{"", "https://two.example/"}},
         false},
        {"two links",
         {"[Settings]", "Link1URL=https://one.example/", "Link1Name=One", "Link4URL=https://four.example/",
          "Link4Name=Four"},
         {{"One", "https://one.example/"}, {"Four", "https://four.example/"}},
         true},
        {"four links and a fifth that is never read",
         {"[Settings]", "Link1URL=https://one.example/", "Link1Name=One", "Link2URL=https://two.example/",
          "Link2Name=Two", "Link3URL=https://three.example/", "Link3Name=Three", "Link4URL=https://four.example/",
          "Link4Name=Four", "Link5URL=https://five.example/", "Link5Name=Five"},
         {{"One", "https://one.example/"},
          {"Two", "https://two.example/"},
          {"Three", "https://three.example/"},
          {"Four", "https://four.example/"}},
         true},
    };
    // The rows share the folder, and each writeBranding replaces dbconfig.dat entirely.
    for (const Row& row : rows) {
        writeBranding(row.lines);
        // A few starts, since the links are drawn anew each time.
        for (int run = 0; run < 5; ++run) {
            // Several starts per row give the draw chances to pick an entry outside the
            // candidates, such as Link5 in the last row.
            restart();
            ASSERT_TRUE(errors.empty()) << row.name;
            EXPECT_TRUE(row.candidates.count(shownLink(1))) << row.name << ": " << link(1)->caption();
            if (row.two) {
                EXPECT_TRUE(row.candidates.count(shownLink(2))) << row.name << ": " << link(2)->caption();
                EXPECT_NE(shownLink(1), shownLink(2)) << row.name;
            } else {
                // With one configured link, the second label shows neither caption nor address.
                EXPECT_EQ(shownLink(2), std::make_pair(std::string(), std::string())) << row.name;
            }
        }
    }
}

TEST_F(BrandingTest, linkTwo_staysAtTheRightEdgeWithItsNewCaption) {
    writeBranding({"[Settings]", "Link1URL=https://one.example/", "Link1Name=A rather long caption for a link",
                   "Link2URL=https://two.example/", "Link2Name=Short"});
    restart();
    const QWidget* links = find<QWidget>("panLinks");
    // right() is the label's last pixel column, so adding 1 gives its right edge. For a 600-pixel
    // panLinks that edge must be at 585, however long link 1's caption is.
    EXPECT_EQ(link(2)->geometry().right() + 1, links->width() - 15);
}

TEST_F(BrandingTest, jpegBanner_isShownAndCentredOnlyWhenTheWindowShows) {
    // Only the extension of the configured name matters. The picture itself is read from
    // dbimg1.dat, whatever folder and case the name has.
    writeBranding({"[Settings]", "BannerPath1=C:\\Banners\\wide.JPG", "BannerURL1=https://banner.example/"});
    writePicture("dbimg1.dat", 468, 60, "JPEG");
    // errors is cleared here as restart would, because the window is built directly so it can be
    // checked before it is shown.
    errors.clear();
    // Loading the banner sizes it but leaves it where it was designed; showing the window centres it.
    window = std::make_unique<TfrmMain>(dir.appDir());
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(still()->geometry(), QRect(144, -40, 468, 60));
    // A click-through address is set, so both banner controls show the hand cursor, including the
    // hidden animation.
    EXPECT_EQ(still()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(animation()->cursor().shape(), Qt::PointingHandCursor);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_TRUE(still()->isVisible());
    EXPECT_FALSE(animation()->isVisible());
    // The bar is the picture's 60 pixels plus 5 above and 5 below. The centred picture sits (800 -
    // 468) / 2 = 166 pixels across and 5 down.
    EXPECT_EQ(bar()->height(), 70);
    EXPECT_EQ(bar()->width(), 800);
    EXPECT_EQ(still()->pos(), QPoint(166, 5));
    const QColor shown = still()->pixmap().toImage().pixelColor(10, 10);
    // The written picture was red; the tolerance allows for JPEG compression.
    EXPECT_GT(shown.red(), 200);
    EXPECT_LT(shown.green(), 50);
}

TEST_F(BrandingTest, stillBanners_takeTheSizeOfTheirPicture) {
    const struct {
        const char* configured;
        const char* format;
    } rows[] = {{"banner.bmp", "BMP"}, {"d:\\art\\Banner.ICO", "ICO"}, {"banner.jpeg", "JPEG"}};
    // Each row uses BannerPath2 with another format. Neither the drive path nor the extension's
    // case makes a difference.
    for (const auto& row : rows) {
        writeBranding({"[Settings]", (std::string("BannerPath2=") + row.configured).c_str()});
        writePicture("dbimg1.dat", 48, 20, row.format);
        restart();
        ASSERT_TRUE(errors.empty()) << row.configured << ": " << errors[0].message.toStdString();
        EXPECT_TRUE(still()->isVisible()) << row.configured;
        EXPECT_EQ(still()->size(), QSize(48, 20)) << row.configured;
        // The same rule as for the JPEG banner: 20 pixels of picture plus 5 above and 5 below.
        EXPECT_EQ(bar()->height(), 30) << row.configured;
        EXPECT_EQ(still()->cursor().shape(), Qt::ArrowCursor) << "no click-through address";
    }
}

TEST_F(BrandingTest, gifBanner_playsItsFramesInALoop) {
    // Only BannerPath3 is set: its picture is the first image file.
    writeBranding({"[Settings]", "BannerPath3=C:\\Other folder\\Top.GIF"});
    dir.write("dbimg1.dat", ReadFileBytes(kData / "gif_offsets_delays.gif"));
    restart();
    ASSERT_TRUE(errors.empty());
    BannerAnimation* gif = animation();
    EXPECT_TRUE(gif->isVisible());
    EXPECT_FALSE(still()->isVisible());
    EXPECT_EQ(gif->size(), QSize(4, 4));
    EXPECT_EQ(bar()->height(), 14);
    // The bar is 4 + 5 + 5 = 14 pixels high. The frame is centred in it at 800 / 2 - 4 / 2 = 398
    // across and 14 / 2 - 4 / 2 = 5 down.
    EXPECT_EQ(gif->pos(), QPoint(400 - 2, 7 - 2));
    ASSERT_EQ(gif->frameCount(), 2);
    EXPECT_EQ(gif->currentFrame(), 0);
    EXPECT_EQ(gif->currentDelayMs(), 200);
    const QColor red = gif->currentPicture().pixelColor(1, 1);

    // The second frame follows after its delay and keeps a red border around a blue middle; then it starts again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gif->currentFrame() == 1; }, 10000));
    EXPECT_EQ(gif->currentDelayMs(), 50) << "30 ms is held to 50";
    EXPECT_NE(gif->currentPicture().pixelColor(1, 1), red);
    EXPECT_EQ(gif->currentPicture().pixelColor(0, 0), red);
    const QImage painted = gif->grab().toImage();
    EXPECT_EQ(painted.pixelColor(1, 1), gif->currentPicture().pixelColor(1, 1)) << "the control draws the frame";
    // Coming back to frame 0 shows the animation loops; the longer timeout covers both frames'
    // delays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gif->currentFrame() == 0; }, 20000));
}

// With no dbimg1.dat, the bar goes away without an error, and the links and template list after it
// still apply.
TEST_F(BrandingTest, aMissingPicture_hidesTheBarSilentlyAndTheRestApplies) {
    writeBranding({"[Settings]", "BannerPath1=banner.jpg", "Link1URL=https://one.example/", "Link1Name=One"});
    dir.write("Templates/One.tem", "<html></html>");
    restart();
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(bar()->isVisible());
    EXPECT_EQ(shownLink(1), std::make_pair(std::string("One"), std::string("https://one.example/")));
    EXPECT_EQ(find<QComboBox>("cbxTemplates")->count(), 1);
}

// The 54-byte header of a 24-bit BMP picture of width x height, without its pixels.
std::string bmpHeader(std::uint32_t width, std::uint32_t height) {
    // Values are written least significant byte first, as BMP headers store them; put(54, 4) gives
    // the bytes 36 00 00 00.
    std::string bytes = "BM";
    const auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes += static_cast<char>((value >> (8 * i)) & 0xFFu);
        }
    };
    // 54 bytes: the 14-byte file header plus the 40-byte info header.
    put(54, 4); // file size as announced
    put(0, 4);  // reserved
    put(54, 4); // offset of the pixels
    put(40, 4); // info header size
    put(width, 4);
    put(height, 4);
    put(1, 2);              // planes
    put(24, 2);             // bits per pixel
    // Compression, image size, two resolutions and two colour counts take these 24 bytes, bringing
    // the header to 54. A 10000 x 7000 header announces 70000000 pixels, which is over the limit,
    // so it is refused without any pixel data.
    bytes.append(24, '\0'); // no compression; sizes and palette left to the reader
    return bytes;
}

// Each row makes the banner fail in another way. The caption, set before the banner, stays, while
// links, skin, icon and the template list are all left out.
TEST_F(BrandingTest, aPictureThatCannotBeShown_isReportedAndSkipsTheLaterSteps) {
    const struct {
        const char* configured;
        std::string bytes;
        std::string message;
    } rows[] = {
        {"banner.jpg", ReadFileBytes(kData / "jpeg_not_a_jpeg.jpg"), "Not a JPEG file"},
        {"banner.gif", ReadFileBytes(kData / "gif_offsets_delays.gif").substr(0, 30), "Cannot decode the GIF picture"},
        {"banner.bmp", "BM but no bitmap", "Cannot decode the BMP picture"},
        {"banner.bmp", pngBytes(), "Cannot decode the BMP picture"}, // the name decides, not the content
        {"banner.bmp", bmpHeader(10000, 7000), "10000 x 7000 pixels, more than the limit of 64000000 pixels"},
        {"banner.Wmf", "metafile", "no decoder for .WMF pictures"},
        {"banner.emf", "metafile", "no decoder for .EMF pictures"},
        {"banner.png", "png", "no decoder for the extension \".png\""},
        {"banner", "anything", "no extension that names a picture format"},
    };
    // The template exists, so a count of 0 below shows that filling the list was skipped, not that
    // there was nothing to list.
    dir.write("Templates/One.tem", "<html></html>");
    for (const auto& row : rows) {
        // Every file is rewritten for each row, so no row depends on what the one before it left.
        writeBranding({"[Settings]", "AppName=Branded", (std::string("BannerPath1=") + row.configured).c_str(),
                       "Link1URL=https://one.example/", "Link1Name=One", "IconPath=brand.ico"});
        dir.write("dbimg1.dat", row.bytes);
        dir.write("dbskin.dat", PackSkin(Skin{"", "", "", "QWidget { color: red; }"}));
        writePicture("brand.ico", 32, 32, "ICO");
        restart();
        SCOPED_TRACE(row.configured);
        expectReported(row.message);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Branded")) << "what was applied before the picture stays";
        expectDesignLinks();
        EXPECT_TRUE(window->styleSheet().isEmpty());
        EXPECT_TRUE(QApplication::windowIcon().isNull());
        EXPECT_EQ(find<QComboBox>("cbxTemplates")->count(), 0) << "the template list is not filled either";
    }
}

TEST_F(BrandingTest, aSkin_restylesTheWindowAndItsMessages) {
    writeBranding({"[Settings]"});
    const Skin skin{"Good to know", "Something went wrong", "Got it",
                    "QWidget { background-color: #eef5fb; }\nQPushButton { color: #12324a; }\n"};
    dir.write("dbskin.dat", PackSkin(skin));
    restart();
    ASSERT_TRUE(errors.empty());
    EXPECT_EQ(window->styleSheet(), QString::fromStdString(skin.styleSheet));
    EXPECT_TRUE(qApp->styleSheet().isEmpty()) << "the skin is the window's, not the application's";
    const auto* box = find<MessageBox>("msgMain");
    EXPECT_EQ(box->caption(MessageBox::Kind::Information), QStringLiteral("Good to know"));
    EXPECT_EQ(box->caption(MessageBox::Kind::Error), QStringLiteral("Something went wrong"));
    EXPECT_EQ(box->okText(), QStringLiteral("Got it"));
}

TEST_F(BrandingTest, aSkinWithoutTexts_keepsTheMessagesOwnTexts) {
    writeBranding({"[Settings]"});
    dir.write("dbskin.dat", PackSkin(Skin{"", "", "", "QLabel { color: navy; }"}));
    restart();
    const auto* box = find<MessageBox>("msgMain");
    EXPECT_EQ(box->caption(MessageBox::Kind::Information), QStringLiteral("Information"));
    EXPECT_EQ(box->caption(MessageBox::Kind::Error), QStringLiteral("Error"));
    EXPECT_EQ(box->okText(), QStringLiteral("OK"));
}

// The header of a skin file: version and length, each 32-bit little-endian.
std::string withVersion(std::string packed, std::uint32_t version) {
    // Overwrites only the first four bytes, the version, least significant byte first, and keeps
    // the length and packed data.
    for (int i = 0; i < 4; ++i) {
        packed[static_cast<std::size_t>(i)] = static_cast<char>((version >> (8 * i)) & 0xFFu);
    }
    return packed;
}

// A newer version is skipped without an error, unlike a damaged skin, so the icon that comes after
// it still applies.
TEST_F(BrandingTest, aSkinOfANewerFormat_isIgnoredAndTheIconStillApplies) {
    writeBranding({"[Settings]", "IconPath=brand.ico"});
    dir.write("dbskin.dat", withVersion(PackSkin(Skin{"Note", "", "", "QWidget { color: red; }"}), 4));
    writePicture("brand.ico", 32, 32, "ICO");
    restart();
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(window->styleSheet().isEmpty());
    EXPECT_EQ(find<MessageBox>("msgMain")->caption(MessageBox::Kind::Information), QStringLiteral("Information"));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
}

TEST_F(BrandingTest, aDamagedSkin_isReportedAndTheLookAndIconStay) {
    // Each row damages a valid packed skin. Six bytes are fewer than the 8-byte header. Dropping 3
    // bytes leaves the length pointing past the end. Overwriting everything after the header with
    // 'x' keeps the header but spoils the compressed data.
    const std::string valid = PackSkin(Skin{"Note", "", "", "QWidget { color: red; }"});
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } rows[] = {
        {"short file", valid.substr(0, 6), "dbskin.dat\": it is too short"},
        {"length beyond the file", valid.substr(0, valid.size() - 3), "but holds only"},
        {"bad compressed data", valid.substr(0, 8) + std::string(valid.size() - 8, 'x'), "compressed data is damaged"},
    };
    for (const auto& row : rows) {
        writeBranding({"[Settings]", "IconPath=brand.ico"});
        dir.write("dbskin.dat", row.bytes);
        writePicture("brand.ico", 32, 32, "ICO");
        restart();
        SCOPED_TRACE(row.name);
        expectReported(row.message);
        EXPECT_TRUE(window->styleSheet().isEmpty());
        EXPECT_EQ(find<MessageBox>("msgMain")->caption(MessageBox::Kind::Information), QStringLiteral("Information"));
        // The skin error ends the start before the icon is set.
        EXPECT_TRUE(QApplication::windowIcon().isNull());
    }
}

TEST_F(BrandingTest, theIcon_comesFromTheFileNamePartOfIconPath) {
    // Only Brand.ico, the part after the last backslash, is looked up in the application folder.
    // The blue file under Distributor must not be used.
    writeBranding({"[Settings]", "IconPath=C:\\Distributor\\Art\\Brand.ico"});
    fs::create_directories(dir.path() / "Distributor");
    writePicture("Distributor/Brand.ico", 16, 16, "ICO", Qt::blue);
    writePicture("Brand.ico", 32, 32, "ICO", Qt::green);
    restart();
    ASSERT_TRUE(errors.empty());
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    // Green, so it came from the 32 x 32 file in the folder's root.
    EXPECT_EQ(icon.pixmap(32, 32).toImage().pixelColor(5, 5), QColor(Qt::green));
    // The window shows the same icon as the application.
    EXPECT_EQ(window->windowIcon().cacheKey(), icon.cacheKey());
}

TEST_F(BrandingTest, anIconThatIsNoIcon_isReported) {
    writeBranding({"[Settings]", "IconPath=brand.ico"});
    // The file is present but cannot be decoded, unlike the next test, where a missing icon
    // changes nothing and reports nothing.
    dir.write("brand.ico", "not an icon at all");
    restart();
    expectReported("Cannot decode the ICO picture");
    EXPECT_TRUE(QApplication::windowIcon().isNull());
}

TEST_F(BrandingTest, aMissingIcon_changesNothing) {
    writeBranding({"[Settings]", "IconPath=brand.ico"});
    restart();
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(QApplication::windowIcon().isNull());
}

// Every entry of the folder with its size and time of last change.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> listing(const fs::path& folder) {
    // Keys are paths relative to the folder; values are size (0 for directories) and time of last
    // change. Comparing two listings catches any file made, removed, resized or rewritten.
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        entries[fs::relative(entry.path(), folder).string()] = {entry.is_regular_file() ? entry.file_size() : 0,
                                                                entry.last_write_time()};
    }
    return entries;
}

TEST_F(BrandingTest, startUp_leavesTheProgramFolderAsItWas) {
    writeBranding({"[Settings]", "AppName=Branded", "BannerPath1=C:\\Art\\Top.gif", "Link1URL=https://one.example/",
                   "IconPath=brand.ico"});
    dir.write("dbimg1.dat", ReadFileBytes(kData / "gif_offsets_delays.gif"));
    // A stranger's file under the banner's configured name is neither shown nor touched.
    dir.write("Top.gif", "a stranger's file");
    dir.write("dbskin.dat", PackSkin(Skin{"Note", "", "", "QWidget { color: red; }"}));
    writePicture("brand.ico", 32, 32, "ICO");
    // Snapshot of the folder taken before the start.
    const auto before = listing(dir.path());
    restart();
    ASSERT_TRUE(errors.empty());
    EXPECT_EQ(animation()->frameCount(), 2);
    // The window is destroyed first, so anything written when it closes is caught too.
    window.reset();
    EXPECT_EQ(listing(dir.path()), before);
}

} // namespace
} // namespace optiloom::test

// Pictures made here with libvips and exiftool (a phone's photograph with its orientation and GPS position, a
// transparent PNG, an animation, hostile files), prepared, and the results read back by libvips and by their
// containers' own structure.
#include "imaging/bitmap.h"
#include "imaging/picture_preparation.h"
#include "utils/errors.h"
#include "utils/file_io.h"

#include <gtest/gtest.h>
#include <vips/vips.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>

namespace optiloom {
namespace {

namespace fs = std::filesystem;

const fs::path kData = OPTILOOM_TEST_DATA_DIR;

struct ImageRelease {
    void operator()(VipsImage* image) const { g_object_unref(image); }
};
using Image = std::unique_ptr<VipsImage, ImageRelease>;

// One libvips step of a fixture: the operation's output, or the test fails with libvips's message.
Image made(const std::function<int(VipsImage**)>& operation) {
    VipsImage* out = nullptr;
    if (operation(&out) != 0) {
        ADD_FAILURE() << vips_error_buffer();
        vips_error_clear();
        return Image(vips_image_new());
    }
    return Image(out);
}

// A 3-band picture of width x height with the left half in one colour and the right half in another, and a
// photograph's detail over both: a fractal surface, which compresses like a landscape rather than like noise.
Image twoHalves(int width, int height, std::array<double, 3> left, std::array<double, 3> right) {
    const auto flat = [](int w, int h, const std::array<double, 3>& colour) {
        const Image black = made([&](VipsImage** out) { return vips_black(out, w, h, "bands", 3, nullptr); });
        const std::array<double, 3> ones = {1, 1, 1};
        return made(
            [&](VipsImage** out) { return vips_linear(black.get(), out, ones.data(), colour.data(), 3, nullptr); });
    };
    const Image leftPart = flat(width / 2, height, left);
    const Image rightPart = flat(width - width / 2, height, right);
    const Image joined = made([&](VipsImage** out) {
        return vips_join(leftPart.get(), rightPart.get(), out, VIPS_DIRECTION_HORIZONTAL, nullptr);
    });
    // The surface is made small and enlarged: a full-size one would need gigabytes for its Fourier transform.
    const int small = 512;
    const Image surface = made([&](VipsImage** out) { return vips_fractsurf(out, small, small, 2.4, nullptr); });
    const Image stretched = made([&](VipsImage** out) {
        return vips_resize(surface.get(), out, static_cast<double>(width) / small, "vscale",
                           static_cast<double>(height) / small, nullptr);
    });
    const Image detail = made([&](VipsImage** out) { return vips_linear1(stretched.get(), out, 0.6, 0.0, nullptr); });
    const Image sum = made([&](VipsImage** out) { return vips_add(joined.get(), detail.get(), out, nullptr); });
    return made([&](VipsImage** out) { return vips_cast_uchar(sum.get(), out, nullptr); });
}

void save(VipsImage* image, const fs::path& path) {
    if (vips_image_write_to_file(image, path.c_str(), nullptr) != 0) {
        ADD_FAILURE() << vips_error_buffer();
        vips_error_clear();
    }
}

int run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

std::string quotedArg(const fs::path& path) {
    return "'" + path.string() + "'";
}

// The decoded file as libvips reads it, with no orientation applied, held in memory of its own.
Image decoded(const std::string& bytes) {
    const Image lazy = made([&](VipsImage** out) {
        *out = vips_image_new_from_buffer(bytes.data(), bytes.size(), "", nullptr);
        return *out == nullptr ? -1 : 0;
    });
    return made([&](VipsImage** out) {
        *out = vips_image_copy_memory(lazy.get());
        return *out == nullptr ? -1 : 0;
    });
}

// What exiftool finds in a file: one "[Group] Tag" a line, its own file and composite tags left out.
std::string exiftoolTags(const fs::path& path) {
    const std::string command = "exiftool -a -G1 -s -x FileName -x Directory " + quotedArg(path) + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string text;
    std::array<char, 4096> chunk{};
    while (pipe && ::fgets(chunk.data(), chunk.size(), pipe.get()) != nullptr) {
        const std::string line = chunk.data();
        if (line.rfind("[System]", 0) != 0 && line.rfind("[Composite]", 0) != 0 && line.rfind("[ExifTool]", 0) != 0) {
            text += line;
        }
    }
    return text;
}

std::array<double, 3> pixelAt(VipsImage* image, int x, int y) {
    double* values = nullptr;
    int count = 0;
    std::array<double, 3> pixel = {0, 0, 0};
    if (vips_getpoint(image, &values, &count, x, y, nullptr) != 0) {
        ADD_FAILURE() << vips_error_buffer();
        vips_error_clear();
        return pixel;
    }
    for (int i = 0; i < 3 && i < count; ++i) {
        pixel[static_cast<size_t>(i)] = values[i];
    }
    g_free(values);
    return pixel;
}

// The detail is the same in every channel, so the difference of red and blue tells the halves apart.
bool reddish(const std::array<double, 3>& pixel) {
    return pixel[0] - pixel[2] > 80;
}
bool bluish(const std::array<double, 3>& pixel) {
    return pixel[2] - pixel[0] > 80;
}

// The names of the metadata a file's container carries: RIFF chunks of a WebP, JPEG segments (APPn, COM), PNG
// chunks other than the picture's own. Empty for a file with none.
std::vector<std::string> metadataOf(const std::string& bytes) {
    std::vector<std::string> found;
    const auto u8 = [&](size_t at) { return static_cast<unsigned char>(bytes[at]); };
    if (bytes.rfind("RIFF", 0) == 0 && bytes.compare(8, 4, "WEBP") == 0) {
        for (size_t at = 12; at + 8 <= bytes.size();) {
            const std::string name = bytes.substr(at, 4);
            const size_t size = u8(at + 4) | (u8(at + 5) << 8) | (u8(at + 6) << 16) | (size_t{u8(at + 7)} << 24);
            if (name == "EXIF" || name == "XMP " || name == "ICCP") {
                found.push_back(name);
            }
            at += 8 + size + (size & 1);
        }
    } else if (bytes.size() > 2 && u8(0) == 0xFF && u8(1) == 0xD8) {
        for (size_t at = 2; at + 4 <= bytes.size() && u8(at) == 0xFF;) {
            const unsigned marker = u8(at + 1);
            if (marker == 0xDA) {
                break; // the picture's data follows
            }
            if ((marker >= 0xE1 && marker <= 0xEF) || marker == 0xFE) {
                found.push_back("segment " + std::to_string(marker));
            }
            at += 2 + ((u8(at + 2) << 8) | u8(at + 3));
        }
    } else if (bytes.rfind("\x89PNG", 0) == 0) {
        for (size_t at = 8; at + 8 <= bytes.size();) {
            const size_t size = (size_t{u8(at)} << 24) | (u8(at + 1) << 16) | (u8(at + 2) << 8) | u8(at + 3);
            const std::string name = bytes.substr(at + 4, 4);
            // pHYs is the pixel density libvips always writes: it says nothing of the picture's origin.
            if (name != "IHDR" && name != "IDAT" && name != "IEND" && name != "PLTE" && name != "tRNS" &&
                name != "pHYs") {
                found.push_back(name);
            }
            at += 12 + size;
        }
    } else {
        found.push_back("unknown container");
    }
    return found;
}

class PicturePreparation : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(VIPS_INIT("optiloom-tests"), 0);
        ASSERT_TRUE(PictureLibraryAvailable());
        s_folder = fs::temp_directory_path() / ("optiloom-pictures-" + std::to_string(::getpid()));
        fs::remove_all(s_folder);
        fs::create_directories(s_folder);
        // A phone's photograph: 24 megapixels stored lying on its side (red on the left, blue on the right), with
        // the EXIF orientation 6 (turn a quarter clockwise to show) and the place it was taken.
        const Image photo = twoHalves(6000, 4000, {220, 40, 40}, {30, 40, 210});
        save(photo.get(), s_folder / "phone.jpg[Q=90]");
        ASSERT_EQ(run("exiftool -overwrite_original -Orientation#=6 -GPSLatitude=48.8566 -GPSLatitudeRef=N "
                      "-GPSLongitude=2.3522 -GPSLongitudeRef=E -Make=Phone -Model=Camera " +
                      quotedArg(s_folder / "phone.jpg")),
                  0)
            << "exiftool (Debian package libimage-exiftool-perl) must be installed";
    }
    static void TearDownTestSuite() { fs::remove_all(s_folder); }

    static fs::path picture(const std::string& name) { return s_folder / name; }

    static inline fs::path s_folder;
};

TEST_F(PicturePreparation, phonePhotograph_isTurnedUprightShrunkAndStripped) {
    const fs::path source = picture("phone.jpg");
    const std::string before = ReadFileBytes(source);
    ASSERT_NE(exiftoolTags(source).find("GPSLatitude"), std::string::npos) << "the fixture carries its position";

    const SourcePicture phone(source);
    EXPECT_EQ(phone.width(), 4000);
    EXPECT_EQ(phone.height(), 6000);

    const PreparedFile cover = phone.cover(320, 420);
    // Twice the slot, the whole picture kept: 4000 x 6000 scaled to fit 640 x 840.
    EXPECT_EQ(cover.height, 840);
    EXPECT_EQ(cover.width, 560);
    EXPECT_EQ(cover.mediaType, "image/webp");
    EXPECT_TRUE(std::regex_match(cover.name, std::regex("cover-[0-9a-f]{6}\\.webp"))) << cover.name;
    EXPECT_TRUE(metadataOf(cover.bytes).empty());
    WriteFileAtomic(picture("cover.webp"), cover.bytes);
    const std::string tags = exiftoolTags(picture("cover.webp"));
    for (const char* group : {"[GPS]", "[IFD0]", "[ExifIFD]", "[XMP", "[ICC", "Orientation"}) {
        EXPECT_EQ(tags.find(group), std::string::npos) << tags;
    }

    const Image shown = decoded(cover.bytes);
    EXPECT_EQ(vips_image_get_width(shown.get()), 560);
    EXPECT_EQ(vips_image_get_height(shown.get()), 840);
    // Turned a quarter clockwise: what was stored on the left is now at the top.
    EXPECT_TRUE(reddish(pixelAt(shown.get(), 280, 100)));
    EXPECT_TRUE(bluish(pixelAt(shown.get(), 280, 740)));

    EXPECT_EQ(ReadFileBytes(source), before) << "the original file is never changed";
}

TEST_F(PicturePreparation, shareCard_isTheWholePictureCentredOnTheBackground) {
    const SourcePicture phone(picture("phone.jpg"));
    const PreparedFile card = phone.shareCard(0x10E020);
    EXPECT_EQ(card.width, kShareCardWidth);
    EXPECT_EQ(card.height, kShareCardHeight);
    EXPECT_EQ(card.mediaType, "image/jpeg");
    EXPECT_TRUE(std::regex_match(card.name, std::regex("card-[0-9a-f]{6}\\.jpg"))) << card.name;
    EXPECT_TRUE(metadataOf(card.bytes).empty());

    const Image shown = decoded(card.bytes);
    ASSERT_EQ(vips_image_get_width(shown.get()), 1200);
    // The upright 4000 x 6000 picture is 420 x 630 on the card, with the background left and right.
    const std::array<double, 3> side = pixelAt(shown.get(), 40, 315);
    EXPECT_NEAR(side[0], 0x10, 6);
    EXPECT_NEAR(side[1], 0xE0, 6);
    EXPECT_NEAR(side[2], 0x20, 6);
    EXPECT_TRUE(reddish(pixelAt(shown.get(), 600, 60)));
    EXPECT_TRUE(bluish(pixelAt(shown.get(), 600, 570)));
}

TEST_F(PicturePreparation, icons_areSquaresOfTheRightSizesWithoutMetadata) {
    const SourcePicture phone(picture("phone.jpg"));
    const PreparedIcons icons = phone.icons(0xFFFFFF);
    const struct {
        const PreparedFile& file;
        int size;
        const char* pattern;
    } rows[] = {
        {icons.tab, kTabIconSize, "icon-[0-9a-f]{6}\\.png"},
        {icons.touch, kTouchIconSize, "icon-touch-[0-9a-f]{6}\\.png"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file.name);
        EXPECT_EQ(row.file.width, row.size);
        EXPECT_EQ(row.file.height, row.size);
        EXPECT_EQ(row.file.mediaType, "image/png");
        EXPECT_TRUE(std::regex_match(row.file.name, std::regex(row.pattern)));
        EXPECT_TRUE(metadataOf(row.file.bytes).empty()) << ::testing::PrintToString(metadataOf(row.file.bytes));
        const Image shown = decoded(row.file.bytes);
        EXPECT_EQ(vips_image_get_width(shown.get()), row.size);
        EXPECT_EQ(vips_image_get_height(shown.get()), row.size);
    }
}

TEST_F(PicturePreparation, coverOfAPhotograph_staysUnder150KB) {
    // A 640 x 840 photograph shown in a 320 x 420 slot: kept at its size.
    const Image photo = twoHalves(640, 840, {170, 120, 90}, {60, 110, 150});
    save(photo.get(), picture("portrait.png"));
    const PreparedFile cover = SourcePicture(picture("portrait.png")).cover(320, 420);
    EXPECT_EQ(cover.width, 640);
    EXPECT_EQ(cover.height, 840);
    EXPECT_LT(cover.bytes.size(), 150u * 1024u);
    EXPECT_GT(cover.bytes.size(), 10u * 1024u) << "the fixture is a photograph's detail, not a flat colour";
}

TEST_F(PicturePreparation, smallPictures_areNeverEnlarged) {
    const Image dot = made([](VipsImage** out) { return vips_black(out, 1, 1, "bands", 3, nullptr); });
    save(dot.get(), picture("dot.png"));
    const SourcePicture source(picture("dot.png"));
    const PreparedFile cover = source.cover(320, 420);
    EXPECT_EQ(cover.width, 1);
    EXPECT_EQ(cover.height, 1);
    const PreparedFile card = source.shareCard(0xFFFFFF);
    EXPECT_EQ(card.width, kShareCardWidth);
    EXPECT_EQ(card.height, kShareCardHeight);
    // Icons are always their size: a browser would scale them anyway.
    EXPECT_EQ(source.icons(0xFFFFFF).touch.width, kTouchIconSize);
}

TEST_F(PicturePreparation, transparentPng_keepsItsTransparencyInTheCoverAndIsFlattenedOnTheCard) {
    // A 400 x 300 picture: opaque red on the left, fully transparent on the right.
    const Image colour = twoHalves(400, 300, {230, 30, 30}, {230, 30, 30});
    const Image opaque = made([](VipsImage** out) { return vips_black(out, 200, 300, nullptr); });
    const Image opaqueAlpha =
        made([&](VipsImage** out) { return vips_linear1(opaque.get(), out, 1.0, 255.0, nullptr); });
    const Image clear = made([](VipsImage** out) { return vips_black(out, 200, 300, nullptr); });
    const Image alpha = made([&](VipsImage** out) {
        return vips_join(opaqueAlpha.get(), clear.get(), out, VIPS_DIRECTION_HORIZONTAL, nullptr);
    });
    const Image alphaByte = made([&](VipsImage** out) { return vips_cast_uchar(alpha.get(), out, nullptr); });
    const Image withAlpha =
        made([&](VipsImage** out) { return vips_bandjoin2(colour.get(), alphaByte.get(), out, nullptr); });
    save(withAlpha.get(), picture("transparent.png"));

    const SourcePicture source(picture("transparent.png"));
    const PreparedFile cover = source.cover(300, 300);
    const Image shownCover = decoded(cover.bytes);
    EXPECT_EQ(vips_image_get_bands(shownCover.get()), 4);
    double* values = nullptr;
    int count = 0;
    ASSERT_EQ(vips_getpoint(shownCover.get(), &values, &count, 350, 150, nullptr), 0);
    ASSERT_EQ(count, 4);
    EXPECT_LT(values[3], 10) << "the right half stays transparent";
    g_free(values);

    const Image shownCard = decoded(source.shareCard(0x2040F0).bytes);
    EXPECT_EQ(vips_image_get_bands(shownCard.get()), 3);
    // The picture's transparent half shows the card's background.
    const std::array<double, 3> behind = pixelAt(shownCard.get(), 600 + 150, 315);
    EXPECT_NEAR(behind[0], 0x20, 8);
    EXPECT_NEAR(behind[2], 0xF0, 8);
    EXPECT_TRUE(reddish(pixelAt(shownCard.get(), 600 - 150, 315)));
}

TEST_F(PicturePreparation, animatedGif_givesItsFirstFrame) {
    const Image red = twoHalves(60, 40, {230, 20, 20}, {230, 20, 20});
    const Image blue = twoHalves(60, 40, {20, 20, 230}, {20, 20, 230});
    const Image frames =
        made([&](VipsImage** out) { return vips_join(red.get(), blue.get(), out, VIPS_DIRECTION_VERTICAL, nullptr); });
    vips_image_set_int(frames.get(), "page-height", 40);
    save(frames.get(), picture("animated.gif"));
    ASSERT_EQ(vips_image_get_n_pages(decoded(ReadFileBytes(picture("animated.gif"))).get()), 2);

    const SourcePicture source(picture("animated.gif"));
    EXPECT_EQ(source.width(), 60);
    EXPECT_EQ(source.height(), 40);
    const PreparedFile cover = source.cover(300, 300);
    EXPECT_EQ(cover.width, 60);
    EXPECT_EQ(cover.height, 40);
    EXPECT_TRUE(reddish(pixelAt(decoded(cover.bytes).get(), 30, 20)));
}

// The header of a valid 8 x 8 JPEG made to announce width x height, the small body left as it is.
std::string jpegAnnouncing(int width, int height) {
    std::string bytes = ReadFileBytes(kData / "jpeg_valid_red_8x8.jpg");
    const size_t frame = bytes.find("\xFF\xC0");
    bytes[frame + 5] = static_cast<char>(height >> 8);
    bytes[frame + 6] = static_cast<char>(height & 0xFF);
    bytes[frame + 7] = static_cast<char>(width >> 8);
    bytes[frame + 8] = static_cast<char>(width & 0xFF);
    return bytes;
}

TEST_F(PicturePreparation, badFiles_areRefusedWithAMessageNamingTheFile) {
    const std::string phone = ReadFileBytes(picture("phone.jpg"));
    const struct {
        const char* name;
        std::string bytes;
        const char* kind;
        const char* message;
    } rows[] = {
        {"cut.jpg", phone.substr(0, phone.size() / 2), "Decode error", "cannot be read"},
        {"bomb.jpg", jpegAnnouncing(30000, 30000), "Limit exceeded",
         "is 30000 x 30000 pixels, more than the limit of 64000000 pixels"},
        {"letter.jpg", "Dear customer,\nthis is not a picture.\n", "Decode error",
         "is not a picture Optiloom can use: choose a JPEG, PNG, WebP, GIF or HEIC picture"},
        {"empty.png", "", "Decode error", "is not a picture Optiloom can use"},
        {"script.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>", "Decode error",
         "is not a picture Optiloom can use"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path path = picture(row.name);
        WriteFileAtomic(path, row.bytes);
        std::string kind;
        std::string message;
        try {
            const SourcePicture source(path);
            // A damaged body is found while decoding.
            (void)source.cover(320, 420);
        } catch (const Error& error) {
            kind = error.kind();
            message = error.what();
        }
        EXPECT_EQ(kind, row.kind) << message;
        EXPECT_NE(message.find("\"" + path.string() + "\""), std::string::npos) << message;
        EXPECT_NE(message.find(row.message), std::string::npos) << message;
        EXPECT_EQ(ReadFileBytes(path), row.bytes);
    }
}

TEST_F(PicturePreparation, missingFile_isAFileError) {
    EXPECT_THROW(SourcePicture(picture("nowhere.jpg")), FileError);
}

TEST_F(PicturePreparation, sameContent_sameName) {
    const PreparedFile first = SourcePicture(picture("phone.jpg")).cover(100, 100);
    const PreparedFile second = SourcePicture(picture("phone.jpg")).cover(100, 100);
    const PreparedFile other = SourcePicture(picture("phone.jpg")).cover(150, 150);
    EXPECT_EQ(first.name, second.name);
    EXPECT_EQ(first.bytes, second.bytes);
    EXPECT_NE(first.name, other.name);
}

} // namespace
} // namespace optiloom

/*
 * Checks the GIF decoder against stored sample files and against small GIFs built byte by byte in
 * memory. DecodeGifFile reads a path and DecodeGif takes the bytes and an optional GifLimits. Each
 * frame comes back as a screen-sized Bitmap with earlier frames and their disposal already
 * applied, plus a clamped delay. looksLike turns a grid of letters into the expected pixels, and
 * craftedGif makes the minimal files used for the clipping and limit cases. Damaged data must
 * raise DecodeError and oversized data LimitError, each with a message the tests search for a
 * fixed phrase.
 */
#include "imaging/gif_decoder.h"
#include "utils/errors.h"
#include "utils/file_io.h"

#include <gtest/gtest.h>

#include <array>

namespace optiloom {
namespace {

namespace fs = std::filesystem;

// The sample files are found through a directory the build defines, so the test works from any
// working folder.
const fs::path kData = OPTILOOM_TEST_DATA_DIR;

constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kLime = 0xFF00FF00u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;
constexpr std::uint32_t kYellow = 0xFFFFFF00u;
constexpr std::uint32_t kNone = 0u;

// Compares a frame with a picture drawn as rows of letters: R red, L lime, B blue, Y yellow, . transparent.
::testing::AssertionResult looksLike(const Bitmap& picture, const std::vector<std::string>& rows) {
    // Any letter not in the switch, '.' included, maps to kNone, so a transparent pixel must be
    // exactly zero to match.
    const auto colourOf = [](char letter) {
        switch (letter) {
        case 'R':
            return kRed;
        case 'L':
            return kLime;
        case 'B':
            return kBlue;
        case 'Y':
            return kYellow;
        }
        return kNone;
    };
    // The size is compared first, so a wrong-sized frame is never indexed out of range. rows[0] is
    // read here, so rows must not be empty.
    if (picture.height != static_cast<int>(rows.size()) || picture.width != static_cast<int>(rows[0].size())) {
        return ::testing::AssertionFailure() << "size " << picture.width << " x " << picture.height;
    }
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Only the first mismatching pixel is reported, and its value is printed in hex so it
            // can be set against the colour constants.
            if (picture.at(x, y) != colourOf(rows[std::size_t(y)][std::size_t(x)])) {
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << " is " << std::hex << picture.at(x, y);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Frames are composited onto the whole 4 x 4 screen: the second frame's blue 2 x 2 patch lands at
// offset 1,1 over the first frame's red. A delay of 200 ms is kept and 30 ms is raised to the 50
// ms floor.
TEST(DecodeGif, framesAtTheirOffsetsWithDelaysHeldBetween50And10000) {
    const Animation animation = DecodeGifFile(kData / "gif_offsets_delays.gif");
    EXPECT_EQ(animation.width, 4);
    EXPECT_EQ(animation.height, 4);
    ASSERT_EQ(animation.frames.size(), 2u);
    EXPECT_TRUE(looksLike(animation.frames[0].picture, {"RRRR", "RRRR", "RRRR", "RRRR"}));
    EXPECT_EQ(animation.frames[0].delayMs, 200);
    EXPECT_TRUE(looksLike(animation.frames[1].picture, {"RRRR", "RBBR", "RBBR", "RRRR"}));
    EXPECT_EQ(animation.frames[1].delayMs, 50) << "30 ms is held to 50";
}

// The 100 ms delay lies inside 50 to 10000 and is kept, while the second frame's 100 s is cut to
// the 10 s ceiling.
TEST(DecodeGif, transparentColourAndDisposalToBackground) {
    const Animation animation = DecodeGifFile(kData / "gif_transparency_background.gif");
    ASSERT_EQ(animation.frames.size(), 2u);
    EXPECT_TRUE(looksLike(animation.frames[0].picture, {"LLLL", "LLLL", "LLLL", "LLLL"}));
    EXPECT_EQ(animation.frames[0].delayMs, 100);
    // The first frame is cleared to transparent; the second frame's transparent pixel leaves that showing.
    EXPECT_TRUE(looksLike(animation.frames[1].picture, {"....", "....", "...Y", "..YY"}));
    EXPECT_EQ(animation.frames[1].delayMs, 10000) << "100 s is held to 10 s";
}

// Frame 1 shows blue in the top-left corner over red. In frame 2 that corner is red again with
// only the lime pixel added, so the screen went back to how it was before the blue frame.
TEST(DecodeGif, disposalToPreviousRestoresWhatWasThere) {
    const Animation animation = DecodeGifFile(kData / "gif_restore_previous.gif");
    ASSERT_EQ(animation.frames.size(), 3u);
    EXPECT_TRUE(looksLike(animation.frames[1].picture, {"BBRR", "BBRR", "RRRR", "RRRR"}));
    EXPECT_TRUE(looksLike(animation.frames[2].picture, {"RRRR", "RRRR", "RRRR", "RRRL"}));
}

// Only the first two columns of each of the eight rows are checked, against the row colours listed
// in order, so a row stored in its interlaced pass order would land on the wrong y.
TEST(DecodeGif, interlacedRowsLandInTheirPlaces) {
    const Animation animation = DecodeGifFile(kData / "gif_interlaced.gif");
    ASSERT_EQ(animation.frames.size(), 1u);
    const Bitmap& picture = animation.frames[0].picture;
    ASSERT_EQ(picture.height, 8);
    const std::uint32_t rows[8] = {kRed, kLime, kBlue, kYellow, 0xFF00FFFFu, 0xFFFF00FFu, 0xFFFFFFFFu, 0xFF000000u};
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(picture.at(0, y), rows[y]) << "row " << y;
        EXPECT_EQ(picture.at(1, y), rows[y]) << "row " << y;
    }
}

// Writes value as two bytes, low one first: 300 gives 0x2C then 0x01, and 65535 gives two 0xFF
// bytes.
std::string le16(int value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// A GIF with a two-colour global table (red, blue) and the given frames, each a one-pixel picture of colour 0
// announced with the given bounds.
std::string craftedGif(int width, int height, const std::vector<std::array<int, 4>>& frames) {
    // The signature, the screen width and height, and then fixed header and colour-table bytes,
    // the same for every crafted file.
    std::string bytes = "GIF89a" + le16(width) + le16(height) + std::string("\x80\x00\x00", 3) +
                        std::string("\xff\x00\x00\x00\x00\xff", 6);
    // Each frame is ',' then its left, top, width and height, followed by the same fixed picture
    // bytes. The announced bounds can therefore differ from the one pixel actually drawn, which is
    // what the limit and clipping rows rely on.
    for (const auto& [left, top, w, h] : frames) {
        bytes += "," + le16(left) + le16(top) + le16(w) + le16(h) + std::string("\x00\x02\x02\x44\x01\x00", 6);
    }
    return bytes + ";";
}

// On a 2 x 1 screen, the first frame at 1,0 paints red into the right pixel. The second frame at
// 5,5 lies wholly off the screen and adds nothing, yet it still counts as a frame and shows the
// same ".R".
TEST(DecodeGif, framePartsOutsideTheScreenAreClipped) {
    const Animation animation = DecodeGif(craftedGif(2, 1, {{1, 0, 1, 1}, {5, 5, 1, 1}}));
    ASSERT_EQ(animation.frames.size(), 2u);
    EXPECT_TRUE(looksLike(animation.frames[0].picture, {".R"}));
    EXPECT_TRUE(looksLike(animation.frames[1].picture, {".R"}));
}

// Each row must throw a DecodeError whose message contains the given phrase. If nothing is thrown,
// the row name is reported, and any other exception type escapes and fails the test.
TEST(DecodeGif, damagedData_throwsDecodeErrorWithGiflibsMessage) {
    const std::string valid = ReadFileBytes(kData / "gif_offsets_delays.gif");
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } rows[] = {
        {"empty", "", "Failed to read from given file"},
        {"not a GIF", "PNG....", "Data is not in GIF format"},
        {"cut in the second frame", valid.substr(0, 0x58), "Failed to read from given file"},
        {"cut before the trailer", valid.substr(0, valid.size() - 1), "Failed to read from given file"},
        {"no frame", craftedGif(1, 1, {}), "holds no picture"},
        {"empty screen", craftedGif(0, 1, {{0, 0, 1, 1}}), "picture area is empty"},
    };
    for (const auto& row : rows) {
        try {
            DecodeGif(row.bytes);
            ADD_FAILURE() << row.name;
        } catch (const DecodeError& error) {
            EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos)
                << row.name << ": " << error.what();
        }
    }
    // A file that is not a GIF must give a message that names the file, which DecodeGif on bare
    // bytes cannot do.
    try {
        DecodeGifFile(kData / "jpeg_valid_red_8x8.jpg");
        ADD_FAILURE();
    } catch (const DecodeError& error) {
        EXPECT_NE(std::string(error.what()).find("jpeg_valid_red_8x8.jpg"), std::string::npos) << error.what();
    }
}

// Each row must throw a LimitError that contains its phrase. Default limits reject a 65535 x 65535
// screen, a frame announcing that size, and one frame more than kMaxGifFrames, whose message names
// 1000.
TEST(DecodeGif, hostileSizesThrowLimitErrorBeforeSpendingMemory) {
    std::vector<std::array<int, 4>> manyFrames(kMaxGifFrames + 1, {0, 0, 1, 1});
    const struct {
        const char* name;
        std::string bytes;
        GifLimits limits;
        const char* message;
    } rows[] = {
        {"huge screen", craftedGif(65535, 65535, {{0, 0, 1, 1}}), {}, "65535 x 65535 pixels"},
        {"huge frame", craftedGif(1, 1, {{0, 0, 65535, 65535}}), {}, "a frame of 65535 x 65535"},
        {"too many frames", craftedGif(1, 1, manyFrames), {}, "limit of 1000 frames"},
        {"all frames too large",
         craftedGif(2, 2, {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}}),
         {1000, 100, 11},
         "limit of 11 pixels"},
    };
    for (const auto& row : rows) {
        try {
            DecodeGif(row.bytes, row.limits);
            ADD_FAILURE() << row.name;
        } catch (const LimitError& error) {
            EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos)
                << row.name << ": " << error.what();
        }
    }
    // These pass where the rows above fail. Exactly kMaxGifFrames frames decode, so the frame
    // count limit is inclusive. Two 2 x 2 frames (8 pixels) pass with 8 as the third limit, while
    // three (12 pixels) fail against 11.
    EXPECT_EQ(DecodeGif(craftedGif(1, 1, std::vector<std::array<int, 4>>(kMaxGifFrames, {0, 0, 1, 1}))).frames.size(),
              kMaxGifFrames);
    EXPECT_EQ(DecodeGif(craftedGif(2, 2, {{0, 0, 1, 1}, {0, 0, 1, 1}}), {1000, 100, 8}).frames.size(), 2u);
}

} // namespace
} // namespace optiloom

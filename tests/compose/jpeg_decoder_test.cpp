/*
 * Decodes the JPEG pictures in the test data through DecodeJpeg and DecodeJpegFile. Colour, grey
 * and CMYK inputs must all come out as 8 by 8 opaque bitmaps in RGB, each within a small tolerance
 * of one colour. Damaged input must throw DecodeError carrying the library's message, and an
 * oversized header must throw LimitError. DecodeJpegFile must name the file in its errors and
 * throw FileError for a file that is missing.
 */
#include "compose/jpeg_decoder.h"
#include "utils/errors.h"
#include "utils/file_io.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace optiloom {
namespace {

namespace fs = std::filesystem;

// Set at build time, so the pictures are found whatever folder the test runs in.
const fs::path kData = OPTILOOM_TEST_DATA_DIR;

// Whether every pixel is within tolerance of the colour in each channel (JPEG is lossy).
::testing::AssertionResult allPixelsNear(const Bitmap& bitmap, std::uint32_t colour, int tolerance) {
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            const std::uint32_t pixel = bitmap.at(x, y);
            // The top byte is alpha, and every decoded pixel must be fully opaque.
            if ((pixel >> 24) != 0xFFu) {
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is not opaque";
            }
            // Shifts 0, 8 and 16 are blue, green and red; the first channel off by more than the
            // tolerance stops the search and reports that pixel.
            for (int shift : {0, 8, 16}) {
                const int got = static_cast<int>((pixel >> shift) & 0xFFu);
                const int want = static_cast<int>((colour >> shift) & 0xFFu);
                if (std::abs(got - want) > tolerance) {
                    return ::testing::AssertionFailure()
                           << "pixel " << x << "," << y << " is " << std::hex << pixel << ", want " << colour;
                }
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(DecodeJpeg, colourGreyAndCmykPicturesComeOutAsRgb) {
    const struct {
        const char* file;
        std::uint32_t colour;
    } rows[] = {
        {"jpeg_valid_red_8x8.jpg", 0xFFFF0000u},
        {"jpeg_gray_8x8.jpg", 0xFF808080u},
        {"jpeg_cmyk_blue_8x8.jpg", 0xFF0000FFu},
    };
    for (const auto& row : rows) {
        const Bitmap bitmap = DecodeJpeg(ReadFileBytes(kData / row.file));
        EXPECT_EQ(bitmap.width, 8) << row.file;
        EXPECT_EQ(bitmap.height, 8) << row.file;
        ASSERT_EQ(bitmap.pixels.size(), 64u) << row.file;
        // A tolerance of 4 per channel allows for lossy compression while still telling the three
        // colours apart.
        EXPECT_TRUE(allPixelsNear(bitmap, row.colour, 4)) << row.file;
    }
}

TEST(DecodeJpeg, damagedData_throwsDecodeErrorWithLibraryMessage) {
    const std::string valid = ReadFileBytes(kData / "jpeg_valid_red_8x8.jpg");
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } rows[] = {
        {"truncated", ReadFileBytes(kData / "jpeg_truncated.jpg"), "Premature end of JPEG file"},
        {"not a JPEG", ReadFileBytes(kData / "jpeg_not_a_jpeg.jpg"), "Not a JPEG file"},
        {"empty", "", "Cannot decode the JPEG picture: "},
        {"header only", valid.substr(0, 20), "Cannot decode the JPEG picture: "},
    };
    for (const auto& row : rows) {
        try {
            DecodeJpeg(row.bytes);
            ADD_FAILURE() << "no error for " << row.name;
        } catch (const DecodeError& error) {
            EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos)
                << row.name << ": " << error.what();
        }
    }
}

TEST(DecodeJpeg, oversizedHeader_throwsLimitErrorBeforeDecoding) {
    try {
        DecodeJpeg(ReadFileBytes(kData / "jpeg_oversized_header.jpg"));
        FAIL() << "no error";
    } catch (const LimitError& error) {
        // The message must give the size from the header.
        EXPECT_NE(std::string(error.what()).find("10000 x 10000"), std::string::npos) << error.what();
    }
}

TEST(DecodeJpegFile, namesTheFileInItsErrors) {
    const fs::path notJpeg = kData / "jpeg_not_a_jpeg.jpg";
    try {
        DecodeJpegFile(notJpeg);
        FAIL() << "no error";
    } catch (const DecodeError& error) {
        // The full path appears in the message, not just the library's text.
        EXPECT_NE(std::string(error.what()).find(notJpeg.string()), std::string::npos) << error.what();
    }
    // A missing file is a FileError, not a DecodeError.
    EXPECT_THROW(DecodeJpegFile(kData / "no such picture.jpg"), FileError);
    EXPECT_EQ(DecodeJpegFile(kData / "jpeg_valid_red_8x8.jpg").width, 8);
}

} // namespace
} // namespace optiloom

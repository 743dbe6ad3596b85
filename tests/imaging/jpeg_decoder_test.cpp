#include "imaging/jpeg_decoder.h"
#include "utils/errors.h"
#include "utils/file_io.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

// Allocations through new of this many bytes or more fail while it is not zero.
std::atomic<std::size_t> g_failAllocationsFrom{0};

} // namespace

// This test program's allocator: the usual one, but able to fail on demand like a system out of memory.
void* operator new(std::size_t size) {
    const std::size_t limit = g_failAllocationsFrom.load();
    if (limit != 0 && size >= limit) {
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
// The no-throw forms too (std::stable_sort's buffer uses them): a sanitizer's own new paired with the delete
// above would be reported as a mismatch.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}

namespace optiloom {
namespace {

namespace fs = std::filesystem;

const fs::path kData = OPTILOOM_TEST_DATA_DIR;

// Whether every pixel is within tolerance of the colour in each channel (JPEG is lossy).
::testing::AssertionResult allPixelsNear(const Bitmap& bitmap, std::uint32_t colour, int tolerance) {
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            const std::uint32_t pixel = bitmap.at(x, y);
            if ((pixel >> 24) != 0xFFu) {
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is not opaque";
            }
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
        EXPECT_NE(std::string(error.what()).find("10000 x 10000"), std::string::npos) << error.what();
    }
}

TEST(DecodeJpegFile, namesTheFileInItsErrors) {
    const fs::path notJpeg = kData / "jpeg_not_a_jpeg.jpg";
    try {
        DecodeJpegFile(notJpeg);
        FAIL() << "no error";
    } catch (const DecodeError& error) {
        EXPECT_NE(std::string(error.what()).find(notJpeg.string()), std::string::npos) << error.what();
    }
    EXPECT_THROW(DecodeJpegFile(kData / "no such picture.jpg"), FileError);
    EXPECT_EQ(DecodeJpegFile(kData / "jpeg_valid_red_8x8.jpg").width, 8);
}

// Bytes the C allocator holds for the program, libjpeg's memory included.
std::size_t bytesInUse() {
    return mallinfo2().uordblks;
}

TEST(DecodeJpeg, anAllocationFailingMidDecodeReleasesTheDecompressor) {
    const std::string bytes = ReadFileBytes(kData / "jpeg_valid_red_8x8.jpg");
    // After the header the decoder allocates the 8 x 8 pixels (256 bytes): that allocation fails.
    const auto failingDecode = [&] {
        g_failAllocationsFrom = 8 * 8 * 4;
        try {
            DecodeJpeg(bytes);
            ADD_FAILURE() << "the decode did not fail";
        } catch (const std::bad_alloc&) {
        }
        g_failAllocationsFrom = 0;
    };
    failingDecode();
    const std::size_t before = bytesInUse();
    for (int i = 0; i < 50; ++i) {
        failingDecode();
    }
    // A decompressor left behind holds some kilobytes each time; freed memory the allocator keeps for reuse
    // stays below one. (The address sanitizer's build reports no figures here; its leak check covers it.)
    EXPECT_LT(bytesInUse(), before + 1024) << "in use before: " << before;
    EXPECT_EQ(DecodeJpeg(bytes).width, 8);
}

} // namespace
} // namespace optiloom

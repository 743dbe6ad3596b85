#include "imaging/jpeg_decoder.h"

#include "utils/errors.h"
#include "utils/file_io.h"

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <string>
#include <vector>

// libjpeg reports errors through a callback that must not return; it jumps back with longjmp. A longjmp
// that skips a frame holding a C++ object with a destructor is undefined behaviour, so everything between
// setjmp and a possible longjmp below works on plain data only, and the C++ side (strings, the Bitmap,
// exceptions) stays in frames the jump never leaves.

namespace optiloom {

namespace {

// Plain data shared with the libjpeg callbacks; the error manager comes first so the library's
// j_common_ptr->err can be cast back to it.
struct ErrorState {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

struct DecodeJob {
    jpeg_decompress_struct info;
    ErrorState error;
    bool created;
};

enum class Step { Ok, Failed };

void onJpegError(j_common_ptr info) {
    ErrorState* state = reinterpret_cast<ErrorState*>(info->err);
    (*info->err->format_message)(info, state->message);
    std::longjmp(state->jump, 1);
}

// Warnings (level -1) mean corrupt or truncated data: the picture would be shown damaged, so they are
// errors too. Trace messages (level 0 and above) are ignored.
void onJpegMessage(j_common_ptr info, int level) {
    if (level < 0) {
        onJpegError(info);
    }
}

// Sets up the decompressor and reads the header. No C++ object lives in this frame.
Step readHeader(DecodeJob* job, const unsigned char* data, unsigned long size) {
    job->info.err = jpeg_std_error(&job->error.manager);
    job->error.manager.error_exit = onJpegError;
    job->error.manager.emit_message = onJpegMessage;
    job->error.message[0] = '\0';
    if (setjmp(job->error.jump) != 0) {
        return Step::Failed;
    }
    jpeg_create_decompress(&job->info);
    job->created = true;
    jpeg_mem_src(&job->info, data, size);
    jpeg_read_header(&job->info, TRUE);
    if (job->info.jpeg_color_space == JCS_CMYK || job->info.jpeg_color_space == JCS_YCCK) {
        job->info.out_color_space = JCS_CMYK;
    } else {
        // libjpeg-turbo writes the Bitmap's 0xAARRGGBB words itself (alpha 0xFF), straight into its rows.
        job->info.out_color_space = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    }
    return Step::Ok;
}

// Decompresses into pixels (width * height entries): colour pictures straight into their rows, CMYK through row,
// one scan line of width * 4 bytes.
// No C++ object lives in this frame.
Step readPixels(DecodeJob* job, std::uint32_t* pixels, unsigned char* row, JDIMENSION width, JDIMENSION height) {
    if (setjmp(job->error.jump) != 0) {
        return Step::Failed;
    }
    jpeg_start_decompress(&job->info);
    if (job->info.output_width != width || job->info.output_height != height) {
        std::snprintf(job->error.message, sizeof job->error.message, "Unexpected output size %ux%u",
                      job->info.output_width, job->info.output_height);
        return Step::Failed;
    }
    const bool cmyk = job->info.out_color_space == JCS_CMYK;
    // Adobe writes CMYK inverted (0 = full ink); without its marker the values are taken as plain ink.
    const bool inverted = job->info.saw_Adobe_marker != 0;
    while (job->info.output_scanline < height) {
        std::uint32_t* out = pixels + static_cast<size_t>(job->info.output_scanline) * width;
        JSAMPROW rows[1] = {cmyk ? row : reinterpret_cast<JSAMPROW>(out)};
        if (jpeg_read_scanlines(&job->info, rows, 1) != 1) {
            std::snprintf(job->error.message, sizeof job->error.message, "Scan line %u could not be read",
                          job->info.output_scanline);
            return Step::Failed;
        }
        for (JDIMENSION x = 0; cmyk && x < width; ++x) {
            const unsigned char* p = row + static_cast<size_t>(x) * 4;
            const std::uint32_t c = inverted ? p[0] : 255u - p[0];
            const std::uint32_t m = inverted ? p[1] : 255u - p[1];
            const std::uint32_t y = inverted ? p[2] : 255u - p[2];
            const std::uint32_t k = inverted ? p[3] : 255u - p[3];
            out[x] = 0xFF000000u | ((c * k / 255u) << 16) | ((m * k / 255u) << 8) | (y * k / 255u);
        }
    }
    jpeg_finish_decompress(&job->info);
    return Step::Ok;
}

// Releases the decompressor on every way out of the frame that made it: a decode error, a refused size, a
// failed allocation. jpeg_destroy never reports an error. The jumps never leave that frame, so it may hold this.
class DecompressorRelease {
public:
    explicit DecompressorRelease(DecodeJob* job) : m_job(job) {}
    DecompressorRelease(const DecompressorRelease&) = delete;
    DecompressorRelease& operator=(const DecompressorRelease&) = delete;
    ~DecompressorRelease() {
        if (m_job->created) {
            jpeg_destroy_decompress(&m_job->info);
        }
    }

private:
    DecodeJob* m_job;
};

Bitmap decode(std::string_view bytes, const std::string& what) {
    DecodeJob job{};
    const DecompressorRelease release(&job);
    const auto fail = [&]() {
        return DecodeError("Cannot decode the JPEG picture" + what + ": " + std::string(job.error.message));
    };
    if (readHeader(&job, reinterpret_cast<const unsigned char*>(bytes.data()),
                   static_cast<unsigned long>(bytes.size())) != Step::Ok) {
        throw fail();
    }
    const JDIMENSION width = job.info.image_width;
    const JDIMENSION height = job.info.image_height;
    const std::uint64_t pixelCount = std::uint64_t{width} * std::uint64_t{height};
    if (pixelCount > kMaxPicturePixels) {
        CheckPicturePixels("JPEG", what, width, height);
    }
    Bitmap bitmap;
    bitmap.width = static_cast<int>(width);
    bitmap.height = static_cast<int>(height);
    bitmap.pixels.assign(static_cast<size_t>(pixelCount), 0xFF000000u);
    std::vector<unsigned char> row(job.info.out_color_space == JCS_CMYK ? static_cast<size_t>(width) * 4 : 0);
    if (readPixels(&job, bitmap.pixels.data(), row.data(), width, height) != Step::Ok) {
        throw fail();
    }
    return bitmap;
}

} // namespace

Bitmap DecodeJpeg(std::string_view bytes) {
    return decode(bytes, "");
}

Bitmap DecodeJpegFile(const std::filesystem::path& path) {
    return decode(ReadFileBytes(path), " \"" + path.string() + "\"");
}

} // namespace optiloom

/*
 * Decodes GIF data held in memory through giflib's record-by-record reader, composing each frame
 * onto one canvas the size of the logical screen and storing a full copy of that canvas for every
 * frame. A Decoder owns the read position, the canvas and the control block waiting for the next
 * frame. run walks the records: readExtension records that control block, and addFrame checks the
 * limits, draws or skips the frame, stores the canvas, applies the disposal and then resets the
 * control. Failures throw DecodeError or LimitError, and GifHandle closes giflib's file on every
 * way out.
 */
#include "imaging/gif_decoder.h"

#include "utils/errors.h"
#include "utils/file_io.h"

#include <algorithm>
#include <cstring>
#include <gif_lib.h>
#include <string>

namespace optiloom {

namespace {

// The bytes giflib reads and how far it has read; position never passes size because
// readFromMemory caps each copy at what remains.
struct MemoryInput {
    const GifByteType* data;
    std::size_t size;
    std::size_t position;
};

// giflib's input callback copies at most length bytes, and fewer near the end (size 10, position
// 8, length 5 copies 2); a negative length copies nothing, so short data shows up as a giflib read
// error.
int readFromMemory(GifFileType* gif, GifByteType* buffer, int length) {
    auto* input = static_cast<MemoryInput*>(gif->UserData);
    const std::size_t count = std::min(static_cast<std::size_t>(std::max(length, 0)), input->size - input->position);
    std::memcpy(buffer, input->data + input->position, count);
    input->position += count;
    return static_cast<int>(count);
}

// Closes the decoder on every way out of a decode.
class GifHandle {
public:
    // Takes ownership of giflib's file, which is nullptr when DGifOpen failed.
    explicit GifHandle(GifFileType* gif) : m_gif(gif) {}
    GifHandle(const GifHandle&) = delete;
    GifHandle& operator=(const GifHandle&) = delete;
    // The close error is dropped, as a destructor cannot throw it.
    ~GifHandle() {
        if (m_gif != nullptr) {
            int error = 0;
            DGifCloseFile(m_gif, &error);
        }
    }
    GifFileType* get() const { return m_gif; }

private:
    GifFileType* m_gif;
};

// Used once per decode: run moves the animation out at the end.
class Decoder {
public:
    // m_input points into bytes without copying them, so bytes must outlive the decoder; what is
    // empty or a space and a quoted path.
    Decoder(std::string_view bytes, std::string what, const GifLimits& limits)
        : m_input{reinterpret_cast<const GifByteType*>(bytes.data()), bytes.size(), 0}, m_what(std::move(what)),
          m_limits(limits) {}

    Animation run();

private:
    // Turns a giflib error code into the message, giving the bare number when giflib has no text
    // for it.
    [[noreturn]] void fail(int code) const {
        const char* message = GifErrorString(code);
        throw DecodeError("Cannot decode the GIF picture" + m_what + ": " +
                          (message != nullptr ? message : "unknown error " + std::to_string(code)));
    }
    [[noreturn]] void failWith(const std::string& message) const {
        throw DecodeError("Cannot decode the GIF picture" + m_what + ": " + message);
    }
    [[noreturn]] void tooLarge(const std::string& message) const {
        throw LimitError("The GIF picture" + m_what + " " + message);
    }

    void readExtension(GifFileType* gif);
    void addFrame(GifFileType* gif);
    void drawFrame(GifFileType* gif, const ColorMapObject& colours);
    void skipFrameData(GifFileType* gif);

    MemoryInput m_input;
    std::string m_what;
    GifLimits m_limits;
    Animation m_animation;
    // The logical screen in rows of m_animation.width pixels; it carries over from frame to frame.
    std::vector<std::uint32_t> m_canvas;
    // The control block that applies to the next frame only.
    GraphicsControlBlock m_control{};
};

// The settings of a frame with no control block before it: no delay, no transparent colour, no
// disposal.
GraphicsControlBlock noControl() {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.UserInputFlag = false;
    control.DelayTime = 0;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    return control;
}

// The picture row that the n-th stored row of an interlaced frame belongs to, in the order of the four passes.
std::vector<int> interlacedRows(int height) {
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(height));
    // Each pass is a start row and a step; height 5 gives the rows 0, 4, 2, 1, 3.
    const int passes[4][2] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
    for (const auto& pass : passes) {
        for (int y = pass[0]; y < height; y += pass[1]) {
            rows.push_back(y);
        }
    }
    return rows;
}

Animation Decoder::run() {
    int error = 0;
    GifHandle handle(DGifOpen(&m_input, readFromMemory, &error));
    GifFileType* gif = handle.get();
    if (gif == nullptr) {
        fail(error);
    }
    if (gif->SWidth <= 0 || gif->SHeight <= 0) {
        failWith("its picture area is empty");
    }
    // 64-bit product, so a 65535 x 65535 screen is compared without overflow and refused before
    // the canvas is allocated.
    const std::uint64_t screen = std::uint64_t(gif->SWidth) * std::uint64_t(gif->SHeight);
    if (screen > m_limits.maxPicturePixels) {
        tooLarge("is " + std::to_string(gif->SWidth) + " x " + std::to_string(gif->SHeight) +
                 " pixels, more than the limit of " + std::to_string(m_limits.maxPicturePixels) + " pixels");
    }
    m_animation.width = gif->SWidth;
    m_animation.height = gif->SHeight;
    // The canvas starts fully transparent.
    m_canvas.assign(static_cast<std::size_t>(screen), 0u);
    m_control = noControl();
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            fail(gif->Error);
        }
        if (type == TERMINATE_RECORD_TYPE) {
            break;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            readExtension(gif);
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            addFrame(gif);
        } else {
            // Any record type other than the three above ends the decode.
            fail(D_GIF_ERR_WRONG_RECORD);
        }
    }
    if (m_animation.frames.empty()) {
        failWith("it holds no picture");
    }
    // Leaves m_animation empty behind it.
    return std::move(m_animation);
}

// Only the graphic control block matters: it sets the delay, the transparent colour and the disposal of the
// frame that follows it. Every other extension is read past.
void Decoder::readExtension(GifFileType* gif) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
        fail(gif->Error);
    }
    // block[0] holds the block's length, and its data follows.
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr &&
        DGifExtensionToGCB(block[0], block + 1, &m_control) == GIF_ERROR) {
        failWith("a frame's timing block is damaged");
    }
    // The remaining sub-blocks are read until giflib returns nullptr, so the next record type is
    // read from the right place.
    while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
            fail(gif->Error);
        }
    }
}

void Decoder::addFrame(GifFileType* gif) {
    if (DGifGetImageDesc(gif) == GIF_ERROR) {
        fail(gif->Error);
    }
    // The canvas holds SWidth x SHeight pixels.
    const std::uint64_t screen = m_canvas.size();
    // Counted before this frame is stored: with 1000 as the limit, the 1001st frame throws.
    if (m_animation.frames.size() >= m_limits.maxFrames) {
        tooLarge("has more than the limit of " + std::to_string(m_limits.maxFrames) + " frames");
    }
    // Every stored frame is a whole screen: with a 1,000,000-pixel screen and a limit of
    // 128,000,000, the 129th frame throws.
    if ((m_animation.frames.size() + 1) * screen > m_limits.maxAnimationPixels) {
        tooLarge("needs more than the limit of " + std::to_string(m_limits.maxAnimationPixels) +
                 " pixels for all of its frames");
    }
    const GifImageDesc& frame = gif->Image;
    // A frame's own size is limited apart from the screen's, and negative sizes are refused.
    if (frame.Width < 0 || frame.Height < 0 ||
        std::uint64_t(frame.Width) * std::uint64_t(frame.Height) > m_limits.maxPicturePixels) {
        tooLarge("has a frame of " + std::to_string(frame.Width) + " x " + std::to_string(frame.Height) +
                 " pixels, more than the limit of " + std::to_string(m_limits.maxPicturePixels) + " pixels");
    }
    // A frame's local colour table is used in place of the global one.
    const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (colours == nullptr) {
        fail(D_GIF_ERR_NO_COLOR_MAP);
    }
    // The disposal is read now, because m_control is reset at the end; for DISPOSE_PREVIOUS the
    // canvas as it was before this frame is kept, to be put back once the frame is stored.
    const int disposal = m_control.DisposalMode;
    std::vector<std::uint32_t> previous;
    if (disposal == DISPOSE_PREVIOUS) {
        previous = m_canvas;
    }
    if (frame.Width == 0 || frame.Height == 0) {
        skipFrameData(gif);
    } else {
        drawFrame(gif, *colours);
    }
    AnimationFrame composed;
    composed.picture.width = m_animation.width;
    composed.picture.height = m_animation.height;
    composed.picture.pixels = m_canvas;
    // The delay is in hundredths of a second: 0 becomes 50 ms, 7 becomes 70 ms and 2000 becomes
    // 10000 ms.
    composed.delayMs = std::clamp(m_control.DelayTime * 10, kMinFrameDelayMs, kMaxFrameDelayMs);
    m_animation.frames.push_back(std::move(composed));

    if (disposal == DISPOSE_BACKGROUND) {
        // Cleared to transparent, as browsers do, rather than to the background colour.
        const int right = std::min(frame.Left + frame.Width, m_animation.width);
        const int bottom = std::min(frame.Top + frame.Height, m_animation.height);
        for (int y = frame.Top; y < bottom; ++y) {
            for (int x = frame.Left; x < right; ++x) {
                m_canvas[std::size_t(y) * std::size_t(m_animation.width) + std::size_t(x)] = 0u;
            }
        }
    } else if (disposal == DISPOSE_PREVIOUS) {
        m_canvas = std::move(previous);
    }
    // The delay, transparency and disposal apply only to the frame they came before.
    m_control = noControl();
}

void Decoder::drawFrame(GifFileType* gif, const ColorMapObject& colours) {
    const GifImageDesc& frame = gif->Image;
    // Maps stored order to picture rows; it stays empty when the frame is not interlaced.
    const std::vector<int> rows = frame.Interlace ? interlacedRows(frame.Height) : std::vector<int>{};
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    const int transparent = m_control.TransparentColor;
    for (int stored = 0; stored < frame.Height; ++stored) {
        // Every stored line is read, even one that falls off the screen, so giflib stays in step
        // with the data.
        if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) {
            fail(gif->Error);
        }
        const int y = frame.Top + (frame.Interlace ? rows[std::size_t(stored)] : stored);
        if (y >= m_animation.height) {
            continue;
        }
        std::uint32_t* target = m_canvas.data() + std::size_t(y) * std::size_t(m_animation.width);
        // Clipped at the right edge: on a 100-pixel screen a 20-pixel frame at Left 90 draws 10
        // pixels.
        const int visible = std::min(frame.Width, m_animation.width - frame.Left);
        for (int x = 0; x < visible; ++x) {
            const int index = line[std::size_t(x)];
            // An index beyond the colour table draws nothing, like the transparent colour.
            if (index == transparent || index >= colours.ColorCount) {
                continue;
            }
            const GifColorType& colour = colours.Colors[index];
            // Drawn pixels are opaque, in 0xAARRGGBB.
            target[frame.Left + x] = 0xFF000000u | (std::uint32_t(colour.Red) << 16) |
                                     (std::uint32_t(colour.Green) << 8) | std::uint32_t(colour.Blue);
        }
    }
}

// A frame without pixels still carries its compressed data, which must be read past.
void Decoder::skipFrameData(GifFileType* gif) {
    int codeSize = 0;
    GifByteType* block = nullptr;
    // The code size and the first block are read, then every following block until nullptr.
    if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) {
        fail(gif->Error);
    }
    while (block != nullptr) {
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR) {
            fail(gif->Error);
        }
    }
}

} // namespace

Animation DecodeGif(std::string_view bytes, const GifLimits& limits) {
    // Error messages name no file.
    return Decoder(bytes, "", limits).run();
}

Animation DecodeGifFile(const std::filesystem::path& path) {
    // The file is read up to kMaxGifFileBytes and decoded with the default limits; messages name
    // the path.
    return Decoder(ReadFileBytes(path, kMaxGifFileBytes), " \"" + path.string() + "\"", GifLimits{}).run();
}

} // namespace optiloom

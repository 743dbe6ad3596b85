#include "imaging/picture_preparation.h"

#include "imaging/bitmap.h"
#include "utils/dynamic_library.h"
#include "utils/errors.h"
#include "utils/file_io.h"

#include <vips/vips.h>

#include <dlfcn.h>

#include <array>
#include <memory>
#include <mutex>

namespace optiloom {

namespace {

// The libvips functions preparation calls, looked up when a picture is first prepared: linking libvips would
// load it and its forty libraries at every start of the window, which most runs never need.
struct Vips {
    decltype(&vips_init) init = nullptr;
    decltype(&vips_block_untrusted_set) blockUntrustedSet = nullptr;
    decltype(&vips_cache_set_max) cacheSetMax = nullptr;
    decltype(&vips_error_buffer) errorBuffer = nullptr;
    decltype(&vips_error_clear) errorClear = nullptr;
    decltype(&vips_foreign_find_load_buffer) findLoadBuffer = nullptr;
    decltype(&vips_image_new_from_buffer) imageNewFromBuffer = nullptr;
    decltype(&vips_image_get_width) imageGetWidth = nullptr;
    decltype(&vips_image_get_height) imageGetHeight = nullptr;
    decltype(&vips_image_get_orientation) imageGetOrientation = nullptr;
    decltype(&vips_image_hasalpha) imageHasAlpha = nullptr;
    decltype(&vips_thumbnail_buffer) thumbnailBuffer = nullptr;
    decltype(&vips_flatten) flatten = nullptr;
    decltype(&vips_gravity) gravity = nullptr;
    decltype(&vips_webpsave_buffer) webpSaveBuffer = nullptr;
    decltype(&vips_jpegsave_buffer) jpegSaveBuffer = nullptr;
    decltype(&vips_pngsave_buffer) pngSaveBuffer = nullptr;
    decltype(&vips_copy) copy = nullptr;
    decltype(&vips_image_get_fields) imageGetFields = nullptr;
    decltype(&vips_image_remove) imageRemove = nullptr;
    decltype(&vips_array_double_new) arrayDoubleNew = nullptr;
    decltype(&vips_area_unref) areaUnref = nullptr;
    decltype(&g_object_unref) objectUnref = nullptr;
    decltype(&g_free) free = nullptr;
    decltype(&g_strfreev) strfreev = nullptr;
    decltype(&g_compute_checksum_for_data) computeChecksumForData = nullptr;
    decltype(&g_log_set_handler) logSetHandler = nullptr;
    bool loaded = false;
};

// libvips, loaded and started once and kept; without it (not installed, a symbol missing) nothing is prepared.
const Vips& vips() {
    static const Vips functions = [] {
        Vips loaded;
        void* library = ::dlopen("libvips.so.42", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            return loaded;
        }
        bool found = true;
        LookUpSymbol(library, "vips_init", loaded.init, found);
        LookUpSymbol(library, "vips_block_untrusted_set", loaded.blockUntrustedSet, found);
        LookUpSymbol(library, "vips_cache_set_max", loaded.cacheSetMax, found);
        LookUpSymbol(library, "vips_error_buffer", loaded.errorBuffer, found);
        LookUpSymbol(library, "vips_error_clear", loaded.errorClear, found);
        LookUpSymbol(library, "vips_foreign_find_load_buffer", loaded.findLoadBuffer, found);
        LookUpSymbol(library, "vips_image_new_from_buffer", loaded.imageNewFromBuffer, found);
        LookUpSymbol(library, "vips_image_get_width", loaded.imageGetWidth, found);
        LookUpSymbol(library, "vips_image_get_height", loaded.imageGetHeight, found);
        LookUpSymbol(library, "vips_image_get_orientation", loaded.imageGetOrientation, found);
        LookUpSymbol(library, "vips_image_hasalpha", loaded.imageHasAlpha, found);
        LookUpSymbol(library, "vips_thumbnail_buffer", loaded.thumbnailBuffer, found);
        LookUpSymbol(library, "vips_flatten", loaded.flatten, found);
        LookUpSymbol(library, "vips_gravity", loaded.gravity, found);
        LookUpSymbol(library, "vips_webpsave_buffer", loaded.webpSaveBuffer, found);
        LookUpSymbol(library, "vips_jpegsave_buffer", loaded.jpegSaveBuffer, found);
        LookUpSymbol(library, "vips_pngsave_buffer", loaded.pngSaveBuffer, found);
        LookUpSymbol(library, "vips_copy", loaded.copy, found);
        LookUpSymbol(library, "vips_image_get_fields", loaded.imageGetFields, found);
        LookUpSymbol(library, "vips_image_remove", loaded.imageRemove, found);
        LookUpSymbol(library, "vips_array_double_new", loaded.arrayDoubleNew, found);
        LookUpSymbol(library, "vips_area_unref", loaded.areaUnref, found);
        // GLib comes with libvips; the handle finds its symbols among the library's dependencies.
        LookUpSymbol(library, "g_object_unref", loaded.objectUnref, found);
        LookUpSymbol(library, "g_free", loaded.free, found);
        LookUpSymbol(library, "g_strfreev", loaded.strfreev, found);
        LookUpSymbol(library, "g_compute_checksum_for_data", loaded.computeChecksumForData, found);
        LookUpSymbol(library, "g_log_set_handler", loaded.logSetHandler, found);
        if (!found || loaded.init("optiloom") != 0) {
            return loaded;
        }
        // Only the loaders fuzzed and kept for hostile input (ImageMagick's, MATLAB's and the like are not).
        loaded.blockUntrustedSet(TRUE);
        // A damaged picture's warnings reach the user in the error's message, not on standard error.
        loaded.logSetHandler(
            "VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
            [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
        // Each picture is prepared once: caching operations would only hold memory.
        loaded.cacheSetMax(0);
        loaded.loaded = true;
        return loaded;
    }();
    return functions;
}

// libvips keeps its error messages in one buffer per process; preparation runs one picture at a time.
std::mutex& vipsLock() {
    static std::mutex lock;
    return lock;
}

struct ImageRelease {
    void operator()(VipsImage* image) const { vips().objectUnref(image); }
};
using Image = std::unique_ptr<VipsImage, ImageRelease>;

struct BufferRelease {
    void operator()(void* buffer) const { vips().free(buffer); }
};

struct Format {
    const char* loader; // the prefix of the class name of libvips's loader
    const char* kind;   // as messages name it
};

constexpr std::array<Format, 5> kFormats = {{
    {"VipsForeignLoadJpeg", "JPEG"},
    {"VipsForeignLoadPng", "PNG"},
    {"VipsForeignLoadWebp", "WebP"},
    {"VipsForeignLoadNsgif", "GIF"},
    {"VipsForeignLoadHeif", "HEIF"},
}};

const char* kindOf(const std::string& loader) {
    for (const Format& format : kFormats) {
        if (loader.rfind(format.loader, 0) == 0) {
            return format.kind;
        }
    }
    return nullptr;
}

std::string quoted(const std::filesystem::path& path) {
    return "\"" + path.string() + "\"";
}

// libvips's last message, its lines joined, without the trailing line break; the buffer is then cleared.
std::string libraryMessage() {
    std::string message = vips().errorBuffer();
    vips().errorClear();
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    for (char& c : message) {
        if (c == '\n') {
            c = ';';
        }
    }
    return message;
}

// A picture libvips could not decode (damaged, cut short) or could not encode again.
DecodeError unreadable(const std::filesystem::path& path) {
    return DecodeError("The picture " + quoted(path) + " cannot be read: " + libraryMessage());
}

const Vips& requireVips(const std::filesystem::path& path) {
    const Vips& functions = vips();
    if (!functions.loaded) {
        throw DecodeError("The picture " + quoted(path) +
                          " cannot be prepared: the picture library libvips 8.14 or later (Debian package libvips42) "
                          "is not installed");
    }
    return functions;
}

std::string hexDigest(const Vips& functions, std::string_view bytes) {
    gchar* digest = functions.computeChecksumForData(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()),
                                                     bytes.size());
    const std::unique_ptr<gchar, BufferRelease> owned(digest);
    return std::string(digest, 6);
}

PreparedFile finished(const Vips& functions, std::string_view stem, const char* extension, const char* mediaType,
                      const VipsImage* image, void* buffer, std::size_t length) {
    const std::unique_ptr<void, BufferRelease> owned(buffer);
    PreparedFile file;
    file.bytes.assign(static_cast<const char*>(buffer), length);
    file.name = std::string(stem) + "-" + hexDigest(functions, file.bytes) + extension;
    file.width = functions.imageGetWidth(image);
    file.height = functions.imageGetHeight(image);
    file.mediaType = mediaType;
    return file;
}

// The background as libvips takes it; released with the returned holder.
struct ArrayRelease {
    void operator()(VipsArrayDouble* array) const { vips().areaUnref(reinterpret_cast<VipsArea*>(array)); }
};
using DoubleArray = std::unique_ptr<VipsArrayDouble, ArrayRelease>;

DoubleArray backgroundArray(const Vips& functions, std::uint32_t background) {
    const std::array<double, 3> channels = {static_cast<double>((background >> 16) & 0xFF),
                                            static_cast<double>((background >> 8) & 0xFF),
                                            static_cast<double>(background & 0xFF)};
    return DoubleArray(functions.arrayDoubleNew(channels.data(), static_cast<int>(channels.size())));
}

// Shrinking while decoding (a JPEG is decoded at an eighth of its size where that suffices), orientation applied,
// the colours in sRGB. A picture cut short fails (when its pixels are made) rather than coming out with a grey
// end; libvips 8.14.1 passes the loader's fail_on on only inside the option string. The caller holds vipsLock().
Image thumbnail(const Vips& functions, const std::filesystem::path& path, const std::string& bytes, int width,
                int height, VipsSize size, VipsInteresting crop) {
    VipsImage* out = nullptr;
    if (functions.thumbnailBuffer(const_cast<char*>(bytes.data()), bytes.size(), &out, width, "height", height, "size",
                                  size, "crop", crop, "option_string", "fail_on=truncated", nullptr) != 0) {
        throw unreadable(path);
    }
    return Image(out);
}

// A copy of the picture without any of the metadata its file brought (EXIF with the GPS position, XMP, IPTC, the
// colour profile, comments): the savers' own strip option is not enough, as libvips 8.14.1 writes EXIF into WebP
// files all the same. The pixels are sRGB by now. The picture's size and layout are not metadata and stay.
Image withoutMetadata(const Vips& functions, const std::filesystem::path& path, const Image& image) {
    VipsImage* out = nullptr;
    if (functions.copy(image.get(), &out, nullptr) != 0) {
        throw unreadable(path);
    }
    Image copy(out);
    gchar** fields = functions.imageGetFields(copy.get());
    for (gchar** field = fields; field != nullptr && *field != nullptr; ++field) {
        functions.imageRemove(copy.get(), *field);
    }
    functions.strfreev(fields);
    return copy;
}

std::uint32_t littleEndian32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

void putLittleEndian32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// The WebP file without its EXIF, XMP and ICC chunks, the extended header's flags for them cleared: libvips 8.14.1
// writes a fresh EXIF chunk into every WebP it saves, strip or not.
std::string webpWithoutMetadata(std::string_view file) {
    constexpr std::uint8_t kIccFlag = 0x20;
    constexpr std::uint8_t kExifFlag = 0x08;
    constexpr std::uint8_t kXmpFlag = 0x04;
    if (file.size() < 12 || file.substr(0, 4) != "RIFF" || file.substr(8, 4) != "WEBP") {
        return std::string(file);
    }
    std::string kept(file.substr(0, 12));
    for (std::size_t at = 12; at + 8 <= file.size();) {
        const std::string_view name = file.substr(at, 4);
        const std::size_t size = littleEndian32(file, at + 4);
        const std::size_t whole = std::min(file.size() - at, 8 + size + (size & 1));
        if (name != "EXIF" && name != "XMP " && name != "ICCP") {
            kept.append(file.substr(at, whole));
        }
        at += whole;
    }
    if (kept.size() > 20 && kept.compare(12, 4, "VP8X") == 0) {
        kept[20] = static_cast<char>(static_cast<std::uint8_t>(kept[20]) & ~(kIccFlag | kExifFlag | kXmpFlag));
    }
    putLittleEndian32(kept, 4, static_cast<std::uint32_t>(kept.size() - 8));
    return kept;
}

} // namespace

bool PictureLibraryAvailable() {
    return vips().loaded;
}

SourcePicture::SourcePicture(const std::filesystem::path& path)
    : m_path(path), m_bytes(ReadFileBytes(path, kMaxPictureFileBytes)) {
    const Vips& functions = requireVips(path);
    const std::lock_guard<std::mutex> guard(vipsLock());
    const char* loader = functions.findLoadBuffer(m_bytes.data(), m_bytes.size());
    functions.errorClear();
    const char* kind = loader == nullptr ? nullptr : kindOf(loader);
    if (kind == nullptr) {
        throw DecodeError("The file " + quoted(path) +
                          " is not a picture Optiloom can use: choose a JPEG, PNG, WebP, GIF or HEIC picture");
    }
    // Only the header is read here: the pixel limit is checked before anything is decoded.
    const Image header(
        functions.imageNewFromBuffer(m_bytes.data(), m_bytes.size(), "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr));
    if (!header) {
        throw DecodeError("The " + std::string(kind) + " picture " + quoted(path) +
                          " cannot be read: " + libraryMessage());
    }
    const int width = functions.imageGetWidth(header.get());
    const int height = functions.imageGetHeight(header.get());
    CheckPicturePixels(kind, " " + quoted(path), static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
    // Orientations 5 to 8 turn the picture by a quarter.
    const bool turned = functions.imageGetOrientation(header.get()) >= 5;
    m_width = turned ? height : width;
    m_height = turned ? width : height;
}

PreparedFile SourcePicture::cover(int slotWidth, int slotHeight, std::string_view stem) const {
    const Vips& functions = requireVips(m_path);
    const std::lock_guard<std::mutex> guard(vipsLock());
    const Image image = withoutMetadata(
        functions, m_path,
        thumbnail(functions, m_path, m_bytes, 2 * slotWidth, 2 * slotHeight, VIPS_SIZE_DOWN, VIPS_INTERESTING_NONE));
    void* buffer = nullptr;
    std::size_t length = 0;
    if (functions.webpSaveBuffer(image.get(), &buffer, &length, "Q", kCoverWebpQuality, "smart_subsample", TRUE,
                                 "effort", 4, "strip", TRUE, nullptr) != 0) {
        throw unreadable(m_path);
    }
    PreparedFile file = finished(functions, stem, ".webp", "image/webp", image.get(), buffer, length);
    file.bytes = webpWithoutMetadata(file.bytes);
    file.name = std::string(stem) + "-" + hexDigest(functions, file.bytes) + ".webp";
    return file;
}

PreparedFile SourcePicture::shareCard(std::uint32_t background, std::string_view stem) const {
    const Vips& functions = requireVips(m_path);
    const std::lock_guard<std::mutex> guard(vipsLock());
    Image image =
        thumbnail(functions, m_path, m_bytes, kShareCardWidth, kShareCardHeight, VIPS_SIZE_DOWN, VIPS_INTERESTING_NONE);
    const DoubleArray colour = backgroundArray(functions, background);
    VipsImage* out = nullptr;
    const auto step = [&](int status) {
        if (status != 0) {
            throw unreadable(m_path);
        }
        image.reset(out);
        out = nullptr;
    };
    if (functions.imageHasAlpha(image.get()) != FALSE) {
        step(functions.flatten(image.get(), &out, "background", colour.get(), nullptr));
    }
    step(functions.gravity(image.get(), &out, VIPS_COMPASS_DIRECTION_CENTRE, kShareCardWidth, kShareCardHeight,
                           "extend", VIPS_EXTEND_BACKGROUND, "background", colour.get(), nullptr));
    image = withoutMetadata(functions, m_path, image);
    void* buffer = nullptr;
    std::size_t length = 0;
    if (functions.jpegSaveBuffer(image.get(), &buffer, &length, "Q", kShareCardJpegQuality, "optimize_coding", TRUE,
                                 "interlace", TRUE, "strip", TRUE, nullptr) != 0) {
        throw unreadable(m_path);
    }
    return finished(functions, stem, ".jpg", "image/jpeg", image.get(), buffer, length);
}

PreparedIcons SourcePicture::icons(std::uint32_t background, std::string_view stem) const {
    const Vips& functions = requireVips(m_path);
    const std::lock_guard<std::mutex> guard(vipsLock());
    const auto png = [&](int size, bool flattened, std::string_view name) {
        Image image = thumbnail(functions, m_path, m_bytes, size, size, VIPS_SIZE_BOTH, VIPS_INTERESTING_CENTRE);
        if (flattened && functions.imageHasAlpha(image.get()) != FALSE) {
            const DoubleArray colour = backgroundArray(functions, background);
            VipsImage* out = nullptr;
            if (functions.flatten(image.get(), &out, "background", colour.get(), nullptr) != 0) {
                throw unreadable(m_path);
            }
            image.reset(out);
        }
        image = withoutMetadata(functions, m_path, image);
        void* buffer = nullptr;
        std::size_t length = 0;
        if (functions.pngSaveBuffer(image.get(), &buffer, &length, "compression", 9, "strip", TRUE, nullptr) != 0) {
            throw unreadable(m_path);
        }
        return finished(functions, name, ".png", "image/png", image.get(), buffer, length);
    };
    PreparedIcons icons;
    icons.tab = png(kTabIconSize, false, stem);
    icons.touch = png(kTouchIconSize, true, std::string(stem) + "-touch");
    return icons;
}

} // namespace optiloom

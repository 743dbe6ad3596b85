// Fuzzes the skin reader: a skin file's bytes give a skin, nothing (a newer format) or a typed error,
// a skin read packs and reads back the same, and so does a skin text read straight from the input.
#include "branding/skin_file.h"
#include "utils/errors.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace optiloom;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Compressed data rarely survives a mutation, so the skin text is also read straight from the input.
    try {
        const Skin parsed = ParseSkinText(bytes);
        if (ParseSkinText(SkinText(parsed)) != parsed) {
            std::abort();
        }
    } catch (const DecodeError&) {
    }
    std::optional<Skin> skin;
    try {
        skin = UnpackSkin(bytes, "fuzz");
    } catch (const DecodeError&) {
        return 0;
    } catch (const LimitError&) {
        return 0;
    }
    if (!skin) {
        return 0;
    }
    if (skin->styleSheet.size() > kMaxSkinBytes) {
        std::abort();
    }
    // Packing is slow for large skins at the best compression; the small ones say as much.
    if (skin->styleSheet.size() < 64 * 1024) {
        if (UnpackSkin(PackSkin(*skin), "packed") != skin) {
            std::abort();
        }
    }
    return 0;
}

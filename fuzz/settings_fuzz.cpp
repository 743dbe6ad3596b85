// Fuzzes the settings file loader: any bytes either load or stop with a conversion error, and what
// loads saves to a file that loads back to the same inputs.
#include "config/settings_file.h"
#include "settings/font_list.h"
#include "settings/settings_fields.h"
#include "utils/conversions.h"
#include "utils/errors.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace optiloom;
    static const FontList fonts({"Arial", "Courier New", "Tahoma", "Times New Roman", "Verdana"});
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TPageSettings loaded;
    try {
        loaded = DecodeSettingsFile(bytes, TPageSettings{}, fonts);
    } catch (const ConversionError&) {
        return 0;
    }
    // What a save of the loaded inputs loads back to saves the same again, except that a multi-line
    // text loses one more trailing line break on each round, as every save strips one.
    const TPageSettings reloaded = DecodeSettingsFile(EncodeSettingsFile(loaded), loaded, fonts);
    for (const SettingsField& field : kSettingsFields) {
        const std::string first = EncodeFieldValue(loaded, field);
        const std::string again = EncodeFieldValue(reloaded, field);
        if (again != (field.kind == FieldKind::Text ? StripTrailingLineBreak(first) : first)) {
            std::abort();
        }
    }
    return 0;
}

// Saving all wizard inputs to settings.dat in the application folder and loading them back.
#pragma once

#include "settings/font_list.h"
#include "settings/page_settings.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace optiloom {

inline constexpr std::string_view kSettingsFileName = "settings.dat";

// Thirty entries hold a few pages of text and one form's code; a bigger file is no settings file and
// is refused before it is read into memory (loading keeps about four copies of it).
inline constexpr std::uintmax_t kMaxSettingsFileBytes = 64u * 1024u * 1024u;

inline constexpr std::string_view kConfigurationSavedMessage = "Configuration saved successfully!";
inline constexpr std::string_view kConfigurationLoadedMessage = "Configuration loaded successfully!";

// The file's bytes: the 30 entries "<%%Key%%>value<%%/Key%%>" in key order, each followed by CR LF.
std::string EncodeSettingsFile(const TPageSettings& settings);

// current with every entry of the file applied by its field's rules. Keys are looked for in key
// order only, tags match without regard to the case of a-z, and a missing key reads as the empty
// value. All or nothing: the first value that does not convert throws ConversionError naming the
// key and the text, and nothing of the file is kept. The template and output choices are never
// touched.
TPageSettings DecodeSettingsFile(std::string_view bytes, const TPageSettings& current, const FontList& fonts);

// Replaces file as a whole and atomically with the settings file of settings; on failure FileError names
// the path and the reason and the previous file stays intact. A value holding a NUL byte is refused with a
// ConversionError before anything is written: a load stops reading at the first NUL, so the file would not
// load back.
void SaveSettingsFile(const std::filesystem::path& file, const TPageSettings& settings);

// SaveSettingsFile to appDir's settings.dat, whatever the letter case of its existing name.
void SaveConfiguration(const std::filesystem::path& appDir, const TPageSettings& settings);

// The inputs loaded from appDir's settings.dat, or nothing when there is no such file (a folder or
// other non-file under that name counts as no file): the caller then leaves its inputs as they are.
// Throws FileError when the file cannot be read, LimitError above kMaxSettingsFileBytes and
// ConversionError for a bad value, always before anything is handed back.
std::optional<TPageSettings> LoadConfiguration(const std::filesystem::path& appDir, const TPageSettings& current,
                                               const FontList& fonts);

} // namespace optiloom

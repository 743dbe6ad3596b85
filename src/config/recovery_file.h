// The inputs kept while the user works, so that a crash, a kill or a power cut loses nothing typed since the last
// save: a recovery file beside settings.dat, in the settings file's format, which a clean close removes.
#pragma once

#include "settings/font_list.h"
#include "settings/page_settings.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace optiloom {

inline constexpr std::string_view kRecoveryFileName = "settings.recovery.dat";

// userDir's recovery file.
std::filesystem::path RecoveryFilePath(const std::filesystem::path& userDir);

// Replaces userDir's recovery file with settings, atomically (the previous one stays whole if the write fails or
// the program is killed in it), in UTF-8. settings.dat is never touched. Throws FileError naming the file, or
// ConversionError for a value holding a NUL (as a save does).
void WriteRecoveryFile(const std::filesystem::path& userDir, const TPageSettings& settings);

// Whether userDir holds a recovery file: the last run did not end cleanly.
bool HasRecoveryFile(const std::filesystem::path& userDir);

// The inputs of userDir's recovery file applied to current (as a load of settings.dat applies them), or nothing
// when there is none. Throws FileError when it cannot be read, LimitError above the settings file's limit and
// ConversionError for a damaged entry.
std::optional<TPageSettings> ReadRecoveryFile(const std::filesystem::path& userDir, const TPageSettings& current,
                                              const FontList& fonts);

// Removes userDir's recovery file (after a restore, a discard or a clean close); nothing when there is none.
// Throws FileError when it cannot be removed.
void DiscardRecoveryFile(const std::filesystem::path& userDir);

} // namespace optiloom

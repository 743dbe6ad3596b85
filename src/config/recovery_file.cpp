/*
 * Keeps an unsaved copy of the settings in userDir under a fixed name. It is written with the
 * settings file's own save, read back with the settings file's read applied onto the current
 * settings, and removed with unlink.
 */
#include "recovery_file.h"

#include "settings_file.h"
#include "utils/errors.h"
#include "utils/file_io.h"

#include <cerrno>
#include <unistd.h>

namespace optiloom {

std::filesystem::path RecoveryFilePath(const std::filesystem::path& userDir) {
    return userDir / kRecoveryFileName;
}

void WriteRecoveryFile(const std::filesystem::path& userDir, const TPageSettings& settings) {
    SaveSettingsFile(RecoveryFilePath(userDir), settings);
}

bool HasRecoveryFile(const std::filesystem::path& userDir) {
    return IsExistingFile(RecoveryFilePath(userDir));
}

std::optional<TPageSettings> ReadRecoveryFile(const std::filesystem::path& userDir, const TPageSettings& current,
                                              const FontList& fonts) {
    const std::filesystem::path path = RecoveryFilePath(userDir);
    // A missing file means there is nothing to restore, not a read error.
    if (!IsExistingFile(path)) {
        return std::nullopt;
    }
    // Only the settings are kept; the read's origin (encoding and original entry bytes) is
    // dropped.
    return ReadSettingsFile(ReadFileBytes(path, kMaxSettingsFileBytes), current, fonts).settings;
}

void DiscardRecoveryFile(const std::filesystem::path& userDir) {
    const std::filesystem::path path = RecoveryFilePath(userDir);
    // ENOENT counts as success, so discarding twice or with no file does not throw.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        throw FileError("Cannot remove file", path, SystemReason(errno));
    }
}

} // namespace optiloom

/*
 * Builds a file error's message as action, quoted path and reason, and gives an errno's system
 * text.
 */
#include "errors.h"

#include <cstring>

namespace optiloom {

FileError::FileError(const std::string& action, const std::filesystem::path& path, const std::string& reason)
    : Error(action + " \"" + path.string() + "\": " + reason), m_path(path), m_reason(reason) {}

std::string SystemReason(int errorNumber) {
    return std::strerror(errorNumber);
}

} // namespace optiloom

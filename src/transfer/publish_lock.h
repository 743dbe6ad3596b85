// One publish of a destination at a time on this computer, and the temporary name a killed publish left behind.
#pragma once

#include "publish/destination.h"

#include <filesystem>
#include <string>

namespace optiloom {

// $XDG_RUNTIME_DIR/optiloom when the desktop gives a runtime folder, else PublishLockFolderAmong
// /tmp/optiloom-<uid> and $XDG_CACHE_HOME/optiloom/locks (~/.cache/optiloom/locks).
std::filesystem::path PublishLockFolder();

// shared when it is, or can be made, a private folder of this user; else own (its parent made), which nobody else
// can take first.
std::filesystem::path PublishLockFolderAmong(const std::filesystem::path& shared, const std::filesystem::path& own);

// Held for the whole of one publish of the page remoteName to destination. A second publish of the same page
// there is refused at once with PublishError(Busy); the lock ends with its holder, even a killed one.
class PublishLock {
public:
    PublishLock(const PublishDestination& destination, std::string_view remoteName,
                const std::filesystem::path& folder = PublishLockFolder());
    ~PublishLock();
    PublishLock(const PublishLock&) = delete;
    PublishLock& operator=(const PublishLock&) = delete;

    // The temporary name (inside the destination's folder) a previous publish recorded and never cleared: a
    // killed run's file to remove. Empty when none.
    const std::string& leftover() const { return m_leftover; }
    // Records the temporary name this publish writes, before it is created; an empty name clears the record.
    void record(const std::string& temporaryName);

private:
    std::filesystem::path m_recordFile;
    std::string m_leftover;
    int m_fd = -1;
};

} // namespace optiloom

// Keeps the window's inputs in the recovery file (config/recovery_file.h) off the window's thread: the latest
// inputs handed over are written by a thread of the writer's own, an older pending one dropped; a discard removes
// the file after any write before it. A failed write is handed back to the window's thread once, until a write
// succeeds again.
#pragma once

#include "settings/page_settings.h"

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace optiloom {

class RecoveryWriter {
public:
    // failed is called on the writer's thread with the error of a write or a discard.
    RecoveryWriter(std::filesystem::path userDir, std::function<void(std::exception_ptr)> failed);
    // Finishes what was handed over, then stops the thread.
    ~RecoveryWriter();
    RecoveryWriter(const RecoveryWriter&) = delete;
    RecoveryWriter& operator=(const RecoveryWriter&) = delete;

    // Writes settings to the recovery file soon, in place of a write not yet begun; NUL characters, which the file
    // cannot keep, are left out of its texts.
    void write(const TPageSettings& settings);
    // Removes the recovery file once the writes before have ended; a pending write is dropped. Waits for it when
    // wait is set.
    void discard(bool wait);

private:
    void run();

    const std::filesystem::path m_userDir;
    const std::function<void(std::exception_ptr)> m_failed;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<TPageSettings> m_pending;
    bool m_discardPending = false;
    bool m_busy = false;
    bool m_stopping = false;
    bool m_lastFailed = false;
    std::thread m_thread;
};

} // namespace optiloom

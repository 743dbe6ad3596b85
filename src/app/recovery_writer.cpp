/*
 * Writes or removes the recovery file on a background thread, so callers never wait on the disk.
 * write and discard only post a request under the mutex and notify. run takes the newest request,
 * does the file work unlocked, and reports failures through m_failed. A write posted before run
 * takes the previous one replaces it, so only the latest settings are written. The destructor lets
 * run finish any posted request before joining.
 */
#include "recovery_writer.h"

#include "config/recovery_file.h"
#include "settings/settings_fields.h"

#include <algorithm>

#include <utility>

namespace optiloom {

RecoveryWriter::RecoveryWriter(std::filesystem::path userDir, std::function<void(std::exception_ptr)> failed)
    : m_userDir(std::move(userDir)), m_failed(std::move(failed)), m_thread([this] { run(); }) {}

RecoveryWriter::~RecoveryWriter() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void RecoveryWriter::write(const TPageSettings& settings) {
    {
        const std::lock_guard lock(m_mutex);
        m_pending = settings;
        // A settings file cannot keep a NUL character (Save says so); the recovery file keeps the rest of the text.
        for (const SettingsField* field : AllSettingsFields()) {
            if (field->text != nullptr) {
                std::erase((*m_pending).*(field->text), '\0');
            }
        }
        // A write cancels a discard that run has not yet taken.
        m_discardPending = false;
    }
    m_changed.notify_all();
}

void RecoveryWriter::discard(bool wait) {
    std::unique_lock lock(m_mutex);
    m_pending.reset();
    m_discardPending = true;
    m_changed.notify_all();
    if (wait) {
        // Waits until the discard has been taken and no file work is in progress.
        m_changed.wait(lock, [this] { return !m_discardPending && !m_busy; });
    }
}

void RecoveryWriter::run() {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_changed.wait(lock, [this] { return m_stopping || m_pending || m_discardPending; });
        // Stopping only ends the loop once nothing is posted.
        if (!m_pending && !m_discardPending) {
            return;
        }
        std::optional<TPageSettings> settings = std::exchange(m_pending, std::nullopt);
        const bool discard = std::exchange(m_discardPending, false);
        m_busy = true;
        // The lock is released during file work, so write and discard never block on the disk.
        lock.unlock();
        std::exception_ptr error;
        try {
            if (discard) {
                DiscardRecoveryFile(m_userDir);
            } else {
                WriteRecoveryFile(m_userDir, *settings);
            }
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        m_busy = false;
        // Only the first failure of a streak is reported, and a success resets it. For example,
        // fail, fail, succeed, fail reports two failures.
        const bool report = error && !m_lastFailed;
        m_lastFailed = static_cast<bool>(error);
        m_changed.notify_all();
        if (report) {
            // m_failed runs without the lock, so it can call write or discard without deadlocking.
            lock.unlock();
            m_failed(error);
            lock.lock();
        }
    }
}

} // namespace optiloom

#include "watchdog.h"

#include <algorithm>
#include <sys/socket.h>

namespace optiloom {

namespace {

constexpr std::chrono::milliseconds kTick{20};
// How long a cooperative transfer gets to stop by itself after a cancel and remove its temporary file, which
// reaches the server behind the writes still in flight (up to 2 MB over SFTP); the window kills the helper one
// second after asking, so the socket is shut down before that.
constexpr std::chrono::milliseconds kCancelGrace{700};

} // namespace

TransferWatchdog::TransferWatchdog(std::function<bool()> cancelRequested, std::chrono::milliseconds stallLimit)
    : m_cancelRequested(std::move(cancelRequested)), m_stallLimit(stallLimit),
      m_lastProgress(std::chrono::steady_clock::now()) {
    m_thread = std::thread([this] { run(); });
}

TransferWatchdog::~TransferWatchdog() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
        m_sockets.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

void TransferWatchdog::watch(int fd) {
    const std::lock_guard lock(m_mutex);
    m_sockets.push_back(fd);
    if (m_reason != Reason::None) {
        ::shutdown(fd, SHUT_RDWR);
    }
}

void TransferWatchdog::forget(int fd) {
    const std::lock_guard lock(m_mutex);
    m_sockets.erase(std::remove(m_sockets.begin(), m_sockets.end(), fd), m_sockets.end());
}

void TransferWatchdog::progressed() {
    const std::lock_guard lock(m_mutex);
    m_lastProgress = std::chrono::steady_clock::now();
}

void TransferWatchdog::setStallLimit(std::chrono::milliseconds limit) {
    const std::lock_guard lock(m_mutex);
    m_stallLimit = limit;
    m_lastProgress = std::chrono::steady_clock::now();
}

void TransferWatchdog::setStallClock(bool running) {
    const std::lock_guard lock(m_mutex);
    m_stallClock = running;
    m_lastProgress = std::chrono::steady_clock::now();
}

void TransferWatchdog::setCooperative(bool cooperative) {
    const std::lock_guard lock(m_mutex);
    m_cooperative = cooperative;
}

TransferWatchdog::Reason TransferWatchdog::fired() const {
    const std::lock_guard lock(m_mutex);
    return m_reason;
}

void TransferWatchdog::fire(Reason reason) {
    m_reason = reason;
    for (const int fd : m_sockets) {
        ::shutdown(fd, SHUT_RDWR);
    }
}

void TransferWatchdog::run() {
    std::unique_lock lock(m_mutex);
    while (!m_stop && m_reason == Reason::None) {
        m_wake.wait_for(lock, kTick);
        if (m_stop) {
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        lock.unlock();
        const bool cancel = m_cancelRequested && m_cancelRequested();
        lock.lock();
        if (cancel && !m_cancelNoticed) {
            // The grace, once given, lasts while the transfer cleans up after itself.
            m_cancelNoticed = true;
            m_cancelDeadline = now + (m_cooperative ? kCancelGrace : std::chrono::milliseconds(0));
        }
        if (m_cancelNoticed && now >= m_cancelDeadline) {
            fire(Reason::Cancelled);
        } else if (m_stallClock && now - m_lastProgress >= m_stallLimit) {
            fire(Reason::Stalled);
        }
    }
}

} // namespace optiloom

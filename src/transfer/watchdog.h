// Ends the blocking network calls of a transfer when they must end: the user cancelled, or the server stopped
// answering. libssh's SFTP calls and libcurl block on their sockets; shutting a socket down from this thread
// makes the blocked call return at once with an error, which the transfer then reports as cancelled or stalled.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace optiloom {

class TransferWatchdog {
public:
    enum class Reason { None, Cancelled, Stalled };

    // cancelRequested is polled from the watchdog's own thread. stallLimit: how long without progress() ends the
    // transfer.
    TransferWatchdog(std::function<bool()> cancelRequested, std::chrono::milliseconds stallLimit);
    ~TransferWatchdog();
    TransferWatchdog(const TransferWatchdog&) = delete;
    TransferWatchdog& operator=(const TransferWatchdog&) = delete;

    // A socket to shut down when the watchdog fires; forget() it before it is closed.
    void watch(int fd);
    void forget(int fd);

    // The server answered or acknowledged bytes: the stall clock starts again.
    void progressed();
    // A new limit for the stall clock, which starts again (the connect deadline's remainder while the server is
    // to greet and agree the encryption, then the stall limit).
    void setStallLimit(std::chrono::milliseconds limit);
    // Off while the transfer waits for the user (a password being typed), not for the server.
    void setStallClock(bool running);
    // While true, a cancel first waits a short grace so the transfer can stop between two steps by itself and
    // remove its temporary file; otherwise a cancel shuts the sockets down at once.
    void setCooperative(bool cooperative);

    Reason fired() const;

private:
    void run();
    void fire(Reason reason);

    std::function<bool()> m_cancelRequested;
    std::chrono::milliseconds m_stallLimit;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<int> m_sockets;
    std::chrono::steady_clock::time_point m_lastProgress;
    std::chrono::steady_clock::time_point m_cancelDeadline;
    bool m_cancelNoticed = false;
    bool m_stallClock = true;
    bool m_cooperative = false;
    bool m_stop = false;
    Reason m_reason = Reason::None;
    std::thread m_thread;
};

} // namespace optiloom

// The worker thread of a check that follows the user's edits (step 4's form code check, the last page's check):
// a newer run stops the older, the runs take the processor only after the window's thread, and the thread is
// waited for when its owner goes.
#pragma once

#include <functional>
#include <memory>
#include <stop_token>

class QThreadPool;

namespace optiloom {

class CheckThread {
public:
    CheckThread();
    // Stops the running check and waits for it; a stopped check ends soon (the form check within a thousand
    // tokens).
    ~CheckThread();
    CheckThread(const CheckThread&) = delete;
    CheckThread& operator=(const CheckThread&) = delete;

    // Asks the running check to stop, without waiting for it.
    void stop();
    // Stops the running check and starts job, which runs once the thread is free; job's token says when a newer
    // run or stop() made it stale.
    void start(std::function<void(std::stop_token stop)> job);

private:
    std::unique_ptr<QThreadPool> m_thread;
    std::stop_source m_stop;
};

} // namespace optiloom

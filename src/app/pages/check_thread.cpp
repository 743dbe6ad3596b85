#include "pages/check_thread.h"

#include <QThreadPool>

#include <sys/resource.h>
#include <unistd.h>

namespace optiloom {

namespace {

// A check is work the user did not wait for: at this niceness the window's thread, at 0, gets about nine tenths of
// a processor they share, so a check of megabytes never slows typing, clicking or Finish down.
constexpr int kCheckNiceness = 10;

} // namespace

CheckThread::CheckThread() = default;

CheckThread::~CheckThread() {
    m_stop.request_stop();
    if (m_thread) {
        m_thread->waitForDone();
    }
}

void CheckThread::stop() {
    m_stop.request_stop();
}

void CheckThread::start(std::function<void(std::stop_token stop)> job) {
    m_stop.request_stop();
    m_stop = std::stop_source();
    if (!m_thread) {
        m_thread = std::make_unique<QThreadPool>();
        m_thread->setMaxThreadCount(1);
    }
    m_thread->start([job = std::move(job), stop = m_stop.get_token()] {
        // On Linux the niceness is the calling thread's own; a failure leaves it as it was.
        static_cast<void>(setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kCheckNiceness));
        job(stop);
    });
}

} // namespace optiloom

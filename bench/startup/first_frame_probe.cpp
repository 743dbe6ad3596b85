// Preloaded into a Qt program (LD_PRELOAD) to time its start-up from outside, the same way for any program:
// when the first top-level window has been exposed and painted, writes the CLOCK_MONOTONIC time in
// nanoseconds to the file $FIRST_FRAME_FILE, and on a second line the process's peak resident memory in KiB
// (VmHWM), and ends the process at once, so that peak is that of start-up alone. (The rusage a parent gets from
// wait4 will not do: the kernel carries the spawning process's own peak over an exec into the child's.) When
// $FIRST_FRAME_SMAPS names a file, the process's memory mappings go to it.
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>
#include <xcb/xcb.h>

// Qt's hook table for tools that attach to a running program (GammaRay uses it): slot 5 is called once the
// application object exists.
extern quintptr Q_CORE_EXPORT qtHookData[];

namespace {

constexpr int kStartupHook = 5;
using StartupCallback = void (*)();
StartupCallback previousStartup = nullptr;

// The process's peak resident memory in KiB, from /proc/self/status; 0 when it cannot be read.
long peakResidentKiB() {
    long peak = 0;
    if (FILE* in = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, in) != nullptr) {
            if (std::sscanf(line, "VmHWM: %ld kB", &peak) == 1) {
                break;
            }
        }
        std::fclose(in);
    }
    return peak;
}

void reportAndExit() {
    // A round trip to the X server: every request the paint sent has been handled when it returns.
    if (auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        free(xcb_get_input_focus_reply(x11->connection(), xcb_get_input_focus(x11->connection()), nullptr));
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (const char* path = std::getenv("FIRST_FRAME_FILE")) {
        if (FILE* out = std::fopen(path, "w")) {
            std::fprintf(out, "%lld\n%ld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                         peakResidentKiB());
            std::fclose(out);
        }
    }
    // For finding where the memory goes: the mappings as they stand at the first frame.
    if (const char* path = std::getenv("FIRST_FRAME_SMAPS")) {
        if (FILE* in = std::fopen("/proc/self/smaps", "r")) {
            if (FILE* out = std::fopen(path, "w")) {
                char buffer[4096];
                for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
                    std::fwrite(buffer, 1, n, out);
                }
                std::fclose(out);
            }
            std::fclose(in);
        }
    }
    _exit(0);
}

class FirstFrameFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_seen && event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window != nullptr && window->isTopLevel() && window->isExposed()) {
                m_seen = true;
                // Queued, so it runs after the expose has been painted and flushed.
                QMetaObject::invokeMethod(this, &reportAndExit, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    bool m_seen = false;
};

void onStartup() {
    if (auto* application = QCoreApplication::instance()) {
        application->installEventFilter(new FirstFrameFilter(application));
    }
    if (previousStartup != nullptr) {
        previousStartup();
    }
}

__attribute__((constructor)) void installHook() {
    previousStartup = reinterpret_cast<StartupCallback>(qtHookData[kStartupHook]);
    qtHookData[kStartupHook] = reinterpret_cast<quintptr>(&onStartup);
}

} // namespace

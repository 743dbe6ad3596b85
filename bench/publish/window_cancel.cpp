// What the user sees of a cancel: the time from a click on Cancel in the window's progress dialog to the dialog
// closed and "Publishing was cancelled" shown, on the real window running the real publishing helper, in each
// phase a user can meet: connecting to a server that never answers the SYN, the SSH handshake with a server that
// never speaks, uploading a 50 MB page, and uploading to a server that stopped (sshd under SIGSTOP). The window
// asks the helper to stop and kills it one second later, so no phase may take much more than a second.
#include "../run_qt_benchmarks.h"
#include "bench_servers.h"
#include "main_window.h"
#include "message_box.h"
#include "publish/publish_settings.h"
#include "publish/test_servers.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace optiloom::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kPageBytes = 50'000'000;

// The window on an application folder with one template that makes a 50 MB page, trusting the test sshd, with
// every message box answered by the hook.
class PublishingWindow {
public:
    PublishingWindow() {
        std::string page = "<html><head><title>%%TITLE%%</title></head><body>";
        page.append(kPageBytes, 'x');
        page += "</body></html>";
        m_dir.write("Templates/Big.tem", page);
        ::setenv("XDG_CONFIG_HOME", (m_dir.path() / "config").c_str(), 1);
        m_dir.write("config/optiloom/known_hosts", ssh().knownHostsLine());
        MessageBox::setTestHook([this](MessageBox::Kind, const QString&, const QString& text) { m_said = text; });
        MessageBox::setAnswerHook([](const QString&, const QStringList&) { return 0; });
        m_window = std::make_unique<TfrmMain>(m_dir.appDir());
        m_window->setAskToSaveOnClose(false);
        m_window->setPublishProgram(OPTILOOM_CLI_PATH);
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get())) {
            std::abort();
        }
        QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("btnStart")), Qt::LeftButton);
        m_window->ensurePages();
        m_window->selectPage(5);
        m_window->findChild<QLineEdit*>(QStringLiteral("edtFilename"))->setText(QStringLiteral("index.htm"));
    }
    ~PublishingWindow() {
        m_window.reset();
        MessageBox::setTestHook({});
        MessageBox::setAnswerHook({});
    }

    static test::SshServer& ssh() {
        static test::SshServer server;
        return server;
    }

    // Publishes to the port, and waits until the dialog shows and, when asked, until bytes are going up.
    bool publishTo(int port, bool waitForBytes) {
        PublishSettings settings;
        settings.host = "127.0.0.1";
        settings.port = static_cast<std::uint16_t>(port);
        settings.user = ssh().user();
        settings.folder = ssh().site().string();
        settings.login = PublishLogin::KeyFile;
        settings.keyFile = ssh().clientKey().string();
        SavePublishSettings(m_dir.path() / "publish.ini", settings);
        m_said.clear();
        QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("btnPublish")), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return dialog() != nullptr && dialog()->isVisible(); }, 10000)) {
            return false;
        }
        if (!waitForBytes) {
            QTest::qWait(300);
            return true;
        }
        return QTest::qWaitFor(
            [&] {
                const auto* bytes =
                    dialog() != nullptr ? dialog()->findChild<QLabel*>(QStringLiteral("lblPublishBytes")) : nullptr;
                return bytes != nullptr && bytes->text().contains(QStringLiteral("bytes sent"));
            },
            60000);
    }

    // Clicks Cancel; the seconds until the dialog has closed and the window said the publish was cancelled.
    std::optional<double> cancel() {
        auto* button = dialog()->findChild<QPushButton*>(QStringLiteral("btnPublishCancel"));
        const auto clicked = Clock::now();
        QTest::mouseClick(button, Qt::LeftButton);
        const bool ended = QTest::qWaitFor(
            [&] {
                return m_said.contains(QStringLiteral("cancelled")) && (dialog() == nullptr || !dialog()->isVisible());
            },
            10000);
        const double seconds = std::chrono::duration<double>(Clock::now() - clicked).count();
        // The dialog deletes itself later; let it go before the next publish.
        QTest::qWait(50);
        return ended ? std::optional<double>(seconds) : std::nullopt;
    }

private:
    QDialog* dialog() const { return m_window->findChild<QDialog*>(QStringLiteral("dlgPublish")); }

    test::TempDir m_dir;
    std::unique_ptr<TfrmMain> m_window;
    QString m_said;
};

void measure(benchmark::State& state, PublishingWindow& window, int port, bool waitForBytes, bool stopServer) {
    for (auto _ : state) {
        if (!window.publishTo(port, waitForBytes)) {
            state.SkipWithError("the publish did not get going");
            return;
        }
        if (stopServer) {
            PublishingWindow::ssh().signalAll(SIGSTOP);
        }
        const std::optional<double> seconds = window.cancel();
        if (stopServer) {
            PublishingWindow::ssh().signalAll(SIGCONT);
        }
        if (!seconds) {
            state.SkipWithError("the window did not end the publish as cancelled");
            return;
        }
        state.SetIterationTime(*seconds);
    }
}

void windowCancelWhileConnecting(benchmark::State& state) {
    test::FullListener full;
    PublishingWindow window;
    measure(state, window, full.port(), false, false);
}

void windowCancelInTheSilentHandshake(benchmark::State& state) {
    test::SilentListener silent;
    PublishingWindow window;
    measure(state, window, silent.port(), false, false);
}

void windowCancelWhileUploading(benchmark::State& state) {
    PublishingWindow window;
    measure(state, window, PublishingWindow::ssh().port(), true, state.range(0) != 0);
}

BENCHMARK(windowCancelWhileConnecting)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(windowCancelInTheSilentHandshake)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(windowCancelWhileUploading)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("serverStopped")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
} // namespace optiloom::bench

int main(int argc, char** argv) {
    return optiloom::bench::RunQtBenchmarks(argc, argv);
}

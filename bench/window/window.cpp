// The window's responsiveness, on the real TfrmMain (offscreen unless a platform is given):
// - pasting a 2 MB form code on step 4, the form check on it, then Next and Finish to the confirmation, against
//   the toolkit's floor:
//   a bare QPlainTextEdit of the same size, the same paste, and a button that reads the text and confirms;
//   once as one line (many services hand out one-line embeds) and once as 80-character lines;
// - opening the last page with 2 MB of form code, checked on step 4 before or not yet: the longest the window's
//   thread is held up between the click on Next and the page check's list filled;
// - choosing another template on step 1 (its preview decoded and shown);
// - Load Configuration of a 3 MB settings.dat.
#include "../run_qt_benchmarks.h"
#include "config/settings_file.h"
#include "error_reporter.h"
#include "main_window.h"
#include "memo.h"
#include "message_box.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace optiloom::bench {
namespace {

namespace fs = std::filesystem;

constexpr size_t kFormBytes = 2u * 1024u * 1024u;
constexpr int kLineLength = 80;

// A sign-up form's code of about 2 MB: fields and hidden inputs repeated, as one line or in lines of 80.
QString formCode(bool oneLine) {
    const QString field = QStringLiteral("<input type=\"hidden\" name=\"meta_web_form_id\" value=\"1234567890\">"
                                         "<label for=\"email\">Email:</label><input id=\"email\" name=\"email\">");
    QString code = QStringLiteral("<form method=\"post\" action=\"https://www.example.com/scripts/addlead.pl\">");
    while (code.size() < static_cast<qsizetype>(kFormBytes)) {
        code += field;
    }
    code += QStringLiteral("</form>");
    if (oneLine) {
        return code;
    }
    QString lines;
    lines.reserve(code.size() + code.size() / kLineLength + 1);
    for (qsizetype at = 0; at < code.size(); at += kLineLength) {
        lines += code.mid(at, kLineLength);
        lines += QLatin1Char('\n');
    }
    return lines;
}

// Lets the window handle everything the last step queued: layout, painting, timers that are due.
void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

template <class T> T* control(QWidget* window, const char* name) {
    auto* widget = window->findChild<T*>(QString::fromLatin1(name));
    if (widget == nullptr) {
        std::abort();
    }
    return widget;
}

// The real window on an application folder holding the bundled templates.
class Window {
public:
    Window() {
        fs::copy(OPTILOOM_TEMPLATES_DIR, m_dir.path() / "Templates");
        MessageBox::setTestHook([this](MessageBox::Kind, const QString&, const QString& text) { m_message = text; });
        ErrorReporter::setTestHook([](const ErrorReport& report) {
            std::fprintf(stderr, "error: %s\n", report.text().toStdString().c_str());
            std::abort();
        });
        m_window = std::make_unique<TfrmMain>(m_dir.appDir());
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get())) {
            std::abort();
        }
        settle();
    }
    ~Window() {
        m_window.reset();
        MessageBox::setTestHook({});
        ErrorReporter::setTestHook({});
    }

    TfrmMain& operator*() const { return *m_window; }
    TfrmMain* get() const { return m_window.get(); }
    const fs::path& folder() const { return m_dir.path(); }
    QString takeMessage() { return std::exchange(m_message, QString()); }

    void click(const char* name) {
        QTest::mouseClick(control<QPushButton>(get(), name), Qt::LeftButton);
        settle();
    }

private:
    test::TempDir m_dir;
    std::unique_ptr<TfrmMain> m_window;
    QString m_message;
};

void paste(QPlainTextEdit* box) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    settle();
}

void BM_PasteNextFinish(benchmark::State& state) {
    const bool oneLine = state.range(0) == 1;
    QGuiApplication::clipboard()->setText(formCode(oneLine));
    Window window;
    window.click("btnStart");
    (*window).ensurePages();
    // The form check runs when the typing pauses; here at once, so its work is timed without the pause.
    control<QTimer>(window.get(), "tmrFormCheck")->setInterval(0);
    for (auto _ : state) {
        state.PauseTiming();
        (*window).selectPage(4);
        auto* box = control<Memo>(window.get(), "memAutoresponder");
        box->setText({});
        settle();
        state.ResumeTiming();
        paste(box);
        window.click("btnNext");
        window.click("btnFinish");
        if (!window.takeMessage().startsWith(QStringLiteral("You have successful"))) {
            state.SkipWithError("no confirmation");
        }
    }
    state.SetLabel(oneLine ? "one line" : "80-character lines");
}

// The toolkit's floor: a bare QPlainTextEdit of step 4's box size and a button that reads the text and confirms.
void BM_PasteFloor(benchmark::State& state) {
    const bool oneLine = state.range(0) == 1;
    QGuiApplication::clipboard()->setText(formCode(oneLine));
    QWidget window;
    auto* box = new QPlainTextEdit(&window);
    box->setGeometry(17, 61, 757, 271);
    auto* button = new QPushButton(QStringLiteral("Finish"), &window);
    button->setGeometry(39, 340, 97, 25);
    auto* confirmation = new QLabel(&window);
    confirmation->setGeometry(150, 340, 300, 25);
    QObject::connect(button, &QPushButton::clicked, confirmation, [box, confirmation] {
        const QString text = box->toPlainText();
        confirmation->setText(QStringLiteral("Read %1 characters").arg(text.size()));
    });
    window.resize(800, 556);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        state.SkipWithError("the window was not shown");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        box->clear();
        confirmation->clear();
        settle();
        state.ResumeTiming();
        paste(box);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        if (confirmation->text().isEmpty()) {
            state.SkipWithError("no confirmation");
        }
    }
    state.SetLabel(oneLine ? "one line" : "80-character lines");
}

// Runs the event loop until done() holds, with a timer due every millisecond whose lateness is how long the
// window's thread was held up; returns the longest such wait in milliseconds.
template <class Done> double longestStallUntil(Done&& done) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    beat.start();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    longest = std::max(longest, clock.nsecsElapsed() - last);
    return static_cast<double>(longest) / 1e6;
}

// Next from step 4 to the last page, whose page check runs on the 2 MB code: the click itself and the longest
// wait of the window's thread until the list is filled, and the time until it is.
void BM_OpenLastPage(benchmark::State& state) {
    const bool checkedOnStep4 = state.range(0) == 1;
    Window window;
    window.click("btnStart");
    (*window).ensurePages();
    // Not checked yet: the code is set just before Next, well within the typing pause.
    control<QTimer>(window.get(), "tmrFormCheck")->setInterval(checkedOnStep4 ? 0 : 10000);
    auto* pageCheck = control<QListWidget>(window.get(), "lstPageCheck");
    auto* advice = control<QListWidget>(window.get(), "lstFormCheck");
    TPageSettings settings = (*window).readSettings();
    const std::string code = formCode(false).toStdString();
    double longest = 0;
    double click = 0;
    for (auto _ : state) {
        state.PauseTiming();
        (*window).selectPage(4);
        settings.memAutoresponder = settings.memAutoresponder == code ? "\r\n" + code : code;
        (*window).applySettings(settings);
        advice->clear();
        pageCheck->clear();
        if (checkedOnStep4) {
            while (advice->count() == 0) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
        }
        settle();
        state.ResumeTiming();
        QElapsedTimer clicked;
        clicked.start();
        QTest::mouseClick(control<QPushButton>(window.get(), "btnNext"), Qt::LeftButton);
        click = std::max(click, static_cast<double>(clicked.nsecsElapsed()) / 1e6);
        longest = std::max({longest, click, longestStallUntil([&] { return pageCheck->count() > 0; })});
    }
    state.counters["click_ms"] = click;
    state.counters["longest_stall_ms"] = longest;
    state.SetLabel(checkedOnStep4 ? "checked on step 4" : "not checked yet");
}

void BM_ChooseTemplate(benchmark::State& state) {
    Window window;
    window.click("btnStart");
    auto* templates = control<QComboBox>(window.get(), "cbxTemplates");
    int next = 1;
    for (auto _ : state) {
        templates->setFocus();
        QTest::keyClick(templates, next == 1 ? Qt::Key_Down : Qt::Key_Up);
        settle();
        next = 1 - next;
    }
}

// A settings.dat of 3 MB: the texts of a long page and its form code.
void BM_LoadConfiguration3MB(benchmark::State& state) {
    Window window;
    TPageSettings settings;
    const std::string paragraph = "A line of the long introduction, with its words and its punctuation.\r\n";
    while (settings.memIntroduction.size() < 1024u * 1024u) {
        settings.memIntroduction += paragraph;
    }
    settings.memAutoresponder = formCode(false).toStdString();
    for (std::string* bullet : {&settings.memBullet1, &settings.memBullet2, &settings.memBullet3}) {
        *bullet = std::string(100u * 1024u, 'b');
    }
    SaveConfiguration(window.folder() / "", settings);
    state.counters["file_MB"] =
        static_cast<double>(fs::file_size(window.folder() / std::string(kSettingsFileName))) / (1024.0 * 1024.0);
    for (auto _ : state) {
        window.click("btnLoad");
        if (!window.takeMessage().startsWith(QStringLiteral("Configuration loaded"))) {
            state.SkipWithError("no confirmation");
        }
    }
}

// Medians of 3 single runs for the long actions.
void threeRuns(benchmark::internal::Benchmark* bench) {
    bench->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();
}

BENCHMARK(BM_PasteNextFinish)->Arg(1)->Arg(0)->Apply(threeRuns);
BENCHMARK(BM_PasteFloor)->Arg(1)->Arg(0)->Apply(threeRuns);
BENCHMARK(BM_OpenLastPage)->Arg(1)->Arg(0)->Apply(threeRuns);
BENCHMARK(BM_ChooseTemplate)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_LoadConfiguration3MB)->Apply(threeRuns);

} // namespace
} // namespace optiloom::bench

int main(int argc, char** argv) {
    return optiloom::bench::RunQtBenchmarks(argc, argv);
}

#include "error_reporter.h"

#include "error_dialog.h"
#include "qt_text.h"
#include "utils/errors.h"

#include <QDateTime>

#include <cstdio>
#include <new>

namespace optiloom {

namespace {

ErrorReporter::TestHook& testHook() {
    static ErrorReporter::TestHook hook;
    return hook;
}

} // namespace

QString ErrorReport::text() const {
    return QStringLiteral("Optiloom %1 error report\nTime: %2\nAction: %3\nKind: %4\nMessage: %5\n")
        .arg(version, time, action, kind, message);
}

ErrorReport ErrorReporter::describe(const char* action, const std::exception* error) {
    ErrorReport report;
    report.action = QString::fromUtf8(action);
    report.version = QStringLiteral(OPTILOOM_VERSION);
    report.time = QDateTime::currentDateTime().toString(Qt::ISODate);
    if (error == nullptr) {
        report.kind = QStringLiteral("Unknown error");
        report.message = QStringLiteral("An error of unknown kind occurred.");
        return report;
    }
    // Core errors carry the user's message in what(), bytes read by the encoding rule (a file name in it may be
    // in either encoding).
    report.message = ToQString(error->what());
    if (const auto* own = dynamic_cast<const Error*>(error)) {
        report.kind = QString::fromUtf8(own->kind());
    } else if (dynamic_cast<const std::bad_alloc*>(error) != nullptr) {
        report.kind = QStringLiteral("Out of memory");
    } else {
        report.kind = QStringLiteral("Unexpected error");
    }
    return report;
}

void ErrorReporter::report(QWidget* parent, const char* action, const std::exception* error) noexcept {
    try {
        const ErrorReport report = describe(action, error);
        std::fputs(report.text().toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        if (testHook()) {
            testHook()(report);
            return;
        }
        ErrorDialog dialog(report, parent);
        dialog.exec();
    } catch (...) {
        // Reporting itself failed (no memory, a broken hook): there is no one left to tell but stderr.
        std::fputs("Optiloom: an error could not be reported\n", stderr);
    }
}

void ErrorReporter::setTestHook(TestHook hook) {
    testHook() = std::move(hook);
}

} // namespace optiloom

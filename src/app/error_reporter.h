// The handler of unexpected errors: an error that escapes a handler of the window is reported here, in a dialog
// with details and a copyable report, and on stderr.
#pragma once

#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace optiloom {

struct ErrorReport {
    QString message; // what the user is told: the error's own message
    QString kind;    // "Conversion error", "File error", ... or a plain description for foreign errors
    QString action;  // the handler or step that failed
    QString version; // the program version
    QString time;    // local time of the failure, ISO 8601

    // The report as it is copied to the clipboard and written to stderr.
    QString text() const;
};

class ErrorReporter {
public:
    using TestHook = std::function<void(const ErrorReport& report)>;

    // Describes the exception (nullptr for one that is not a std::exception) raised while action ran.
    static ErrorReport describe(const char* action, const std::exception* error);

    // Writes the report to stderr and shows it in the modal error dialog (or hands it to the test hook).
    // Never throws: the reporter is the last stop of an error.
    static void report(QWidget* parent, const char* action, const std::exception* error) noexcept;

    // While set, reports go to the hook instead of the dialog. An empty hook restores the dialog.
    static void setTestHook(TestHook hook);
};

// Runs f; an exception escaping it is reported and stops there, so it never crosses Qt's event loop.
// Returns whether f ran to its end.
template <class F> bool RunGuarded(QWidget* parent, const char* action, F&& f) noexcept {
    try {
        std::forward<F>(f)();
        return true;
    } catch (const std::exception& error) {
        ErrorReporter::report(parent, action, &error);
    } catch (...) {
        ErrorReporter::report(parent, action, nullptr);
    }
    return false;
}

} // namespace optiloom

#include "helper_io.h"

#include "cli_support.h"

#include "transfer/connect.h"

#include <csignal>
#include <poll.h>
#include <unistd.h>

namespace optiloom::cli {

namespace {

volatile std::sig_atomic_t g_stopRequested = 0;

void requestStop(int) {
    g_stopRequested = 1;
}

} // namespace

StopOnSignal::StopOnSignal() {
    g_stopRequested = 0;
    m_term = std::signal(SIGTERM, requestStop);
    m_interrupt = std::signal(SIGINT, requestStop);
    m_pipe = std::signal(SIGPIPE, SIG_IGN);
}

StopOnSignal::~StopOnSignal() {
    std::signal(SIGTERM, m_term);
    std::signal(SIGINT, m_interrupt);
    std::signal(SIGPIPE, m_pipe);
}

bool StopRequested() {
    return g_stopRequested != 0;
}

void Say(bool machineReadable, std::ostream& out, const std::string& line) {
    if (machineReadable) {
        out << FormatHelperRecord({HelperRecordKind::Text, 0, 0, line, {}}) << '\n';
    } else {
        out << line << '\n';
    }
    out.flush();
}

void PrintRecord(std::ostream& out, const HelperRecord& record) {
    out << FormatHelperRecord(record) << '\n';
    out.flush();
}

std::optional<std::string> ReadAnswerLine() {
    std::string line;
    for (;;) {
        if (StopRequested()) {
            return std::nullopt;
        }
        pollfd entry{STDIN_FILENO, POLLIN, 0};
        if (::poll(&entry, 1, 50) <= 0) {
            continue;
        }
        char c = 0;
        const ssize_t read = ::read(STDIN_FILENO, &c, 1);
        if (read <= 0) {
            return line.empty() ? std::nullopt : std::optional<std::string>(line);
        }
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            return line;
        }
        line += c;
    }
}

std::string ReadPasswordFromStdin() {
    std::optional<std::string> password = ReadAnswerLine();
    if (StopRequested()) {
        ThrowCancelled();
    }
    return password.value_or("");
}

std::optional<std::string> AskOnStdin(std::ostream& out, SecretKind kind) {
    HelperRecord need;
    need.kind = kind == SecretKind::Password ? HelperRecordKind::NeedPassword : HelperRecordKind::NeedPassphrase;
    PrintRecord(out, need);
    std::optional<std::string> answer = ReadAnswerLine();
    if (StopRequested()) {
        ThrowCancelled();
    }
    return answer;
}

int ReportFailure(bool machineReadable, const Error& error, std::ostream& out, std::ostream& err) {
    if (machineReadable) {
        // The words first, so the failure record is the run's last line.
        PrintRecord(out, {HelperRecordKind::Message, 0, 0, error.what(), {}});
        const auto* publishing = dynamic_cast<const PublishError*>(&error);
        PrintRecord(out, publishing != nullptr ? FailureRecord(publishing->failure(), publishing->fingerprint())
                                               : FailureRecord(PublishFailure::Local));
    }
    return ExitFailed(err, error.what());
}

} // namespace optiloom::cli

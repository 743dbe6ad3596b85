// The publishing helper's input and output: the signals that stop a transfer, the answers a program driving the
// helper writes on its standard input, and what the helper prints: records for such a program
// (--machine-readable), plain lines for a person.
#pragma once

#include "publish/helper_records.h"
#include "transfer/publisher.h"
#include "utils/errors.h"

#include <csignal>
#include <optional>
#include <ostream>
#include <string>

namespace optiloom::cli {

// While one lives, SIGTERM and SIGINT ask the transfer to stop (within a second, removing the temporary file on
// the server when it still answers: the window cancels its helper this way), and SIGPIPE is ignored, so a
// connection the watchdog shut down does not kill the program on the way out.
class StopOnSignal {
public:
    StopOnSignal();
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;
    ~StopOnSignal();

private:
    void (*m_term)(int) = SIG_DFL;
    void (*m_interrupt)(int) = SIG_DFL;
    void (*m_pipe)(int) = SIG_DFL;
};

// SIGTERM or SIGINT arrived since the last StopOnSignal was made.
bool StopRequested();

// One line for the user: as it is, or as a "text" record for the program that drives the helper.
void Say(bool machineReadable, std::ostream& out, const std::string& line);
// A record on a line of its own, sent at once.
void PrintRecord(std::ostream& out, const HelperRecord& record);

// A line written on standard input, read byte by byte so nothing beyond it is consumed; a final line without a
// line break counts. nullopt when the input ends first or a stop is asked for.
std::optional<std::string> ReadAnswerLine();
// The password for scripts: standard input up to its first line break. A stop while it waits throws
// PublishError(Cancelled).
std::string ReadPasswordFromStdin();
// Asks the program driving the helper for a secret: prints "need password" or "need passphrase" and reads the
// answer. A stop while it waits throws PublishError(Cancelled).
std::optional<std::string> AskOnStdin(std::ostream& out, SecretKind kind);

// A failed run: its words on err and, for a program, a "message" record then the "failure" record (a PublishError's
// failure and fingerprint, Local for any other error), which is the run's last line. Returns kExitFailed.
int ReportFailure(bool machineReadable, const Error& error, std::ostream& out, std::ostream& err);

} // namespace optiloom::cli

// What the subcommands of optiloom-cli share: exit codes, usage errors and reading options.
#pragma once

#include "desktop/app_folders.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom::cli {

// The exit statuses of every command, the one table of them.
inline constexpr int kExitOk = 0;
// The page (or whatever the command makes) could not be produced.
inline constexpr int kExitFailed = 1;
// Bad usage, or a value that does not convert.
inline constexpr int kExitUsage = 2;
// A check ran and found what it must report: check and check-form with --strict, templates check.
inline constexpr int kExitFindings = 3;

inline constexpr std::string_view kProgramName = "optiloom-cli";

// The one way a command ends on a failure: "optiloom-cli: MESSAGE" on err, escaped as PrintError escapes it;
// returns kExitFailed. An Error a command
// lets escape ends there too (RunCli).
int ExitFailed(std::ostream& err, std::string_view message);

// A command line the command cannot run; what() says why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Walks a subcommand's arguments; long options take their value as the next argument or after "=".
class ArgReader {
public:
    explicit ArgReader(const std::vector<std::string>& args) : m_args(args) {}

    bool done() const { return m_next >= m_args.size(); }
    // The next argument, to be matched by isOption/value; an "--name=value" argument is split.
    const std::string& next();
    bool isOption(std::string_view name) const { return m_option == name; }
    // The value of the option just read: its "=" part or the following argument.
    std::string value();
    // Refuses an "=value" given to an option that takes none.
    void noValue() const;

private:
    const std::vector<std::string>& m_args;
    size_t m_next = 0;
    std::string m_option;
    std::optional<std::string> m_inlineValue;
};

// Text from outside (a file, pasted code, a server, a file name) reaches the terminal escaped as EscapeControlText
// escapes it, so no control character in it acts on the terminal or starts a line of its own.
// "optiloom-cli: MESSAGE" and a line break, the message escaped.
void PrintError(std::ostream& err, std::string_view message);
// The line escaped, and a line break.
void PrintLine(std::ostream& out, std::string_view line);

// The portable layout in DIR (made absolute, with a trailing separator), or the folders the layout around this
// program decides when none was given.
AppFolders FoldersOrDefault(const std::optional<std::string>& dir);

} // namespace optiloom::cli

/*
 * Implements the helpers the subcommands share. Messages and lines go out through
 * EscapeControlText. ArgReader is a cursor over one command's arguments, and the application
 * folders are chosen from --app-dir or the program's own location.
 */
#include "cli_support.h"

#include "utils/escaped_text.h"

#include "utils/file_io.h"

namespace optiloom::cli {

int ExitFailed(std::ostream& err, std::string_view message) {
    PrintError(err, message);
    return kExitFailed;
}

void PrintError(std::ostream& err, std::string_view message) {
    err << kProgramName << ": " << EscapeControlText(message) << '\n';
}

void PrintLine(std::ostream& out, std::string_view line) {
    out << EscapeControlText(line) << '\n';
}

// Moves past one argument and drops the inline value left by the previous one. Only arguments
// starting with "--" are split, at their first "=": "--set=A=B" gives the option "--set" and the
// value "A=B", while "-h=x" stays whole. The reference returned is m_option and stays valid only
// until the next call.
const std::string& ArgReader::next() {
    const std::string& arg = m_args[m_next++];
    m_inlineValue.reset();
    const size_t equals = arg.find('=');
    if (arg.starts_with("--") && equals != std::string::npos) {
        m_option = arg.substr(0, equals);
        m_inlineValue = arg.substr(equals + 1);
    } else {
        m_option = arg;
    }
    return m_option;
}

// An inline value wins. Otherwise the following argument is consumed whatever it looks like, so
// "--template --set" takes "--set" as the template name.
std::string ArgReader::value() {
    if (m_inlineValue) {
        return *m_inlineValue;
    }
    if (done()) {
        throw UsageError("option " + m_option + " needs a value");
    }
    return m_args[m_next++];
}

void ArgReader::noValue() const {
    if (m_inlineValue) {
        throw UsageError("option " + m_option + " takes no value");
    }
}

AppFolders FoldersOrDefault(const std::optional<std::string>& dir) {
    if (!dir) {
        return DetectAppFolders(ExecutableFolder());
    }
    // An empty folder, as from "--app-dir=", is refused instead of being made absolute as the
    // current folder.
    if (dir->empty()) {
        throw UsageError("--app-dir needs a folder");
    }
    // Absolute, as the application folder always is: the save confirmation shows the full path.
    return PortableFolders(*dir);
}

} // namespace optiloom::cli

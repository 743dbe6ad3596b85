// optiloom-cli check-form: the advice of the wizard's form code check on a file of form code.
#include "cli_support.h"
#include "commands.h"

#include "formcheck/form_check.h"
#include "utils/errors.h"
#include "utils/file_io.h"

namespace optiloom::cli {

namespace {

// Both broken severities share the prefix "error: ". Note, and any value outside the enum, falls
// through the switch to "note: ".
std::string_view severityPrefix(FindingSeverity severity) {
    switch (severity) {
    case FindingSeverity::PageBroken:
    case FindingSeverity::FormBroken:
        return "error: ";
    case FindingSeverity::Warning:
        return "warning: ";
    case FindingSeverity::Note:
        break;
    }
    return "note: ";
}

} // namespace

std::string CheckFormHelp() {
    return R"(optiloom-cli check-form [--strict] FILE
    Checks the sign-up form code in FILE (what you paste on the wizard's step 4) and prints the
    findings as the wizard lists them, most severe first, one a line, each after its severity:
    "error:" (the code breaks the page or the form), "warning:" (the form works badly for some
    visitors) or "note:". It checks that the rest of the page survives the code (nothing left open),
    the form's action, method, e-mail field, submit button, field names and labels, frames and
    scripts of the e-mail services, code that is not HTML, and names the e-mail service and the
    other sites the code loads from. A file of blank code prints nothing.
    --strict  exit with 3 when any warning or error is found
    Exit status: 0 checked (the findings are advice), 1 the file cannot be read, 2 bad usage,
    3 with --strict a warning or an error was found.
)";
}

// --help prints and returns at once wherever it appears, even after FILE. --strict may be
// repeated. Exactly one other argument is taken as FILE. A second one, or anything starting with
// "-" other than "-" alone, is a usage error; "-" itself is passed on as a file name.
int RunCheckFormCommand(const std::vector<std::string>& args, std::ostream& out, [[maybe_unused]] std::ostream& err) {
    std::optional<std::string> file;
    bool strict = false;
    ArgReader reader(args);
    while (!reader.done()) {
        const std::string& arg = reader.next();
        if (reader.isOption("--help") || reader.isOption("-h")) {
            out << CheckFormHelp();
            return kExitOk;
        }
        if (reader.isOption("--strict")) {
            strict = true;
            continue;
        }
        if (file || (arg.starts_with("-") && arg != "-")) {
            throw UsageError("check-form: unexpected argument \"" + arg + "\"");
        }
        file = arg;
    }
    if (!file) {
        throw UsageError("check-form: no FILE given");
    }
    // The whole file is read before checking. The help promises exit status 1 when it cannot be
    // read, which is the status RunCli gives an escaping Error.
    const std::string code = ReadFileBytes(*file);
    bool worrying = false;
    for (const FormFinding& finding : CheckFormCode(code)) {
        PrintLine(out, std::string(severityPrefix(finding.severity)) + finding.message);
        // Only a finding other than Note sets worrying, so a file with notes alone still exits
        // with kExitOk under --strict.
        worrying = worrying || finding.severity != FindingSeverity::Note;
    }
    return strict && worrying ? kExitFindings : kExitOk;
}

} // namespace optiloom::cli

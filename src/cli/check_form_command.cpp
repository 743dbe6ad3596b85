// optiloom-cli check-form: the advice of the wizard's form code check on a file of form code.
#include "cli_support.h"
#include "commands.h"

#include "formcheck/form_check.h"
#include "utils/errors.h"
#include "utils/file_io.h"

namespace optiloom::cli {

std::string CheckFormHelp() {
    return R"(optiloom-cli check-form FILE
    Checks the sign-up form code in FILE (what you paste on the wizard's step 4) and prints the
    findings, one a line, as the wizard lists them: a missing <form>, a form that exists only as a
    script, an action that is missing, relative, not http(s) or plain http, a method other than
    POST, no e-mail field, unbalanced <form> tags, duplicate ids, fields without a label, and the
    e-mail service the form signs visitors up with. A file of blank code prints nothing.
    Exit status: 0 checked (the findings are advice), 1 the file cannot be read, 2 bad usage.
)";
}

int RunCheckFormCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::optional<std::string> file;
    ArgReader reader(args);
    while (!reader.done()) {
        const std::string& arg = reader.next();
        if (reader.isOption("--help") || reader.isOption("-h")) {
            out << CheckFormHelp();
            return kExitOk;
        }
        if (file || (arg.starts_with("-") && arg != "-")) {
            throw UsageError("check-form: unexpected argument \"" + arg + "\"");
        }
        file = arg;
    }
    if (!file) {
        throw UsageError("check-form: no FILE given");
    }
    std::string code;
    try {
        code = ReadFileBytes(*file);
    } catch (const Error& error) {
        err << kProgramName << ": " << error.what() << '\n';
        return kExitFailed;
    }
    for (const FormFinding& finding : CheckFormCode(code)) {
        out << finding.message << '\n';
    }
    return kExitOk;
}

} // namespace optiloom::cli

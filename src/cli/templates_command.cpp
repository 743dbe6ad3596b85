// optiloom-cli templates: the entries of the template list, one per line, in list order.
#include "cli_support.h"
#include "commands.h"

#include "compose/template_catalogue.h"
#include "utils/conversions.h"
#include "utils/errors.h"
#include "utils/text_encoding.h"

#include <algorithm>

namespace optiloom::cli {

namespace {

// Bytes below 0x20 and DEL (0x7F); the unsigned cast keeps bytes of 0x80 and above, as in UTF-8 or
// Windows-1252 names, from counting as control characters.
bool isControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

bool hasControlCharacter(std::string_view name) {
    return std::any_of(name.begin(), name.end(), isControl);
}

} // namespace

// Help for the templates command followed by the help for check and preview, because those are
// reached through it.
std::string TemplatesHelp() {
    return R"(optiloom-cli templates [--app-dir DIR] [--raw]
    Prints the names of the templates in DIR/Templates, one per line, in the order the
    wizard lists them: every file whose name ends in ".tem" (any letter case), hidden files
    (starting with ".") left out, sorted by file name ignoring letter case. A name is the
    file name with every ".tem" removed and its first letter a-z upper-cased. Installed (with
    ../share/optiloom beside this program's folder), the bundled templates and those in
    $XDG_DATA_HOME/optiloom/Templates are listed together; a user's template replaces a
    bundled one of the same name. A name that is not UTF-8 (a Windows-1252 file name) is
    printed in UTF-8, as the wizard shows it; "generate --template" takes it so.
    --app-dir DIR   the application folder (default: the folder of this program, or the
                    installed folders)
    --raw           print the names as the file names hold them, byte for byte
    A name holding a control character (a line break, a tab) is skipped with a message on
    standard error.
    Exit status: 0 listed (possibly nothing), 1 the Templates folder cannot be read, 2 bad usage.
)" + TemplateCheckHelp() +
           TemplatePreviewHelp();
}

// check and preview are recognised only as the first argument and get the remaining arguments;
// anywhere else they are unexpected arguments.
int RunTemplatesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (!args.empty() && args.front() == "check") {
        return RunTemplateCheckCommand(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
    }
    if (!args.empty() && args.front() == "preview") {
        return RunTemplatePreviewCommand(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
    }
    // Stays empty without --app-dir, which leaves the choice of folders to FoldersOrDefault.
    std::optional<std::string> appDirText;
    bool raw = false;
    ArgReader reader(args);
    while (!reader.done()) {
        const std::string& arg = reader.next();
        if (reader.isOption("--app-dir")) {
            appDirText = reader.value();
        } else if (reader.isOption("--raw")) {
            reader.noValue();
            raw = true;
        } else if (reader.isOption("--help") || reader.isOption("-h")) {
            out << TemplatesHelp();
            return kExitOk;
        } else {
            throw UsageError("templates: unexpected argument \"" + arg + "\"");
        }
    }
    // Names come in the order ListTemplateNames gives; a skipped name is reported on err and the
    // listing goes on, still ending with kExitOk.
    for (const std::string& name : ListTemplateNames(TemplatesOf(FoldersOrDefault(appDirText)))) {
        // One name a line: a name with a line break would read as two templates, neither of them real.
        if (hasControlCharacter(name)) {
            PrintError(err,
                       "skipped the template \"" + DecodeText(name) + "\": its file name holds a control character");
            continue;
        }
        // Without --raw each name is printed through DecodeText; the control-character check above
        // runs on the raw bytes either way.
        out << (raw ? name : DecodeText(name)) << '\n';
    }
    return kExitOk;
}

} // namespace optiloom::cli

/*
 * Dispatches the first argument of optiloom-cli to the subcommand whose name matches it in a
 * table, passing on the remaining arguments and both streams. --help, -h, help and --version are
 * answered here, and no arguments at all prints the overview on the error stream with kExitUsage.
 * A UsageError from a command prints a hint to that command's help and gives kExitUsage. Any other
 * Error gives kExitFailed.
 */
#include "cli_support.h"
#include "commands.h"
#include "skin_command.h"

#include "utils/errors.h"

#include <array>

namespace optiloom::cli {

namespace {

struct Command {
    std::string_view name;
    CommandFunction run;
};

// A new subcommand is one more row here and its own file; no other command's parsing changes.
const Command kCommands[] = {
    {"templates", RunTemplatesCommand}, {"generate", RunGenerateCommand},
    {"check", RunCheckCommand},         {"check-form", RunCheckFormCommand},
    {"publish", RunPublishCommand},     {"password", RunPasswordCommand},
    {"skin", RunSkinCommand},
};

// Joins each command's own help text, separated by blank lines. Skin gets only a one-line pointer
// to "optiloom-cli skin --help", so its full text stays out of the overview.
std::string overview() {
    std::string text = R"(optiloom-cli: squeeze pages from Optiloom templates, for scripts and batch builds.

Usage: optiloom-cli COMMAND [OPTIONS]
       optiloom-cli --help | --version
       optiloom-cli COMMAND --help

Commands:
)";
    text += TemplatesHelp();
    text += "\n";
    text += GenerateHelp();
    text += "\n";
    text += CheckHelp();
    text += "\n";
    text += CheckFormHelp();
    text += "\n";
    text += PublishHelp();
    text += "\n";
    text += PasswordHelp();
    text +=
        "\noptiloom-cli skin ...\n    Packs and unpacks skin files (dbskin.dat); see \"optiloom-cli skin --help\".\n";
    return text;
}

} // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << overview();
        return kExitUsage;
    }
    const std::string& first = args.front();
    if (first == "--help" || first == "-h" || first == "help") {
        out << overview();
        return kExitOk;
    }
    if (first == "--version") {
        out << kProgramName << ' ' << OPTILOOM_VERSION << '\n';
        return kExitOk;
    }
    // Names are compared exactly, so letter case matters: "Generate" falls through to the
    // unknown-command message.
    for (const Command& command : kCommands) {
        if (command.name == first) {
            try {
                // The command sees only the arguments after its name, so its ArgReader starts at
                // its own options.
                return command.run(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
            } catch (const UsageError& error) {
                PrintError(err, error.what());
                err << "Try \"" << kProgramName << ' ' << command.name << " --help\".\n";
                return kExitUsage;
            } catch (const Error& error) {
                return ExitFailed(err, error.what());
            }
        }
    }
    PrintError(err, "unknown command \"" + first + "\"");
    err << "Try \"" << kProgramName << " --help\".\n";
    return kExitUsage;
}

} // namespace optiloom::cli

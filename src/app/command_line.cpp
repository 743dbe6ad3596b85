/*
 * Holds the help text and the check for the two informational options. HandleInfoOptions scans the
 * arguments in order and acts on the first of --help, -h or --version it meets, so "--version
 * --help" prints only the version. With none of them it prints nothing and returns no status.
 */
#include "command_line.h"

namespace optiloom {

std::string WindowHelpText() {
    return R"(optiloom: the wizard that builds one-page e-mail opt-in pages (squeeze pages).

Usage: optiloom [TOOLKIT OPTIONS]
       optiloom --help | --version

Pick a template, fill in the header texts and their look, up to six bullets and the sign-up form
code of your autoresponder service, then press Finish: the page is saved to the Output folder or
placed on the clipboard. Preview shows it in the web browser first; Publish... sends it to your
web host over SFTP or FTP over TLS. Save Configuration and Load Configuration keep every input in
settings.dat. Help opens the user manual.

Options:
    --help        print this help and exit, without opening the window
    --version     print the version and exit, without opening the window
    Any other option is handed to the Qt toolkit (-platform, -style, -reverse, ...).
)";
}

std::optional<int> HandleInfoOptions(const std::vector<std::string>& args, std::ostream& out) {
    for (const std::string& arg : args) {
        // -h is taken as well, though the help text lists only --help.
        if (arg == "--help" || arg == "-h") {
            out << WindowHelpText();
            return 0;
        }
        if (arg == "--version") {
            out << "optiloom " << OPTILOOM_VERSION << '\n';
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace optiloom

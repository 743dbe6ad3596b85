// optiloom-cli: the page generator and the settings file for scripts and batch builds.
#include "cli/cli_support.h"
#include "cli/commands.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        return optiloom::cli::RunCli(args, std::cout, std::cerr);
    } catch (const std::exception& error) {
        optiloom::cli::PrintError(std::cerr, error.what());
        return optiloom::cli::kExitFailed;
    }
}

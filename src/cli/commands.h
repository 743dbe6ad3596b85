// The subcommands of optiloom-cli; each parses its own arguments and returns the exit status.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom::cli {

using CommandFunction = int (*)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

int RunTemplatesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
std::string TemplatesHelp();

int RunGenerateCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
std::string GenerateHelp();

int RunCheckFormCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
std::string CheckFormHelp();

int RunPublishCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
std::string PublishHelp();

int RunPasswordCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
std::string PasswordHelp();

} // namespace optiloom::cli

// The subcommands of optiloom-cli; each parses its own arguments and returns the exit status.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom::cli {

// optiloom-cli as a whole: the command named by the first argument, or the overview, help and version; a usage
// error prints the command's hint and gives kExitUsage.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

using CommandFunction = int (*)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

int RunTemplatesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
std::string TemplatesHelp();
int RunTemplateCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
std::string TemplateCheckHelp();
int RunTemplatePreviewCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
std::string TemplatePreviewHelp();

int RunGenerateCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
std::string GenerateHelp();

int RunCheckFormCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
std::string CheckFormHelp();

int RunCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
std::string CheckHelp();

int RunPublishCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
std::string PublishHelp();

int RunPasswordCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
std::string PasswordHelp();

} // namespace optiloom::cli

// The window program's own command-line options: --help and --version print and exit before any window exists.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace optiloom {

// The text "optiloom --help" prints; the manual page optiloom(1) is made from it.
std::string WindowHelpText();

// The exit status when the arguments ask for the help or the version (printed to out), or nothing when the window
// is to open. Other arguments are left to the toolkit (-platform, -style, ...).
std::optional<int> HandleInfoOptions(const std::vector<std::string>& args, std::ostream& out);

} // namespace optiloom

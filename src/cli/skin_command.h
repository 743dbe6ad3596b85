// optiloom-cli skin: packing a skin text into a skin file ("dbskin.dat") and unpacking it again.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace optiloom::cli {

// "pack STYLE -o FILE" or "unpack FILE [-o TEXT]"; returns 0 when done, 1 when a file cannot be read, decoded
// or written, 2 for bad usage (the message goes to err).
int RunSkinCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
std::string SkinHelp();

} // namespace optiloom::cli

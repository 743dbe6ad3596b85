// Runs a desktop program to its end, bounded in time: for the tools a command hands work to (Chromium, ImageMagick).
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace optiloom {

// Runs program (a full path) with args, its output discarded, and returns its exit status; a program killed by a
// signal counts as 128 + the signal. Throws Error when it cannot be started, or when it has not ended by the
// deadline (it is then killed and waited for).
int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
               std::chrono::milliseconds deadline);

} // namespace optiloom

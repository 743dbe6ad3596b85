// The bundled templates as the source tree holds them, for tests that run each one.
#pragma once

#include <algorithm>
#include <filesystem>
#include <vector>

namespace optiloom::test {

// Every .tem file of the source tree's templates folder, sorted by path.
inline std::vector<std::filesystem::path> BundledTemplatePaths() {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(OPTILOOM_TEMPLATES_DIR)) {
        if (entry.path().extension() == ".tem") {
            paths.push_back(entry.path());
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace optiloom::test

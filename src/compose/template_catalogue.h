// The catalogue of page templates in the Templates folder: their listed names and where their files lie.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom {

// The name a template file is listed under: every ".tem" removed (case-sensitively, left to right, no
// overlaps, anywhere in the name), then a first letter a-z upper-cased.
std::string TemplateNameFromFile(std::string_view fileName);

// The template files of appDir/Templates: plain files (links followed) whose name ends in ".tem" in any
// letter case, hidden files (name starting with '.') left out, sorted by file name ignoring letter case.
// Throws FileError naming the folder when it cannot be listed.
std::vector<std::string> ListTemplateFiles(const std::filesystem::path& appDir);

// The entries of the template list: the names of ListTemplateFiles in that order. Equal names stay twice.
std::vector<std::string> ListTemplateNames(const std::filesystem::path& appDir);

// appDir/Templates/<name>.tem, each part found without regard to letter case.
std::filesystem::path TemplateFilePath(const std::filesystem::path& appDir, std::string_view name);

// appDir/Templates/<name>.jpg, each part found without regard to letter case.
std::filesystem::path PreviewFilePath(const std::filesystem::path& appDir, std::string_view name);

} // namespace optiloom

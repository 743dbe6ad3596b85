// The catalogue of page templates in the Templates folders: their listed names and where their files lie.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom {

// Where templates come from: the Templates folder of the bundled folder and, when there is one, that of the
// user's folder. A user's template whose listed name equals a bundled one's (letter case ignored) replaces it.
// A user's folder equal to the bundled one (the portable layout) adds nothing.
struct TemplateFolders {
    TemplateFolders(std::filesystem::path bundledDir, std::filesystem::path userDir = {})
        : bundled(std::move(bundledDir)), user(std::move(userDir)) {}
    std::filesystem::path bundled;
    std::filesystem::path user;
};

// The name a template file is listed under: every ".tem" removed (case-sensitively, left to right, no
// overlaps, anywhere in the name), then a first letter a-z upper-cased.
std::string TemplateNameFromFile(std::string_view fileName);

// The template files of appDir/Templates: plain files (links followed) whose name ends in ".tem" in any
// letter case, hidden files (name starting with '.') left out, sorted by file name ignoring letter case.
// Throws FileError naming the folder when it cannot be listed.
std::vector<std::string> ListTemplateFiles(const std::filesystem::path& appDir);

// The entries of the template list: the names of the bundled ListTemplateFiles, less those a user's template
// replaces, and the user's, in one list sorted by file name ignoring letter case. Equal names from one folder
// stay twice. A user's folder without a Templates folder adds nothing; one that cannot be listed throws
// FileError naming it.
std::vector<std::string> ListTemplateNames(const TemplateFolders& folders);

// <folder>/Templates/<name>.tem, each part found without regard to letter case: the user's when that file
// exists, else the bundled one (which may not exist).
std::filesystem::path TemplateFilePath(const TemplateFolders& folders, std::string_view name);

// The listed name of the template a user names as shown: name itself when its file exists, else the first
// listed name that reads as name (DecodeText), so a name that is not UTF-8 can be given as it is shown. Name when
// neither finds a template or the folders cannot be listed.
std::string FindTemplateName(const TemplateFolders& folders, std::string_view name);

// FindTemplateName when a template file has that name, else nothing: a settings file from another copy of the
// program may name a template this one lacks.
std::optional<std::string> KnownTemplateName(const TemplateFolders& folders, std::string_view name);

// Why the template a settings file names is not taken: none of that name; the template kept is named too.
std::string UnknownTemplateMessage(std::string_view name, std::string_view kept);

// <folder>/Templates/<name>.jpg from the same folder as TemplateFilePath's template.
std::filesystem::path PreviewFilePath(const TemplateFolders& folders, std::string_view name);

} // namespace optiloom

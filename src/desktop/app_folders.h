// Where the program finds its read-only data and keeps the user's files: beside the executable (portable) or
// in the share folder of its prefix and the user's XDG data folder (installed).
#pragma once

#include "compose/template_catalogue.h"

#include <filesystem>
#include <string_view>

namespace optiloom {

enum class AppMode {
    // Templates/ beside the executable: everything, the user's files too, lives in that one folder.
    Portable,
    // <prefix>/bin/<executable> with <prefix>/share/optiloom/: data read from there, the user's files in
    // $XDG_DATA_HOME/optiloom; nothing is ever written under the prefix.
    Installed,
};

inline constexpr std::string_view kManualFileName = "manual.html";

struct AppFolders {
    AppMode mode = AppMode::Portable;
    // Read only: the bundled Templates, the distributor's dbconfig.dat and its pictures, the manual. Ends in a
    // separator.
    std::filesystem::path dataDir;
    // Written: Output/, settings.dat, the user's own Templates/ and dbconfig.dat. Ends in a separator. May not
    // exist yet in the installed mode (EnsureUserFolder makes it).
    std::filesystem::path userDir;
};

// Everything in appDir (made absolute): the portable layout, also what --app-dir and tests ask for.
AppFolders PortableFolders(const std::filesystem::path& appDir);

// The layout around an executable in executableFolder: Templates/ beside it is portable; otherwise
// ../share/optiloom/ makes it installed, with the user's folder from XDG_DATA_HOME (an absolute path) or
// HOME's .local/share; neither is portable in the executable's folder. Throws Error when the installed mode
// finds no home folder.
AppFolders DetectAppFolders(const std::filesystem::path& executableFolder);

// The user's data folder of the XDG base directories: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share (HOME from the password database when unset). Throws Error when there is no home.
std::filesystem::path UserDataHome();

// Makes the user's folder with its missing parents. Throws FileError naming it when that fails.
void EnsureUserFolder(const AppFolders& folders);

// The folder whose dbconfig.dat brands the program: the user's when it holds one, else the data folder.
std::filesystem::path BrandingFolder(const AppFolders& folders);

// The bundled templates with the user's own (one folder in the portable layout).
inline TemplateFolders TemplatesOf(const AppFolders& folders) {
    return TemplateFolders(folders.dataDir, folders.userDir);
}

// The user manual built with the program (an HTML page); it may be missing in a bare build tree.
std::filesystem::path ManualFile(const AppFolders& folders);

} // namespace optiloom

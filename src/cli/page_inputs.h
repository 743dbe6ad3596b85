// The page's inputs as generate and check take them: a settings file, --set assignments and a template name.
#pragma once

#include "config/settings_file.h"
#include "desktop/app_folders.h"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom::cli {

struct PageInputOptions {
    std::optional<std::string> templateName;
    std::vector<std::string> assignments;
    std::optional<std::string> settingsFile;
    // No text conversion: settings files and values are taken byte for byte.
    bool raw = false;
};

// The wizard's defaults, then the settings file, then each assignment in order, then the template: --template,
// else the one a Template assignment or the settings file names, else the first listed. A template the settings
// file names that is not installed is warned of on err and the first listed is used. A value that does not
// convert, an unknown key or a bad settings file is a UsageError whose message starts with the command's name; no
// template at all is an Error.
// Applies one "KEY=VALUE" assignment to settings by the field's rules, as --set does (the value read by the encoding
// rule unless raw); gives the field set. UsageError, starting with the command's name, for a bad assignment.
const SettingsField& ApplyPageAssignment(TPageSettings& settings, const std::string& assignment, bool raw,
                                         std::string_view command);

LoadedSettingsFile BuildPageSettings(const PageInputOptions& options, const AppFolders& folders,
                                     std::string_view command, std::ostream& err);

} // namespace optiloom::cli

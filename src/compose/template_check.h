// What a template author is told about a template file: placeholders the generator does not know or never sees,
// bullets that cannot vanish, a missing preview, HTML a browser would not read as meant, and a background
// declaration that cannot be read (or, for the bundled templates, is missing).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom {

// The 29 placeholders the generator replaces, in the order of its steps.
const std::vector<std::string>& KnownPlaceholders();

// Every %%NAME%% in the template (NAME: letters, digits, "_") that is not one of KnownPlaceholders, the thank-you
// page's %%THANKSHEADLINE%% and %%THANKSTEXT%% or a slot written bare (%%THANKS%%), once each, in
// the order of first appearance. The generator leaves them in the page as written.
std::vector<std::string> UnknownPlaceholders(std::string_view templateBytes);

struct TemplateCheckOptions {
    // Also the rules the bundled templates keep: printable ASCII only, nothing loaded from another host, a favicon
    // that needs no request, a media query for small screens, a picture slot, a thank-you layout with a download
    // slot, not named "Template 1", a background declaration naming a colour for each of the three parts.
    bool bundledRules = false;
};

// The problems of the template file at path, one sentence each, without the file's name; none when it passes.
// The preview is looked for beside it, under the listed name with ".jpg". Throws FileError when the template
// cannot be read.
std::vector<std::string> CheckTemplateFile(const std::filesystem::path& path, const TemplateCheckOptions& options);

} // namespace optiloom

/*
 * Maps template names to files across the bundled and the user's Templates folders. Listing
 * collects each folder's .tem files, drops bundled entries that a user file of the same listed
 * name replaces, and turns file names into listed names with TemplateNameFromFile. Lookups go
 * through userTemplateOwner, so TemplateFilePath and PreviewFilePath take the user's folder only
 * when its .tem file exists. FindTemplateName and KnownTemplateName add a fallback on top: the
 * exact file first, then a listed name that reads the same after DecodeText.
 */
#include "template_catalogue.h"

#include "utils/conversions.h"
#include "utils/errors.h"
#include "utils/file_io.h"
#include "utils/text_encoding.h"

#include <algorithm>

namespace optiloom {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTemplatesFolder = "Templates";
constexpr std::string_view kTemplateExtension = ".tem";

// The case is ignored here but not in TemplateNameFromFile, so "Cover.TEM" is listed and keeps
// ".TEM" in its listed name.
bool hasTemplateExtension(std::string_view fileName) {
    return fileName.size() >= kTemplateExtension.size() &&
           EqualsIgnoreAsciiCase(fileName.substr(fileName.size() - kTemplateExtension.size()), kTemplateExtension);
}

fs::path fileInTemplates(const fs::path& appDir, std::string_view name, std::string_view extension) {
    // Joined as text, so a name beginning with a separator still stays inside the Templates folder.
    std::string relative(kTemplatesFolder);
    relative += '/';
    relative += name;
    relative += extension;
    return ResolveNoCase(appDir, relative);
}

bool hasUserFolder(const TemplateFolders& folders) {
    // Comparing lexically normal forms treats "dir/" and "dir/./" as the same folder, so the
    // portable layout does not list every template twice.
    return !folders.user.empty() && folders.user.lexically_normal() != folders.bundled.lexically_normal();
}

// The user's folder that supplies the template of that name, or nothing.
const fs::path* userTemplateOwner(const TemplateFolders& folders, std::string_view name) {
    // Only the .tem file decides ownership, so a user's .jpg without its .tem never moves the
    // preview lookup.
    if (hasUserFolder(folders) && IsExistingFile(fileInTemplates(folders.user, name, kTemplateExtension))) {
        return &folders.user;
    }
    return nullptr;
}

} // namespace

std::string TemplateNameFromFile(std::string_view fileName) {
    std::string name;
    name.reserve(fileName.size());
    // Every occurrence is cut, not only a trailing one: "a.temx.tem" gives "ax", then "Ax";
    // "shop.tem.tem" gives "Shop".
    for (size_t at = 0;;) {
        const size_t hit = fileName.find(kTemplateExtension, at);
        if (hit == std::string_view::npos) {
            name.append(fileName.substr(at));
            break;
        }
        name.append(fileName.substr(at, hit - at));
        at = hit + kTemplateExtension.size();
    }
    if (!name.empty()) {
        name[0] = AsciiUpper(name[0]);
    }
    return name;
}

std::vector<std::string> ListTemplateFiles(const fs::path& appDir) {
    const fs::path folder = ResolveNoCase(appDir, kTemplatesFolder);
    std::vector<std::string> files;
    std::error_code ec;
    // The error_code overloads let a failure end the loop rather than throw midway; the error is
    // turned into FileError after it.
    fs::directory_iterator it(folder, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const std::string fileName = it->path().filename().string();
        if (fileName.empty() || fileName[0] == '.' || !hasTemplateExtension(fileName)) {
            continue;
        }
        std::error_code typeError;
        // An entry whose type cannot be read is skipped, and is_regular_file follows links, so a
        // link to a file is listed.
        if (it->is_regular_file(typeError)) {
            files.push_back(fileName);
        }
    }
    if (ec) {
        throw FileError("Cannot list the templates folder", folder, ec.message());
    }
    std::sort(files.begin(), files.end(), LessIgnoreAsciiCase);
    return files;
}

std::vector<std::string> ListTemplateNames(const TemplateFolders& folders) {
    std::vector<std::string> files = ListTemplateFiles(folders.bundled);
    if (hasUserFolder(folders) && IsExistingFolder(ResolveNoCase(folders.user, kTemplatesFolder))) {
        const std::vector<std::string> userFiles = ListTemplateFiles(folders.user);
        // A bundled entry is dropped when any user file has the same listed name ignoring case;
        // "cover.tem" in the user's folder replaces bundled "Cover.tem".
        std::erase_if(files, [&](const std::string& bundled) {
            const std::string name = TemplateNameFromFile(bundled);
            return std::any_of(userFiles.begin(), userFiles.end(), [&](const std::string& user) {
                return EqualsIgnoreAsciiCase(TemplateNameFromFile(user), name);
            });
        });
        files.insert(files.end(), userFiles.begin(), userFiles.end());
        // Equal keys now come from one folder only, and the stable sort keeps each folder's own
        // order among them.
        std::stable_sort(files.begin(), files.end(), LessIgnoreAsciiCase);
    }
    std::vector<std::string> names;
    for (const std::string& fileName : files) {
        names.push_back(TemplateNameFromFile(fileName));
    }
    return names;
}

fs::path TemplateFilePath(const TemplateFolders& folders, std::string_view name) {
    const fs::path* user = userTemplateOwner(folders, name);
    return fileInTemplates(user ? *user : folders.bundled, name, kTemplateExtension);
}

std::string FindTemplateName(const TemplateFolders& folders, std::string_view name) {
    // A name with an existing file is returned as given, without listing the folders.
    if (IsExistingFile(TemplateFilePath(folders, name))) {
        return std::string(name);
    }
    try {
        for (std::string& listed : ListTemplateNames(folders)) {
            // This lets a name typed as shown match a listed name held in other bytes, such as one
            // that is not UTF-8.
            if (DecodeText(listed) == name) {
                return std::move(listed);
            }
        }
    } catch (const FileError&) {
        // The caller finds no template under the name and says so.
    }
    return std::string(name);
}

std::optional<std::string> KnownTemplateName(const TemplateFolders& folders, std::string_view name) {
    std::string found = FindTemplateName(folders, name);
    // The check is repeated because FindTemplateName returns the name unchanged when nothing
    // matches.
    if (!IsExistingFile(TemplateFilePath(folders, found))) {
        return std::nullopt;
    }
    return found;
}

std::string UnknownTemplateMessage(std::string_view name, std::string_view kept) {
    // Both names pass through DecodeText, so names that are not UTF-8 still read as text in the
    // message.
    return "The settings name the template \"" + DecodeText(name) + "\", which is not installed; the template \"" +
           DecodeText(kept) + "\" is used instead.";
}

fs::path PreviewFilePath(const TemplateFolders& folders, std::string_view name) {
    const fs::path* user = userTemplateOwner(folders, name);
    return fileInTemplates(user ? *user : folders.bundled, name, ".jpg");
}

} // namespace optiloom

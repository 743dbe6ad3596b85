/*
 * Works out the public web address of a page published to a git repository on github.com,
 * gitlab.com or codeberg.org. It reads the repository's path, the folder in the branch and the
 * branch itself. pathParts splits the repository path into its non-empty parts; the first is the
 * owner and the last is the repository, with ".git" dropped. belowSite removes the folder that the
 * host serves as the site's top. Any other host, a git+file destination, or a path with fewer than
 * two parts gives an empty string.
 */
#include "git_pages.h"

#include "utils/conversions.h"

#include <vector>

namespace optiloom {

namespace {

// The repository's path without its empty leading part.
std::vector<std::string> pathParts(std::string_view path) {
    std::vector<std::string> parts;
    for (const std::string_view part : SplitPath(path)) {
        if (!part.empty()) {
            parts.emplace_back(part);
        }
    }
    return parts;
}

// The ".git" suffix is matched ignoring case, and is dropped only when something comes before it,
// so a name that is just ".git" stays whole.
std::string withoutGitSuffix(std::string name) {
    if (name.size() > 4 && EqualsIgnoreAsciiCase(std::string_view(name).substr(name.size() - 4), ".git")) {
        name.resize(name.size() - 4);
    }
    return name;
}

// The folder in the branch as a path below the site: the part of it that is the site's own top dropped.
std::string belowSite(const std::string& folder, std::string_view siteFolder) {
    // The match is case-sensitive. Example: "docs/img/" with "docs/" gives "img/", and "docs/"
    // gives ""; "assets/" is kept whole.
    return folder.starts_with(siteFolder) ? folder.substr(siteFolder.size()) : folder;
}

} // namespace

std::string DefaultPagesBranch(std::string_view host) {
    return EqualsIgnoreAsciiCase(host, "codeberg.org") ? "pages" : "gh-pages";
}

std::string GitPagesAddress(const PublishDestination& destination, std::string_view remoteName) {
    if (destination.protocol != PublishProtocol::GitHttps && destination.protocol != PublishProtocol::GitSsh) {
        return {};
    }
    std::vector<std::string> parts = pathParts(destination.repository);
    // Without both an owner and a repository there is no Pages address to build.
    if (parts.size() < 2) {
        return {};
    }
    parts.back() = withoutGitSuffix(parts.back());
    // The owner is lowered so it can be compared with the lowered repository name; the repository
    // keeps its own case in the address.
    const std::string owner = AsciiLowered(parts.front());
    const std::string repository = parts.back();
    const std::string page = std::string(remoteName);
    const std::string_view host = destination.host;

    if (EqualsIgnoreAsciiCase(host, "github.com") && parts.size() == 2) {
        const std::string site = "https://" + owner + ".github.io/";
        const std::string folder = belowSite(destination.folder, "docs/");
        if (AsciiLowered(repository) == owner + ".github.io") {
            return site + folder + page;
        }
        return site + repository + "/" + folder + page;
    }
    if (EqualsIgnoreAsciiCase(host, "gitlab.com")) {
        const std::string site = "https://" + owner + ".gitlab.io/";
        const std::string folder = belowSite(destination.folder, "public/");
        if (parts.size() == 2 && AsciiLowered(repository) == owner + ".gitlab.io") {
            return site + folder + page;
        }
        std::string path;
        // Every part after the group is kept, so subgroups appear in the address:
        // "/grp/sub/proj.git" gives "sub/proj/".
        for (size_t i = 1; i < parts.size(); ++i) {
            path += parts[i] + "/";
        }
        return site + path + folder + page;
    }
    if (EqualsIgnoreAsciiCase(host, "codeberg.org") && parts.size() == 2) {
        const std::string site = "https://" + owner + ".codeberg.page/";
        // Here the repository name is compared with its case kept, and the folder is used as it
        // stands, not trimmed.
        if (repository == "pages") {
            return site + destination.folder + page;
        }
        const std::string branch = destination.branch == "pages" ? "" : "@" + destination.branch + "/";
        return site + repository + "/" + branch + destination.folder + page;
    }
    return {};
}

} // namespace optiloom

// The public address of a page published to a git repository, worked out from the repository's address.
#include "publish/git_pages.h"

#include <gtest/gtest.h>

namespace optiloom {
namespace {

// Each row gives a repository address, branch, folder and page, with the expected public address.
// The owner is lowercased, and a repository named after the host's pages domain serves at the
// root. A "docs/" folder on main adds nothing, while "launch/" on gh-pages does. GitLab keeps
// subgroups in the path, and a Codeberg branch other than pages adds "@branch". An unknown host, a
// nested GitHub path or a file address gives an empty string.
TEST(GitPagesAddress, eachHostsRule) {
    const struct {
        std::string_view address;
        std::string_view branch;
        std::string_view folder;
        std::string_view page;
        std::string_view expected;
    } rows[] = {
        {"git+https://me@github.com/Owner/offer.git", "gh-pages", "", "index.htm",
         "https://owner.github.io/offer/index.htm"},
        {"git+ssh://git@github.com/owner/owner.github.io.git", "main", "", "index.htm",
         "https://owner.github.io/index.htm"},
        {"git+https://me@github.com/owner/offer", "main", "docs/", "index.htm",
         "https://owner.github.io/offer/index.htm"},
        {"git+https://me@github.com/owner/offer.git", "gh-pages", "launch/", "a.htm",
         "https://owner.github.io/offer/launch/a.htm"},
        {"git+https://me@gitlab.com/group/sub/offer.git", "main", "public/", "index.htm",
         "https://group.gitlab.io/sub/offer/index.htm"},
        {"git+https://me@gitlab.com/group/group.gitlab.io.git", "main", "public/", "index.htm",
         "https://group.gitlab.io/index.htm"},
        {"git+https://me@codeberg.org/owner/pages.git", "main", "", "index.htm",
         "https://owner.codeberg.page/index.htm"},
        {"git+ssh://git@codeberg.org/owner/offer.git", "pages", "", "index.htm",
         "https://owner.codeberg.page/offer/index.htm"},
        {"git+ssh://git@codeberg.org/owner/offer.git", "preview", "", "index.htm",
         "https://owner.codeberg.page/offer/@preview/index.htm"},
        {"git+https://me@git.example.com/owner/offer.git", "gh-pages", "", "index.htm", ""},
        {"git+https://me@github.com/owner/group/offer.git", "gh-pages", "", "index.htm", ""},
        {"git+file:///srv/github.com/owner/offer.git", "gh-pages", "", "index.htm", ""},
    };
    for (const auto& row : rows) {
        PublishDestination destination = ParseDestination(row.address);
        SetBranchAndFolder(destination, row.branch, row.folder);
        // The row's address is printed on failure to tell the rows apart.
        EXPECT_EQ(GitPagesAddress(destination, row.page), row.expected) << row.address;
    }
}

// The host is compared case-insensitively, and every host but Codeberg, GitLab included, gets
// gh-pages.
TEST(GitPagesAddress, defaultBranch_pagesOnCodebergOnly) {
    EXPECT_EQ(DefaultPagesBranch("codeberg.org"), "pages");
    EXPECT_EQ(DefaultPagesBranch("Codeberg.org"), "pages");
    EXPECT_EQ(DefaultPagesBranch("github.com"), "gh-pages");
    EXPECT_EQ(DefaultPagesBranch("gitlab.com"), "gh-pages");
}

} // namespace
} // namespace optiloom

// Where the hosts that serve pages from a git repository show a published page: GitHub Pages, GitLab Pages and
// Codeberg Pages, worked out from the repository's address.
#pragma once

#include "destination.h"

#include <string>
#include <string_view>

namespace optiloom {

// The branch a host's Pages serve when the user names none: "pages" on Codeberg, "gh-pages" elsewhere (GitHub,
// and the hosts that build from any branch).
std::string DefaultPagesBranch(std::string_view host);

// The public address of the page remoteName published to a git destination on github.com, gitlab.com or
// codeberg.org; empty for any other host (its address is the user's to give).
// - GitHub: https://OWNER.github.io/REPO/, or https://OWNER.github.io/ for the repository OWNER.github.io; a
//   folder "docs/" in the branch is the site itself (GitHub serves a branch's top or its docs folder).
// - GitLab: https://GROUP.gitlab.io/SUBGROUPS/PROJECT/, or https://GROUP.gitlab.io/ for GROUP.gitlab.io; the
//   folder "public/" is the site (GitLab Pages publish what the pages job leaves there).
// - Codeberg: https://OWNER.codeberg.page/ for the repository "pages", https://OWNER.codeberg.page/REPO/ for the
//   branch "pages" of another, https://OWNER.codeberg.page/REPO/@BRANCH/ for any other branch.
// A custom domain (the CNAME file) is not seen here: the user's public address setting names it.
std::string GitPagesAddress(const PublishDestination& destination, std::string_view remoteName);

} // namespace optiloom

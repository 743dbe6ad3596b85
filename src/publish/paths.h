// Where publishing keeps its files by default (Optiloom's known-hosts file beside the user's own), and paths as typed.
#pragma once

#include <filesystem>

namespace optiloom {

// ~/.ssh/known_hosts, read for host keys the user already trusts.
std::filesystem::path DefaultUserKnownHosts();

// A path as typed: "~" or "~/..." at the start means the user's home folder; anything else is kept.
std::filesystem::path ExpandHomeFolder(const std::string& typed);

// Optiloom's own known-hosts file: $XDG_CONFIG_HOME/optiloom/known_hosts (~/.config/optiloom/known_hosts).
std::filesystem::path DefaultOwnKnownHosts();

// Adds the entries of an older known-hosts file that ownFile lacks to ownFile (atomically), so hosts trusted
// there stay trusted; the older file is left as it is. Nothing happens when it does not exist.
void AdoptKnownHosts(const std::filesystem::path& olderFile, const std::filesystem::path& ownFile);

} // namespace optiloom

// Where publishing keeps its files by default: Optiloom's known-hosts file beside the user's own.
#pragma once

#include <filesystem>

namespace optiloom {

// ~/.ssh/known_hosts, read for host keys the user already trusts.
std::filesystem::path DefaultUserKnownHosts();

// Optiloom's own known-hosts file: $XDG_CONFIG_HOME/optiloom/known_hosts (~/.config/optiloom/known_hosts).
std::filesystem::path DefaultOwnKnownHosts();

} // namespace optiloom

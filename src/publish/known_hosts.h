// Known-hosts files: where Optiloom's own lies beside the user's, and the only code that adds to one (libssh reads
// them when it checks a server's key). Also how a typed path names the home folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace optiloom {

// ~/.ssh/known_hosts, read for host keys the user already trusts.
std::filesystem::path DefaultUserKnownHosts();

// A path as typed: "~" or "~/..." at the start means the user's home folder; anything else is kept.
std::filesystem::path ExpandHomeFolder(const std::string& typed);

// Optiloom's own known-hosts file: $XDG_CONFIG_HOME/optiloom/known_hosts (~/.config/optiloom/known_hosts).
std::filesystem::path DefaultOwnKnownHosts();

// Where publishing to a git repository keeps a bare clone of each repository, so a publish fetches only what is
// new: $XDG_CACHE_HOME/optiloom/git (~/.cache/optiloom/git).
std::filesystem::path DefaultGitCacheFolder();

// Adds the entries of an older known-hosts file that ownFile lacks to ownFile (atomically), so hosts trusted
// there stay trusted; the older file is left as it is. Nothing happens when it does not exist.
void AdoptKnownHosts(const std::filesystem::path& olderFile, const std::filesystem::path& ownFile);

// Whether a "@revoked" line of the known-hosts file names the key (its base64 blob, as the line holds it),
// whatever hosts the line names: a revoked key is refused for every host, even when the user would accept it.
// A missing file revokes nothing; one that cannot be read throws FileError.
bool IsRevokedHostKey(const std::filesystem::path& file, std::string_view keyBase64);

// Adds one entry (a known-hosts line, with or without its line break) to the end of file, atomically, making the
// file and its folder when missing. Throws FileError.
void AppendKnownHost(const std::filesystem::path& file, std::string_view entry);

} // namespace optiloom

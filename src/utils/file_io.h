// Reading whole files, writing them atomically, and finding files without regard to letter case.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace optiloom {

// Files read whole (templates, previews) beyond any real use are refused before memory is spent on
// them; the readers of settings, branding, GIF and skin files pass limits of their own.
inline constexpr std::uintmax_t kMaxTextFileBytes = 256u * 1024u * 1024u;

// A size limit as the messages name it: "64 MiB", "16 KiB" or "100 bytes".
std::string SizeLimitText(std::uintmax_t bytes);

// Reads the whole file as bytes; throws FileError (path and reason), or LimitError above maxBytes.
// Throws FileError(action, path, why) when path holds a NUL byte: the system would act on the name cut at it (a
// folder above the one meant, for a remove). Every function here checks the names it is given.
void RequireNameWithoutNul(const std::filesystem::path& path, const char* action);

std::string ReadFileBytes(const std::filesystem::path& path, std::uintmax_t maxBytes = kMaxTextFileBytes);

// Writes bytes to a temporary file beside the target, flushes it to disk and renames it over the target.
// The new file keeps the replaced file's permission bits, and its owner and group where allowed. A target that
// is a symbolic link stays one: the file at the end of its chain is replaced, with the temporary file beside it.
// On failure the previous file stays as it was, no temporary file is left, and FileError names the target.
// The temporary file is hidden ("." + name + ".tmp-" + six characters); one left by a writer that was
// killed mid-write is removed by the next write of the same target. Only a regular file is replaced: a folder,
// named pipe, device or socket in the target's place (or at the end of its link chain) is refused with FileError.
// SIGXFSZ is ignored from the first write on (unless the program handles it), so a file size limit fails the
// write ("File too large") instead of killing the process.
void WriteFileAtomic(const std::filesystem::path& target, std::string_view bytes);

// Copies the regular file source to the new file target, flushed to disk, with what the umask leaves of 0666.
// FileError names the file that could not be read or written; a partly written target is removed.
void CopyFileFlushed(const std::filesystem::path& source, const std::filesystem::path& target);

// Replaces the folder target as a whole: fill writes the new content into a new hidden folder beside target
// ("." + name + ".tmp-" + six characters), which then takes target's place in one step, the old folder swapped
// out and removed. If fill throws or the swap fails, target stays as it was, the new folder is removed and the
// error goes on. A file, link or anything else that is no folder at target is refused with FileError and left
// alone. A new folder left by a writer that was killed is removed by the next replace of the same target.
void ReplaceFolderAtomic(const std::filesystem::path& target,
                         const std::function<void(const std::filesystem::path& folder)>& fill);

// Removes the folder target with everything in it; nothing happens when there is none or when target is no
// folder (a link is not followed). FileError names what could not be removed.
void RemoveFolder(const std::filesystem::path& target);

// base / relative, where each component of relative that does not exist under its exact name is
// replaced by an existing entry whose name differs only in the letter case of a-z (the first in
// name order). Components with no such entry are kept as given, so the result may not exist.
std::filesystem::path ResolveNoCase(const std::filesystem::path& base, const std::filesystem::path& relative);

// True for an existing regular file (links followed).
bool IsExistingFile(const std::filesystem::path& path);
// True for an existing folder (links followed).
bool IsExistingFolder(const std::filesystem::path& path);

// The folder of the running executable with a trailing separator.
std::filesystem::path ExecutableFolder();

} // namespace optiloom

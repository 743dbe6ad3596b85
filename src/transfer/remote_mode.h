// The permission bits of a page on an FTP server, read from what the server says of it: MLST's "unix.mode" fact
// when the server reports it, else the mode column of a Unix-style LIST line. A replaced page's bits are given to
// the new one, so publishing does not widen (or narrow) who can read it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace optiloom {

// "unix.mode=0640;" among the facts of an MLST reply's line (case-blind fact name, as RFC 3659 facts are; "0o640"
// too, as pyftpdlib writes it); nullopt when the line has no such fact or its value is not octal.
std::optional<std::uint32_t> ModeFromMlstFacts(std::string_view line);

// The mode column of a Unix-style listing line ("-rw-r-----   1 me www 512 Dec 15 20:00 index.htm"), with the
// set-id and sticky bits ("s", "S", "t", "T"); nullopt for any other shape (a DOS-style listing, a folder, a link).
std::optional<std::uint32_t> ModeFromListLine(std::string_view line);

} // namespace optiloom

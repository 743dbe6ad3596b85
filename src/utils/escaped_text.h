// Text from a file, pasted code or a server made safe to print on a line of its own: no control character reaches
// a terminal or starts a line, and the escaping can be undone.
#pragma once

#include <string>
#include <string_view>

namespace optiloom {

// "\" becomes "\\", control characters (NUL included) and DEL "\xHH"; everything else (UTF-8 included) stays.
std::string EscapeControlText(std::string_view text);

// text when it is at most limit bytes long; else its first limit bytes (ending on a whole UTF-8 character), then
// "... (N bytes in all)", so a server's endless reply never fills a screen or a message box.
std::string CutLongText(std::string_view text, std::size_t limit);

// The text EscapeControlText was given; a "\" that starts no escape stays as written.
std::string UnescapeControlText(std::string_view text);

} // namespace optiloom

// Line handling shared by every reader and writer of text files.
#pragma once

#include <string>
#include <string_view>

namespace optiloom {

// Cuts bytes into lines at CR LF, a lone CR or a lone LF, stops at the first NUL,
// and joins the lines with CR LF after every line, the last one included.
std::string NormalizeLineBreaks(std::string_view bytes);

} // namespace optiloom

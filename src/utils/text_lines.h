// Line handling shared by every reader and writer of text files.
#pragma once

#include <string>
#include <string_view>

namespace optiloom {

// Cuts bytes into lines at CR LF, a lone CR or a lone LF, and joins the lines with CR LF after every line,
// the last one included. Every other byte stays, NUL too: this is how text files are written.
std::string EndLinesWithCrLf(std::string_view bytes);

// EndLinesWithCrLf of the bytes before the first NUL: this is how text files are read.
std::string NormalizeLineBreaks(std::string_view bytes);

} // namespace optiloom

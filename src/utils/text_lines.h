// Line handling shared by every reader and writer of text: the one place lines are cut and joined.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace optiloom {

// Cuts bytes into lines at CR LF, a lone CR or a lone LF, and joins the lines with CR LF after every line,
// the last one included. Every other byte stays, NUL too: this is how text files are written.
std::string EndLinesWithCrLf(std::string_view bytes);

// EndLinesWithCrLf of the bytes before the first NUL: this is how text files are read.
std::string NormalizeLineBreaks(std::string_view bytes);

// The lines of text, cut at CR LF, a lone CR or a lone LF, without their line breaks; a break at the very end starts
// no further line, so "a\r\n" is one line and "" none. Every other byte stays. The views point into text.
std::vector<std::string_view> SplitLines(std::string_view text);

} // namespace optiloom

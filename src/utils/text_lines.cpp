#include "text_lines.h"

namespace optiloom {

std::string EndLinesWithCrLf(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16 + 2);
    size_t lineStart = 0;
    size_t i = 0;
    while (i < bytes.size()) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            out.append(bytes.substr(lineStart, i - lineStart));
            out += "\r\n";
            i += (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
            lineStart = i;
        } else {
            ++i;
        }
    }
    if (lineStart < bytes.size()) {
        out.append(bytes.substr(lineStart));
        out += "\r\n";
    }
    return out;
}

std::string NormalizeLineBreaks(std::string_view bytes) {
    return EndLinesWithCrLf(bytes.substr(0, bytes.find('\0')));
}

} // namespace optiloom

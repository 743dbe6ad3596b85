#include "text_lines.h"

#include <algorithm>

namespace optiloom {

namespace {

// Whether bytes already end every line, the last one included, with CR LF: then they come out as they went in.
// Every LF follows a CR and every CR precedes an LF; the loop has no early exit inside a block, so the compiler
// turns it into vector compares, many times faster than cutting the lines.
bool endsLinesWithCrLf(std::string_view bytes) {
    if (bytes.empty()) {
        return true;
    }
    if (bytes.size() < 2 || bytes[0] == '\n' || bytes.substr(bytes.size() - 2) != "\r\n") {
        return false;
    }
    constexpr size_t kBlock = 4096;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t start = 1; start < bytes.size(); start += kBlock) {
        const size_t end = std::min(bytes.size(), start + kBlock);
        unsigned char mismatch = 0;
        for (size_t i = start; i < end; ++i) {
            mismatch |= static_cast<unsigned char>((data[i] == '\n') != (data[i - 1] == '\r'));
        }
        if (mismatch != 0) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string EndLinesWithCrLf(std::string_view bytes) {
    if (endsLinesWithCrLf(bytes)) {
        return std::string(bytes);
    }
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

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

std::string NormalizeLineBreaks(std::string_view bytes) {
    return EndLinesWithCrLf(bytes.substr(0, bytes.find('\0')));
}

} // namespace optiloom

/*
 * Turns the bytes of one request, as they arrive, into a head and then into its request line and
 * Host fields. RequestHeadReader::feed appends bytes up to each LF and checks every finished line.
 * It stops at the size limit, and marks the head Complete at the first empty line after the
 * request line. ParseRequestHead then checks the whole head.
 */
#include "desktop/http_request.h"

#include "utils/conversions.h"
#include "utils/text_lines.h"
#include "utils/trim.h"

namespace optiloom {

namespace {

// A line without its LF and the CR before it.
std::string_view withoutLineEnd(std::string_view line) {
    // Only the LF is stripped first; a CR is removed only when it comes right before the LF, so
    // "ab\r\n" gives "ab".
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
    }
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

// Bytes of 0x80 and above pass, because only control bytes, space, DEL and the listed separators
// are refused.
bool isToken(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == ':' || c == '(' || c == ')' || c == ',' ||
            c == '/' || c == ';' || c == '<' || c == '>' || c == '@' || c == '[' || c == ']' || c == '?' || c == '=' ||
            c == '{' || c == '}' || c == '"' || c == '\\') {
            return false;
        }
    }
    return true;
}

} // namespace

RequestHeadReader::State RequestHeadReader::feed(std::string_view bytes) {
    // Once the state leaves Reading, further bytes are ignored.
    while (m_state == State::Reading && !bytes.empty()) {
        const std::size_t newline = bytes.find('\n');
        const std::size_t taken = newline == std::string_view::npos ? bytes.size() : newline + 1;
        // The limit is checked before appending, so the held bytes never exceed maxBytes: with a
        // limit of 10 and 6 bytes held, a 5-byte piece gives TooLarge.
        if (m_bytes.size() + taken > m_maxBytes) {
            m_state = State::TooLarge;
            break;
        }
        m_bytes.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
        // An unfinished line is kept; the next feed goes on appending to it from the same
        // m_lineStart.
        if (newline == std::string_view::npos) {
            break;
        }
        const std::string_view line = std::string_view(m_bytes).substr(m_lineStart);
        // The first line never ends the head, even when it is empty.
        if (m_lineStart > 0 && withoutLineEnd(line).empty()) {
            m_state = State::Complete;
        }
        m_lineStart = m_bytes.size();
    }
    return m_state;
}

std::optional<RequestHead> ParseRequestHead(std::string_view head) {
    // A CR without its LF is no line break in HTTP, and a request holding one is refused rather than guessed at.
    for (std::size_t cr = head.find('\r'); cr != std::string_view::npos; cr = head.find('\r', cr + 1)) {
        if (cr + 1 >= head.size() || head[cr + 1] != '\n') {
            return std::nullopt;
        }
    }
    RequestHead parsed;
    bool first = true;
    for (const std::string_view line : SplitLines(head)) {
        if (first) {
            first = false;
            const std::size_t methodEnd = line.find(' ');
            // The second space is searched for after the first: in "GET /a HTTP/1.1" methodEnd is
            // 3 and targetEnd is 6. Adjacent spaces would mean an empty target.
            const std::size_t targetEnd = line.find(' ', methodEnd == std::string_view::npos ? 0 : methodEnd + 1);
            if (methodEnd == std::string_view::npos || targetEnd == std::string_view::npos ||
                targetEnd == methodEnd + 1) {
                return std::nullopt;
            }
            const std::string_view version = line.substr(targetEnd + 1);
            parsed.method = line.substr(0, methodEnd);
            parsed.target = line.substr(methodEnd + 1, targetEnd - methodEnd - 1);
            // The version must be "HTTP/1." followed by exactly one character.
            if (!isToken(parsed.method) || !version.starts_with("HTTP/1.") || version.size() != 8 ||
                parsed.target.find_first_of(" \t") != std::string::npos) {
                return std::nullopt;
            }
            continue;
        }
        if (line.empty()) {
            break;
        }
        const std::size_t colon = line.find(':');
        // A folded continuation line starts with a blank, so its name fails the token test and the
        // head is refused.
        if (colon == std::string_view::npos || !isToken(line.substr(0, colon))) {
            return std::nullopt;
        }
        // Host is matched in any letter case, and every Host line is kept, duplicates included.
        if (EqualsIgnoreAsciiCase(line.substr(0, colon), "Host")) {
            parsed.hosts.emplace_back(TrimBlanks(line.substr(colon + 1)));
        }
    }
    // A head with no lines at all has no request line.
    if (first) {
        return std::nullopt;
    }
    return parsed;
}

} // namespace optiloom

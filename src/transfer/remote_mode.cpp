#include "remote_mode.h"

#include "utils/conversions.h"

#include <array>

namespace optiloom {

std::optional<std::uint32_t> ModeFromMlstFacts(std::string_view line) {
    // The reply's facts line is indented by one space; its facts are "name=value;" pairs before the space that
    // starts the path.
    while (line.starts_with(' ')) {
        line.remove_prefix(1);
    }
    const size_t space = line.find(' ');
    const std::string_view facts = line.substr(0, space);
    size_t start = 0;
    while (start < facts.size()) {
        size_t end = facts.find(';', start);
        if (end == std::string_view::npos) {
            end = facts.size();
        }
        const std::string_view fact = facts.substr(start, end - start);
        const size_t equals = fact.find('=');
        if (equals != std::string_view::npos && EqualsIgnoreAsciiCase(fact.substr(0, equals), "unix.mode")) {
            std::string_view value = fact.substr(equals + 1);
            // pyftpdlib writes Python's "0o644".
            if (value.starts_with("0o") || value.starts_with("0O")) {
                value.remove_prefix(2);
            }
            std::uint32_t mode = 0;
            for (const char c : value) {
                if (c < '0' || c > '7') {
                    return std::nullopt;
                }
                mode = mode * 8 + static_cast<std::uint32_t>(c - '0');
                if (mode > 07777) {
                    return std::nullopt;
                }
            }
            return value.empty() ? std::nullopt : std::optional<std::uint32_t>(mode);
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> ModeFromListLine(std::string_view line) {
    // A regular file's line: "-", then owner, group and others as "rwx" triples, then a space (some servers add
    // "+" or "@" for extended attributes before it).
    if (line.size() < 11 || line[0] != '-') {
        return std::nullopt;
    }
    const char next = line[10];
    if (next != ' ' && next != '+' && next != '@' && next != '.') {
        return std::nullopt;
    }
    // The special bit each triple's third letter can carry: set-user-id, set-group-id, sticky.
    constexpr std::array<std::uint32_t, 3> kSpecial = {04000, 02000, 01000};
    std::uint32_t mode = 0;
    for (size_t triple = 0; triple < 3; ++triple) {
        const std::string_view rwx = line.substr(1 + triple * 3, 3);
        const std::uint32_t shift = static_cast<std::uint32_t>(6 - triple * 3);
        if (rwx[0] == 'r') {
            mode |= 4u << shift;
        } else if (rwx[0] != '-') {
            return std::nullopt;
        }
        if (rwx[1] == 'w') {
            mode |= 2u << shift;
        } else if (rwx[1] != '-') {
            return std::nullopt;
        }
        const char third = rwx[2];
        const char special = triple == 2 ? 't' : 's';
        if (third == 'x') {
            mode |= 1u << shift;
        } else if (third == special) {
            mode |= (1u << shift) | kSpecial[triple];
        } else if (third == special - ('a' - 'A')) {
            mode |= kSpecial[triple];
        } else if (third != '-') {
            return std::nullopt;
        }
    }
    return mode;
}

} // namespace optiloom

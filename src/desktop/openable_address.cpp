/*
 * Decides whether a launcher may hand an address on by checking its characters, its scheme and,
 * for web addresses, the host and port of the authority, all parsed in place with string views.
 */
#include "desktop/openable_address.h"

#include "utils/conversions.h"

#include <string>

namespace optiloom {

bool IsOpenableAddress(std::string_view address, AddressSchemes schemes) {
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes, the space and DEL refuse the whole address before any parsing; bytes
        // above 0x7F pass.
        if (byte <= 0x20 || byte == 0x7F) {
            return false;
        }
    }
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    const std::string scheme = UpperAscii(address.substr(0, colon));
    const std::string_view rest = address.substr(colon + 1);
    if (scheme == "MAILTO") {
        return schemes == AddressSchemes::WebAndMail && !rest.empty();
    }
    if ((scheme != "HTTP" && scheme != "HTTPS") || rest.substr(0, 2) != "//") {
        return false;
    }
    std::string_view authority = rest.substr(2);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    const std::size_t at = authority.rfind('@');
    std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    std::string_view port;
    // A bracketed host is taken up to "]"; what follows must be empty or start with ":".
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos) {
            return false;
        }
        port = host.substr(close + 1);
        host = host.substr(1, close - 1);
        if (!port.empty() && port.front() != ':') {
            return false;
        }
    } else {
        const std::size_t portColon = host.find(':');
        if (portColon != std::string_view::npos) {
            port = host.substr(portColon);
            host = host.substr(0, portColon);
        }
    }
    // The port's colon is skipped, so "host:" passes with an empty port and "host:8a" fails.
    if (!port.empty() && port.substr(1).find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    return !host.empty();
}

} // namespace optiloom

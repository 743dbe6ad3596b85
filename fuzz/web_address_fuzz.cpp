// Fuzzes the one reading of web addresses and the style sheet scanner: no crash, every address the scanner finds
// is part of the style sheet, and a host is in lower case, holds nothing that ends a host, and keeps an IPv6
// address's brackets together.
#include "html/web_address.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::string& address : optiloom::CssAddresses(text)) {
        if (address.empty() || text.find(address) == std::string_view::npos) {
            std::abort();
        }
    }
    const optiloom::WebAddress address = optiloom::ParseWebAddress(text);
    const std::string& host = address.host;
    if (host.find_first_of("/?#\\@ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos) {
        std::abort();
    }
    if (host.starts_with('[') && host.find(']') + 1 != host.size()) {
        std::abort();
    }
    const bool hasHost = address.kind == optiloom::WebAddress::Kind::Http ||
                         address.kind == optiloom::WebAddress::Kind::Https ||
                         address.kind == optiloom::WebAddress::Kind::ProtocolRelative;
    if (optiloom::HostOfAddress(text) != (hasHost ? host : std::string())) {
        std::abort();
    }
    return 0;
}

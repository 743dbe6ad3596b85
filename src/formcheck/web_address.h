// How a browser reads an address written in pasted code (a form's action, a script's or a frame's src).
#pragma once

#include <string>
#include <string_view>

namespace optiloom {

struct WebAddress {
    enum class Kind {
        Missing,          // no attribute
        Empty,            // only white space
        Relative,         // a path, "?query" or "#fragment" on the page's own site
        ProtocolRelative, // "//host/..."
        Http,             // "http://host/..."
        Https,            // "https://host/..."
        Malformed,        // "https:host/..." or "https://" with no host
        ServerCode,       // holds server template code: <?php, <%, {{, {%
        OtherScheme,      // mailto:, javascript:, ...
    };
    Kind kind = Kind::Missing;
    std::string scheme; // lower case, with its ':'
    std::string host;   // lower case
};

// attribute: the attribute's value, or nullptr when the tag has none.
WebAddress ParseWebAddress(const std::string* attribute);

// The host of an address with a host (http, https or "//"), else empty.
std::string HostOfAddress(std::string_view address);

} // namespace optiloom

// How a browser reads an address written in a page or pasted code (a form's action, a script's or a frame's src,
// a style sheet's url()): the one reading of hosts both checks use.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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
        ServerCode,       // holds server or template code (FindTemplateCode): <?php, <%, {{, {%, [[*...]]
        OtherScheme,      // mailto:, javascript:, ...
    };
    Kind kind = Kind::Missing;
    std::string scheme; // lower case, with its ':'
    // Lower case, without user name, password and port; an IPv6 address keeps its brackets ("[2001:db8::1]").
    std::string host;
    // Malformed: the scheme written twice ("https://https://host"), which browsers read as a host named "https".
    bool doubledScheme = false;
};

// Where the first template or server code in text starts (PHP, ASP/JSP/ERB, Blade, Jinja, Twig, Liquid,
// Handlebars, Mustache, Smarty, MODX tags), or npos.
std::size_t FindTemplateCode(std::string_view text);

// The address as written (space around it ignored); "\\host" and "https:\\host" read as browsers read them.
WebAddress ParseWebAddress(std::string_view text);

// attribute: the attribute's value, or nullptr when the tag has none.
WebAddress ParseWebAddress(const std::string* attribute);

// The host of an address with a host (http, https or "//"), else empty.
std::string HostOfAddress(std::string_view address);

// The addresses a style sheet or a style attribute loads, in the order they stand: each url(...) and each
// @import "..." (letters in any case, as CSS reads them), quotes and the space around them removed.
std::vector<std::string> CssAddresses(std::string_view css);

} // namespace optiloom

// Which addresses the launcher hands to the desktop: web addresses, and for footer links also mail addresses.
#pragma once

#include <string_view>

namespace optiloom {

enum class AddressSchemes {
    Web,        // http: and https:
    WebAndMail, // http:, https: and mailto:
};

// Whether an address may be opened: a scheme of schemes (any letter case); for http and https "://" and a
// non-empty host (with an optional numeric port); for mailto a non-empty rest. Control characters and spaces
// are refused anywhere. Every other address opens nothing, since a launcher would also start programs or open
// local files.
bool IsOpenableAddress(std::string_view address, AddressSchemes schemes);

} // namespace optiloom

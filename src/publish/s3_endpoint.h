// The endpoint of S3-compatible object storage as the user types it: "https://host[:port]", or Amazon S3's own
// endpoint for a region. The window checks what is typed with it; the transfers address their requests with it.
#pragma once

#include "destination.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace optiloom {

inline constexpr std::string_view kDefaultS3Region = "us-east-1";

struct S3Endpoint {
    bool https = true;
    // A host name, an IPv4 address or a bracketed IPv6 address.
    std::string host;
    // 0 for the scheme's own port.
    std::uint16_t port = 0;

    bool operator==(const S3Endpoint&) const = default;
};

// The endpoint the user typed ("https://host[:port]", a trailing "/" allowed), or Amazon S3's endpoint for region
// when text is empty. http:// is accepted only for this computer (127.0.0.1, ::1, localhost): elsewhere it would
// carry the page and the signed requests unencrypted. Throws PublishError(BadAddress) saying what to change.
S3Endpoint ParseS3Endpoint(std::string_view text, std::string_view region);

// Whether region is written as regions are (letters, digits and "-", such as eu-west-1).
bool IsS3RegionName(std::string_view region);

// "https://host[:port]" as ParseS3Endpoint reads it back.
std::string S3EndpointText(const S3Endpoint& endpoint);

} // namespace optiloom

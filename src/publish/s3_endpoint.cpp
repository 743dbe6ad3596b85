#include "s3_endpoint.h"

#include "utils/conversions.h"

#include <algorithm>

namespace optiloom {

namespace {

[[noreturn]] void refuse(std::string_view text, const std::string& why) {
    throw PublishError(PublishFailure::BadAddress,
                       "The storage endpoint " + InQuotes(text) + " cannot be used: " + why);
}

bool isThisComputer(std::string_view host) {
    return host == "127.0.0.1" || host == "[::1]" || EqualsIgnoreAsciiCase(host, "localhost");
}

} // namespace

bool IsS3RegionName(std::string_view region) {
    // ASCII letters, digits and "-" only, and at least one character.
    return !region.empty() && std::all_of(region.begin(), region.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    });
}

S3Endpoint ParseS3Endpoint(std::string_view text, std::string_view region) {
    S3Endpoint endpoint;
    if (text.empty()) {
        // With no endpoint, region "eu-west-1" gives "s3.eu-west-1.amazonaws.com". An empty region
        // uses kDefaultS3Region, and a region that makes the name an invalid host name is refused.
        endpoint.host = "s3." + std::string(region.empty() ? kDefaultS3Region : region) + ".amazonaws.com";
        if (!IsHostName(endpoint.host)) {
            throw PublishError(PublishFailure::BadAddress,
                               "The region " + InQuotes(region) + " is not one (such as us-east-1 or eu-west-3)");
        }
        return endpoint;
    }
    std::string_view rest;
    if (StartsWithIgnoreAsciiCase(text, "https://")) {
        rest = text.substr(8);
    } else if (StartsWithIgnoreAsciiCase(text, "http://")) {
        endpoint.https = false;
        rest = text.substr(7);
    } else {
        refuse(text, "it must start with https:// (https://host or https://host:port)");
    }
    if (rest.ends_with('/')) {
        rest.remove_suffix(1);
    }
    if (rest.find_first_of("/?#@") != std::string_view::npos || HasControlCharacter(rest)) {
        refuse(text, "an endpoint is https://host or https://host:port, without a folder, a user or a query; the "
                     "bucket and its folder go into the s3:// address");
    }
    const HostPort split = SplitHostPort(rest);
    if (!split.portValid) {
        refuse(text, "the port \"" + std::string(split.portText) + "\" is not a number from 1 to 65535");
    }
    endpoint.port = split.port;
    if (!IsHostName(split.host)) {
        refuse(text, "\"" + std::string(split.host) + "\" is not a host name");
    }
    endpoint.host = AsciiLowered(split.host);
    if (!endpoint.https && !isThisComputer(endpoint.host)) {
        refuse(text, "http:// would carry the page and the signed requests unencrypted; it is accepted only for a "
                     "storage on this computer (127.0.0.1, ::1, localhost). Use https://");
    }
    return endpoint;
}

std::string S3EndpointText(const S3Endpoint& endpoint) {
    std::string text = (endpoint.https ? "https://" : "http://") + endpoint.host;
    // A zero port is left out, so the text then names only the scheme and the host.
    if (endpoint.port != 0) {
        text += ":" + std::to_string(endpoint.port);
    }
    return text;
}

} // namespace optiloom

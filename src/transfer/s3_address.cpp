#include "s3_address.h"

#include "publish/destination.h"
#include "utils/conversions.h"
#include "utils/percent_coding.h"

#include <algorithm>

namespace optiloom {

namespace {

[[noreturn]] void refuse(std::string_view text, const std::string& why) {
    throw PublishError(PublishFailure::BadAddress,
                       "The storage endpoint " + InQuotes(text) + " cannot be used: " + why);
}

bool isIpAddress(std::string_view host) {
    return host.starts_with('[') || (!host.empty() && host.find_first_not_of("0123456789.") == std::string_view::npos);
}

bool isThisComputer(std::string_view host) {
    return host == "127.0.0.1" || host == "[::1]" || EqualsIgnoreAsciiCase(host, "localhost");
}

} // namespace

S3Endpoint ParseS3Endpoint(std::string_view text, std::string_view region) {
    S3Endpoint endpoint;
    if (text.empty()) {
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
    if (endpoint.port != 0) {
        text += ":" + std::to_string(endpoint.port);
    }
    return text;
}

bool UsesPathStyle(const S3Endpoint& endpoint, std::string_view bucket, S3Addressing addressing) {
    if (addressing != S3Addressing::Automatic) {
        return addressing == S3Addressing::PathStyle;
    }
    if (isIpAddress(endpoint.host) || endpoint.host == "localhost") {
        return true;
    }
    const bool dnsLabel = std::all_of(bucket.begin(), bucket.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
    return !dnsLabel || (endpoint.https && bucket.find('.') != std::string_view::npos);
}

std::string S3EncodeKey(std::string_view key) {
    return PercentEncodeUriPath(key);
}

std::string S3CanonicalQuery(std::vector<std::pair<std::string, std::string>> parameters) {
    for (auto& [name, value] : parameters) {
        name = PercentEncodeUriComponent(name);
        value = PercentEncodeUriComponent(value);
    }
    std::sort(parameters.begin(), parameters.end());
    std::string query;
    for (const auto& [name, value] : parameters) {
        query += (query.empty() ? "" : "&") + name + "=" + value;
    }
    return query;
}

std::string S3RequestUrl(const S3Endpoint& endpoint, std::string_view bucket, bool pathStyle, std::string_view key,
                         const std::vector<std::pair<std::string, std::string>>& query) {
    std::string url = endpoint.https ? "https://" : "http://";
    url += pathStyle ? endpoint.host : std::string(bucket) + "." + endpoint.host;
    if (endpoint.port != 0) {
        url += ":" + std::to_string(endpoint.port);
    }
    url += "/";
    if (pathStyle) {
        url += std::string(bucket) + (key.empty() ? "" : "/");
    }
    url += S3EncodeKey(key);
    if (!query.empty()) {
        url += "?" + S3CanonicalQuery(query);
    }
    return url;
}

} // namespace optiloom

/*
 * Decides whether an S3 request names its bucket in the host or in the path, and writes the
 * request URL with its key and query percent-encoded the way Signature Version 4 signs them.
 * UsesPathStyle settles the addressing once; S3RequestUrl then takes that flag and uses
 * S3EncodeKey and S3CanonicalQuery for the path and the query.
 */
#include "s3_address.h"

#include "publish/destination.h"
#include "utils/conversions.h"
#include "utils/percent_coding.h"

#include <algorithm>

namespace optiloom {

namespace {

bool isIpAddress(std::string_view host) {
    return host.starts_with('[') || (!host.empty() && host.find_first_not_of("0123456789.") == std::string_view::npos);
}

} // namespace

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
    // Sorting happens after encoding, so the order follows the encoded bytes: ("prefix","a b") and
    // ("list-type","2") become "list-type=2&prefix=a%20b".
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

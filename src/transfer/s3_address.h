// Where an S3 request goes: the storage's endpoint, path-style or virtual-hosted addressing, and the request's
// address written exactly as AWS Signature Version 4 signs it (libcurl signs the path and query as given).
#pragma once

#include "publish/s3_endpoint.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace optiloom {

// Virtual-hosted: https://BUCKET.host/KEY; path-style: https://host/BUCKET/KEY (MinIO, Ceph and most self-hosted
// servers). Automatic picks path-style where virtual-hosted cannot work (see UsesPathStyle).
enum class S3Addressing { Automatic, PathStyle, VirtualHosted };

// Whether requests name the bucket in the path: always for PathStyle, never for VirtualHosted; Automatic uses
// path-style for an endpoint that is an IP address or localhost, for a bucket name that is no DNS label
// (capital letters, "_"), and over HTTPS for a bucket name with "." (the storage's certificate covers one level).
bool UsesPathStyle(const S3Endpoint& endpoint, std::string_view bucket, S3Addressing addressing);

// A key written for the request path: every byte but letters, digits, "-", ".", "_", "~" and "/" as "%XX" with
// upper-case digits ("a=b+c d é.txt" becomes "a%3Db%2Bc%20d%20%C3%A9.txt"), as Signature Version 4 requires.
std::string S3EncodeKey(std::string_view key);

// Query parameters as Signature Version 4 canonicalises them: names and values encoded like a key but with "/"
// encoded too, sorted by encoded name (then value), joined with "&"; a parameter without a value keeps its "=".
std::string S3CanonicalQuery(std::vector<std::pair<std::string, std::string>> parameters);

// The address of key in bucket (key empty: the bucket itself), with the query given.
std::string S3RequestUrl(const S3Endpoint& endpoint, std::string_view bucket, bool pathStyle, std::string_view key,
                         const std::vector<std::pair<std::string, std::string>>& query = {});

} // namespace optiloom

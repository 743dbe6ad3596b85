// What an S3 storage answers, read from its XML (libxml2): a refusal's code and the fields that say what to
// change, a bucket listing, and the refusal turned into a PublishError in plain words (never the raw body).
#pragma once

#include "publish/destination.h"

#include <string>
#include <string_view>
#include <vector>

namespace optiloom {

struct S3ErrorReply {
    std::string code;     // "SignatureDoesNotMatch", "NoSuchBucket", ...; empty when the body is no S3 error
    std::string region;   // AuthorizationHeaderMalformed: the region the storage expects
    std::string endpoint; // PermanentRedirect: the endpoint the bucket lives behind
};

// The error document of a refusal; an empty code when body is not one (an empty body, HTML from a proxy).
S3ErrorReply ParseS3Error(std::string_view body);

struct S3Listing {
    // The keys and, with a delimiter, the common prefixes ("folder/"), as the storage sent them.
    std::vector<std::string> keys;
    bool truncated = false;
    std::string continuationToken;
};

// A ListObjectsV2 result; throws PublishError(Server) when body is not one.
S3Listing ParseS3Listing(std::string_view body);

// What the refused request was doing, for the words of the failure.
struct S3Context {
    std::string bucket;
    std::string prefix;
    std::string keyId;
    std::string endpoint; // as the user sees it ("https://s3.us-east-1.amazonaws.com")
    std::string region;
    std::string doing; // "uploading \"index.htm\""
};

// The failure for an HTTP status and the storage's error: its kind and a message naming what to change (the
// secret, the key id, the bucket, the region, the clock, the public-read setting with a bucket policy to paste).
PublishError S3Failure(long status, const S3ErrorReply& reply, const S3Context& context);

// Whether the request may succeed when tried again a little later (the storage is busy or asks to slow down).
bool IsS3Retryable(long status, const S3ErrorReply& reply);

// A bucket policy that lets anyone read the objects under prefix, for a bucket that refuses ACLs.
std::string PublicReadPolicy(std::string_view bucket, std::string_view prefix);

} // namespace optiloom

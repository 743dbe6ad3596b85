/*
 * Reads the XML answers of an S3 storage with libxml2 and turns a refusal into a PublishError
 * whose words say what to change. parse returns an owned document, freed by DocumentDeleter, or
 * null. Both readers check the root element's name before taking child texts through childText. So
 * a body that is empty, is not XML or is another document gives an empty S3ErrorReply, or a Server
 * failure for a listing. S3Failure tests the error code, and in a few cases the HTTP status, in a
 * fixed order where the first match wins. When nothing matches, it ends with a message quoting the
 * status and the code.
 */
#include "s3_reply.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <memory>

namespace optiloom {

namespace {

// Lets unique_ptr release a libxml2 document with xmlFreeDoc, so every return path of the readers
// frees it.
struct DocumentDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using Document = std::unique_ptr<xmlDoc, DocumentDeleter>;

// No network, no entity expansion beyond XML's own, no messages on standard error.
Document parse(std::string_view body) {
    // xmlReadMemory takes the size as an int, so a longer body could not be cast. Such a body and
    // an empty one give no document, which the callers read as "not an S3 reply".
    if (body.empty() || body.size() > static_cast<std::size_t>(INT_MAX)) {
        return nullptr;
    }
    // "reply.xml" is only the name libxml2 records for the document. No encoding is forced, so the
    // document's own declaration decides it.
    return Document(xmlReadMemory(body.data(), static_cast<int>(body.size()), "reply.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

// Only element nodes match, so text, whitespace and comments between elements are skipped.
// node->name is the local name, so a namespace on the S3 elements does not affect the comparison.
bool named(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, reinterpret_cast<const xmlChar*>(name)) != 0;
}

// xmlNodeGetContent gives an allocated copy of all the text below the node, or null when there is
// none. It is copied into a std::string and then released with xmlFree.
std::string textOf(const xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// The text of the first child element named name; empty when there is none.
std::string childText(const xmlNode* parent, const char* name) {
    // Only direct children are searched. For example, childText(root, "Key") would not look inside
    // the Contents elements; ParseS3Listing asks each Contents for its own Key.
    for (const xmlNode* child = parent->children; child != nullptr; child = child->next) {
        if (named(child, name)) {
            return textOf(child);
        }
    }
    return {};
}

// Shared by the AccessDenied message and the final catch-all message of S3Failure.
std::string bucketWords(const S3Context& context) {
    return "the bucket " + InQuotes(context.bucket) + " at " + InQuotes(context.endpoint);
}

} // namespace

// A missing Code, Region or Endpoint leaves that field empty. A body that parses but whose root is
// not Error returns an entirely empty reply, which S3Failure handles by the HTTP status alone.
S3ErrorReply ParseS3Error(std::string_view body) {
    S3ErrorReply reply;
    const Document document = parse(body);
    const xmlNode* root = document ? xmlDocGetRootElement(document.get()) : nullptr;
    if (root == nullptr || !named(root, "Error")) {
        return reply;
    }
    reply.code = childText(root, "Code");
    reply.region = childText(root, "Region");
    reply.endpoint = childText(root, "Endpoint");
    return reply;
}

// Contents entries add their Key and CommonPrefixes entries their Prefix, into one list in
// document order. An entry that lacks its child adds an empty string.
S3Listing ParseS3Listing(std::string_view body) {
    const Document document = parse(body);
    const xmlNode* root = document ? xmlDocGetRootElement(document.get()) : nullptr;
    if (root == nullptr || !named(root, "ListBucketResult")) {
        throw PublishError(PublishFailure::Server, "The storage answered the listing with something that is no "
                                                   "bucket listing; check the endpoint");
    }
    S3Listing listing;
    for (const xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (named(child, "Contents")) {
            listing.keys.push_back(childText(child, "Key"));
        } else if (named(child, "CommonPrefixes")) {
            listing.keys.push_back(childText(child, "Prefix"));
        }
    }
    // Only the exact text "true" marks a truncated listing; "True", "false" or a missing element
    // all read as complete. The token is empty when the storage sends none.
    listing.truncated = childText(root, "IsTruncated") == "true";
    listing.continuationToken = childText(root, "NextContinuationToken");
    return listing;
}

std::string PublicReadPolicy(std::string_view bucket, std::string_view prefix) {
    return R"({"Version": "2012-10-17", "Statement": [{"Sid": "PublicReadForPages", "Effect": "Allow", )"
           R"("Principal": "*", "Action": "s3:GetObject", "Resource": "arn:aws:s3:::)" +
           std::string(bucket) + "/" + std::string(prefix) + R"(*"}]})";
}

// HTTP 500, 502, 503 or 504, or the code SlowDown under any status, counts as worth retrying;
// every other status, 429 included, does not.
bool IsS3Retryable(long status, const S3ErrorReply& reply) {
    return status == 500 || status == 502 || status == 503 || status == 504 || reply.code == "SlowDown";
}

// The tests run in this order and the first match decides, so a code beats the status-only tests
// further down. For example, status 403 with NoSuchBucket reads as a missing bucket, while 403
// with no code reaches the AccessDenied branch.
PublishError S3Failure(long status, const S3ErrorReply& reply, const S3Context& context) {
    const std::string& code = reply.code;
    const std::string key = InQuotes(context.keyId);
    // A signature mismatch means the key id is known but the secret does not fit it, so the
    // message points at the secret first.
    if (code == "SignatureDoesNotMatch") {
        return PublishError(PublishFailure::LoginRefused,
                            "The storage refused the secret access key of the key id " + key +
                                ": the secret is wrong for this key id. Give the secret that belongs to it "
                                "(copied whole, without spaces), or the key id that belongs to the secret");
    }
    // InvalidAccessKeyId names the endpoint, since a key made for another storage is unknown
    // there. The three token codes share the message about session tokens.
    if (code == "InvalidAccessKeyId" || code == "InvalidToken" || code == "ExpiredToken" ||
        code == "InvalidClientTokenId") {
        return PublishError(PublishFailure::LoginRefused,
                            code == "InvalidAccessKeyId"
                                ? "The storage at " + InQuotes(context.endpoint) + " knows no access key id " + key +
                                      ": check the key id, and that the endpoint is the one the key was made for"
                                : "The storage refused the session token of the key id " + key +
                                      " (temporary credentials expire): get new credentials");
    }
    // The clock codes are Server failures, not login refusals, because the credentials themselves
    // may be right.
    if (code == "RequestTimeTooSkewed" || code == "RequestExpired") {
        return PublishError(PublishFailure::Server,
                            "This computer's clock is more than 15 minutes off the storage's, and S3 refuses "
                            "requests signed with such a time. Set this computer's date, time and time zone "
                            "right (turn on automatic time), then publish again");
    }
    // A 404 with no code counts as a missing bucket only while listing, that is when context.doing
    // starts with "listing". A bare 404 during other work falls through to the catch-all message.
    if (code == "NoSuchBucket" || (status == 404 && code.empty() && context.doing.starts_with("listing"))) {
        return PublishError(PublishFailure::FolderMissing,
                            "There is no bucket " + InQuotes(context.bucket) + " at " + InQuotes(context.endpoint) +
                                ": check the bucket's name, the endpoint and the region, or create the bucket");
    }
    // The message carries a ready bucket policy for context.prefix, so the user can paste it
    // instead of using ACLs.
    if (code == "AccessControlListNotSupported") {
        return PublishError(
            PublishFailure::Server,
            "The bucket " + InQuotes(context.bucket) +
                " does not allow ACLs (its object ownership is \"bucket owner enforced\"), so it refused to make "
                "the files public-read. Turn public read off and make the files public with a bucket policy "
                "instead: in the bucket's permissions, allow public access through policies and paste this "
                "policy:\n" +
                PublicReadPolicy(context.bucket, context.prefix));
    }
    // reply.region holds the region the storage expects, when its error names one. Without it, the
    // message asks for the region but gives no value.
    if (code == "AuthorizationHeaderMalformed" || code == "IllegalLocationConstraintException") {
        return PublishError(PublishFailure::Server,
                            "The bucket " + InQuotes(context.bucket) + " is not in the region " +
                                InQuotes(context.region) +
                                (reply.region.empty() ? std::string(": set the bucket's region")
                                                      : ": set the region to " + InQuotes(reply.region)));
    }
    // A 301 counts even with no code, for example with an empty body. The endpoint is quoted only
    // when the reply named one.
    if (code == "PermanentRedirect" || status == 301) {
        return PublishError(PublishFailure::Server,
                            "The bucket " + InQuotes(context.bucket) + " lives behind another endpoint" +
                                (reply.endpoint.empty() ? std::string() : " (" + InQuotes(reply.endpoint) + ")") +
                                ": set its region (or that endpoint)");
    }
    // Any 403 that no code above matched ends here as a missing right, and the message lists the
    // rights a publish uses.
    if (code == "AccessDenied" || code == "AllAccessDisabled" || status == 403) {
        return PublishError(PublishFailure::LoginRefused,
                            "The key id " + key + " may not do this in " + bucketWords(context) + " (" + context.doing +
                                "). Give the key the rights s3:ListBucket, s3:PutObject, s3:DeleteObject (and "
                                "s3:PutObjectAcl for public read) on the bucket, or use a key that has them");
    }
    // These codes say the received bytes did not match their declared digest or length; the
    // message reports this as the file changing during the upload.
    if (code == "BadDigest" || code == "XAmzContentSHA256Mismatch" || code == "IncompleteBody") {
        return PublishError(PublishFailure::Server, "A file changed while it was being uploaded (" + context.doing +
                                                        "), so the storage refused it; publish again");
    }
    if (code == "EntityTooLarge") {
        return PublishError(PublishFailure::Server, "The storage refused a file as too large (" + context.doing + ")");
    }
    // A 507 counts without a code. DiskFull lets the caller tell a lack of space apart from other
    // server failures.
    if (code == "QuotaExceeded" || code == "InsufficientStorage" || status == 507) {
        return PublishError(PublishFailure::DiskFull,
                            "The storage has no room left for the files (" + context.doing +
                                "): free some space or raise the bucket's quota; the page there is unchanged");
    }
    // The message assumes the caller has already retried; this function only chooses the words.
    if (IsS3Retryable(status, reply)) {
        return PublishError(PublishFailure::Server,
                            "The storage is busy and asked to slow down (" + context.doing +
                                "); it refused again after two more tries. Publish again in a minute");
    }
    // Catch-all message. Status 400 with code InvalidArgument ends in "(HTTP 400,
    // InvalidArgument)", and with no code in "(HTTP 400)".
    return PublishError(PublishFailure::Server, "The storage refused " + context.doing + " in " + bucketWords(context) +
                                                    " (HTTP " + std::to_string(status) +
                                                    (code.empty() ? std::string() : ", " + code) + ")");
}

} // namespace optiloom

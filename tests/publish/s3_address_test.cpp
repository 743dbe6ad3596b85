// S3 request addresses as Signature Version 4 signs them, the credentials chain, and the storage's refusals in words.
#include "support/temp_dir.h"
#include "transfer/s3_address.h"
#include "transfer/s3_credentials.h"
#include "transfer/s3_reply.h"

#include "publish/destination.h"

#include <gtest/gtest.h>

#include <map>

namespace optiloom {
namespace {

// Key bytes outside A–Z, a–z, 0–9, "-", "_", "." and "~" become "%" with two upper-case hex
// digits, one escape per byte, while "/" stays as it is in a key. Example: "é" is the UTF-8 bytes
// C3 A9 and becomes "%C3%A9"; a space becomes "%20", not "+"; "%" itself becomes "%25".
TEST(S3Address, keys_encodedAsSignatureVersion4CanonicalisesThem) {
    const struct {
        std::string key;
        std::string encoded;
    } rows[] = {
        {"a=b+c d \xC3\xA9.txt", "a%3Db%2Bc%20d%20%C3%A9.txt"},
        {"offer/index.htm", "offer/index.htm"},
        {"A-Z_a.z~0-9", "A-Z_a.z~0-9"},
        {"50%!*'();:@&$,?#[]", "50%25%21%2A%27%28%29%3B%3A%40%26%24%2C%3F%23%5B%5D"},
        {"\xE2\x82\xAC \x7F\x01", "%E2%82%AC%20%7F%01"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(S3EncodeKey(row.key), row.encoded) << row.key;
    }
}

// Names and values are encoded like keys except that "/" is escaped too, as "%2F"; pairs are
// joined by "&" in name order, and an empty value still keeps its "=". No pairs give an empty
// string.
TEST(S3Address, query_sortedAndEncodedAsCanonicalised) {
    EXPECT_EQ(S3CanonicalQuery({{"prefix", "a b/c=d"}, {"list-type", "2"}, {"delimiter", "/"}}),
              "delimiter=%2F&list-type=2&prefix=a%20b%2Fc%3Dd");
    EXPECT_EQ(S3CanonicalQuery({{"uploads", ""}, {"acl", ""}}), "acl=&uploads=");
    // Sorted by the encoded names, byte by byte: upper-case before lower-case, "%" before letters.
    EXPECT_EQ(S3CanonicalQuery({{"b", "1"}, {"B", "2"}, {"a b", "3"}}), "B=2&a%20b=3&b=1");
    EXPECT_EQ(S3CanonicalQuery({}), "");
}

TEST(S3Address, endpoint_readOrDefaultedByRegion) {
    const struct {
        std::string text;
        std::string region;
        std::string written;
    } rows[] = {
        {"", "", "https://s3.us-east-1.amazonaws.com"},
        {"", "eu-west-3", "https://s3.eu-west-3.amazonaws.com"},
        {"https://storage.example.net", "", "https://storage.example.net"},
        {"HTTPS://Minio.Example.Net:9000/", "", "https://minio.example.net:9000"},
        {"http://127.0.0.1:9000", "", "http://127.0.0.1:9000"},
        {"http://localhost:9000", "", "http://localhost:9000"},
        {"http://[::1]:9000", "", "http://[::1]:9000"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(S3EndpointText(ParseS3Endpoint(row.text, row.region)), row.written) << row.text;
    }
}

// Every refusal is BadAddress, and its words tell what to change: http to a host not on this
// computer, any scheme but https, no scheme at all, a folder, a user, port 0, or a space in the
// host.
TEST(S3Address, endpoint_refusedWithWhatToChange) {
    const struct {
        std::string text;
        std::string mentions;
    } rows[] = {
        {"http://storage.example.net", "accepted only for a storage on this computer"},
        {"http://192.168.1.5:9000", "Use https://"},
        {"ftp://storage.example.net", "must start with https://"},
        {"storage.example.net", "must start with https://"},
        {"https://storage.example.net/bucket/", "without a folder"},
        {"https://me@storage.example.net", "without a folder, a user"},
        {"https://storage.example.net:0", "port \"0\""},
        {"https://stor age.example.net", "not a host name"},
    };
    for (const auto& row : rows) {
        try {
            ParseS3Endpoint(row.text, "");
            ADD_FAILURE() << row.text << " was accepted";
        } catch (const PublishError& error) {
            EXPECT_EQ(error.failure(), PublishFailure::BadAddress);
            EXPECT_NE(std::string(error.what()).find(row.mentions), std::string::npos) << error.what();
        }
    }
    // A region with a space is refused even with the default endpoint, whose host name is built
    // from the region.
    EXPECT_THROW(ParseS3Endpoint("", "eu west"), PublishError);
}

// Automatic puts the bucket in front of the host for the default AWS endpoint when its name
// allows, and falls back to the bucket as the first path segment for a name with dots, for a name
// such as Old_Bucket, and for local endpoints. PathStyle and VirtualHosted force one form;
// VirtualHosted on localhost gives "pages.localhost:9000". The key "k ey" is encoded as "k%20ey"
// in every row.
TEST(S3Address, addressing_pathStyleWhereVirtualHostsCannotWork) {
    const struct {
        std::string endpoint;
        std::string bucket;
        S3Addressing addressing;
        std::string url;
    } rows[] = {
        {"", "pages", S3Addressing::Automatic, "https://pages.s3.us-east-1.amazonaws.com/k%20ey"},
        {"", "pages", S3Addressing::PathStyle, "https://s3.us-east-1.amazonaws.com/pages/k%20ey"},
        {"", "www.example.com", S3Addressing::Automatic, "https://s3.us-east-1.amazonaws.com/www.example.com/k%20ey"},
        {"", "Old_Bucket", S3Addressing::Automatic, "https://s3.us-east-1.amazonaws.com/Old_Bucket/k%20ey"},
        {"http://127.0.0.1:9000", "pages", S3Addressing::Automatic, "http://127.0.0.1:9000/pages/k%20ey"},
        {"http://localhost:9000", "pages", S3Addressing::Automatic, "http://localhost:9000/pages/k%20ey"},
        {"http://localhost:9000", "pages", S3Addressing::VirtualHosted, "http://pages.localhost:9000/k%20ey"},
        {"https://minio.example.net", "pages", S3Addressing::PathStyle, "https://minio.example.net/pages/k%20ey"},
    };
    for (const auto& row : rows) {
        const S3Endpoint endpoint = ParseS3Endpoint(row.endpoint, "");
        EXPECT_EQ(S3RequestUrl(endpoint, row.bucket, UsesPathStyle(endpoint, row.bucket, row.addressing), "k ey"),
                  row.url)
            << row.endpoint << " " << row.bucket;
    }
    // Query pairs come out in canonical order after "?". With an empty key, path style ends at the
    // bucket ("/pages?"), while virtual-hosted style needs "/" as the path ("/?").
    const S3Endpoint local = ParseS3Endpoint("http://127.0.0.1:9000", "");
    EXPECT_EQ(S3RequestUrl(local, "pages", true, "", {{"prefix", "a/"}, {"list-type", "2"}}),
              "http://127.0.0.1:9000/pages?list-type=2&prefix=a%2F");
    EXPECT_EQ(S3RequestUrl(local, "pages", false, "", {{"list-type", "2"}}),
              "http://pages.127.0.0.1:9000/?list-type=2");
}

// Each row: the variables set, the shared files, what the address and the options name; the key found or the
// words of the refusal.
TEST(S3Credentials, chain_inTheOrderTheS3ToolsUse) {
    // Three profiles: "default" and "work" hold keys, "work" also a session token, and "empty"
    // holds only a region.
    const std::string credentials =
        "[default]\naws_access_key_id = DEFAULTKEY\naws_secret_access_key = default-secret\n"
        "[work]\naws_access_key_id = WORKKEY\naws_secret_access_key = work-secret\n"
        "aws_session_token = work-token\n[empty]\nregion = x\n";
    // The environment variables a row can use, all for the key id ENVKEY.
    const std::map<std::string, std::string> awsVariables = {
        {"AWS_ACCESS_KEY_ID", "ENVKEY"}, {"AWS_SECRET_ACCESS_KEY", "env-secret"}, {"AWS_SESSION_TOKEN", "env-token"}};
    // Rows check the order: a profile named in the options comes before the variables, the
    // variables before the default profile, and AWS_PROFILE chooses the profile. Once the address
    // names a key id, only a secret for that id counts: variables or a profile of another id are
    // refused, while the keyring or a given secret supply it. A given secret with no key id, and a
    // row with no key anywhere, are refused; that row's keyring holds "kept" but no key id asks
    // for it.
    const struct {
        std::string what;
        std::map<std::string, std::string> variables;
        bool sharedFile;
        std::string addressKeyId;
        std::string givenSecret;
        std::string profile;
        std::string kept; // what the keyring holds for any key id
        std::string keyId;
        std::string secret;
        std::string token;
        std::string refusal;
    } rows[] = {
        {"variables first", awsVariables, true, "", "", "", "", "ENVKEY", "env-secret", "env-token", ""},
        {"a named profile beats the variables", awsVariables, true, "", "", "work", "", "WORKKEY", "work-secret",
         "work-token", ""},
        {"the default profile without variables", {}, true, "", "", "", "", "DEFAULTKEY", "default-secret", "", ""},
        {"AWS_PROFILE picks the profile",
         {{"AWS_PROFILE", "work"}},
         true,
         "",
         "",
         "",
         "",
         "WORKKEY",
         "work-secret",
         "work-token",
         ""},
        {"variables of another key id are passed over", awsVariables, true, "WORKKEY", "", "", "", "", "", "",
         "No secret access key is known for the access key id \"WORKKEY\""},
        {"the keyring holds the address's key", awsVariables, true, "KEPTKEY", "", "", "kept-secret", "KEPTKEY",
         "kept-secret", "", ""},
        {"a given secret belongs to the address's key id", awsVariables, true, "GIVENKEY", "given-secret", "", "",
         "GIVENKEY", "given-secret", "", ""},
        {"a given secret without a key id",
         {},
         false,
         "",
         "given-secret",
         "",
         "",
         "",
         "",
         "",
         "belongs to no access key id"},
        {"nothing anywhere", {}, false, "", "", "", "kept", "", "", "", "No access key is known for the storage"},
        {"a named profile that does not exist", awsVariables, true, "", "", "home", "", "", "", "",
         "The profile \"home\" is not in"},
        {"a named profile without keys",
         {},
         true,
         "",
         "",
         "empty",
         "",
         "",
         "",
         "",
         "lacks aws_access_key_id or aws_secret_access_key"},
        {"a named profile of another key id",
         {},
         true,
         "OTHER",
         "",
         "work",
         "",
         "",
         "",
         "",
         "holds the access key id \"WORKKEY\", not \"OTHER\""},
        {"a credentials file named by the variable",
         {{"AWS_SHARED_CREDENTIALS_FILE", "elsewhere"}},
         false,
         "",
         "",
         "",
         "",
         "ELSEKEY",
         "else-secret",
         "",
         ""},
    };
    // Each row gets its own home folder, so a credentials file written for one row is never read
    // by the next.
    for (const auto& row : rows) {
        test::TempDir home;
        if (row.sharedFile) {
            home.write(".aws/credentials", credentials);
        }
        // The "elsewhere" file exists in every home, but only the last row names it through
        // AWS_SHARED_CREDENTIALS_FILE.
        home.write("elsewhere", "[default]\naws_access_key_id=ELSEKEY\naws_secret_access_key=else-secret\n");
        std::map<std::string, std::string> variables = row.variables;
        // The row names the file relative to home; it is rewritten as an absolute path inside this
        // row's home.
        if (auto named = variables.find("AWS_SHARED_CREDENTIALS_FILE"); named != variables.end()) {
            named->second = (home.path() / named->second).string();
        }
        S3CredentialSources sources;
        sources.addressKeyId = row.addressKeyId;
        sources.givenSecret = row.givenSecret;
        sources.profile = row.profile;
        sources.home = home.path();
        // Variables are looked up in the row's map; a missing name gives nullopt, as an unset
        // variable would.
        sources.environment = [&variables](const char* name) -> std::optional<std::string> {
            const auto found = variables.find(name);
            return found == variables.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
        // The keyring answers with the row's value for any key id asked about, and with nothing
        // when the row keeps none.
        sources.keptSecret = [&row](const std::string&) -> std::optional<std::string> {
            return row.kept.empty() ? std::nullopt : std::optional<std::string>(row.kept);
        };
        // A row either resolves to the expected key id, secret and session token, or is refused
        // with NoPassword and words containing the row's refusal.
        try {
            const S3Credentials found = ResolveS3Credentials(sources);
            EXPECT_TRUE(row.refusal.empty()) << row.what << ": found " << found.keyId;
            EXPECT_EQ(found.keyId, row.keyId) << row.what;
            EXPECT_EQ(found.secret, row.secret) << row.what;
            EXPECT_EQ(found.sessionToken, row.token) << row.what;
        } catch (const PublishError& error) {
            EXPECT_EQ(error.failure(), PublishFailure::NoPassword) << row.what;
            EXPECT_FALSE(row.refusal.empty()) << row.what << ": " << error.what();
            EXPECT_NE(std::string(error.what()).find(row.refusal), std::string::npos)
                << row.what << ": " << error.what();
        }
    }
}

TEST(S3Credentials, region_givenThenVariablesThenProfileThenDefault) {
    test::TempDir home;
    // The config file names a region for the default profile and, under "[profile work]", for the
    // work profile.
    home.write(".aws/config", "[default]\nregion = eu-west-3\n[profile work]\nregion = ap-south-1\n");
    // The order checked: a given region, then AWS_REGION, then AWS_DEFAULT_REGION, then the region
    // of the chosen profile in the config file, then us-east-1. A profile the config lacks, or a
    // home with no config file, falls through to us-east-1 without a refusal.
    const struct {
        std::string given;
        std::map<std::string, std::string> variables;
        std::string profile;
        bool config;
        std::string region;
    } rows[] = {
        {"us-west-2", {{"AWS_REGION", "eu-central-1"}}, "", true, "us-west-2"},
        {"", {{"AWS_REGION", "eu-central-1"}, {"AWS_DEFAULT_REGION", "eu-north-1"}}, "", true, "eu-central-1"},
        {"", {{"AWS_DEFAULT_REGION", "eu-north-1"}}, "", true, "eu-north-1"},
        {"", {}, "", true, "eu-west-3"},
        {"", {}, "work", true, "ap-south-1"},
        {"", {{"AWS_PROFILE", "work"}}, "", true, "ap-south-1"},
        {"", {}, "nameless", true, "us-east-1"},
        {"", {}, "", false, "us-east-1"},
    };
    for (const auto& row : rows) {
        S3CredentialSources sources;
        sources.profile = row.profile;
        // For the last row, home points at a folder that does not exist, so no config file is
        // found.
        sources.home = row.config ? home.path() : home.path() / "none";
        sources.environment = [&row](const char* name) -> std::optional<std::string> {
            const auto found = row.variables.find(name);
            return found == row.variables.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
        EXPECT_EQ(ResolveS3Region(row.given, sources), row.region) << row.given << " " << row.profile;
    }
}

TEST(S3Reply, refusals_sayWhatToChange) {
    const S3Context context{"pages",       "spring/",
                            "AKIAEXAMPLE", "https://s3.eu-west-3.amazonaws.com",
                            "eu-west-3",   "uploading \"index.htm\""};
    // Builds an S3 error document with the given code and any extra elements; its Message is
    // always "raw words", which the last check makes sure is never copied into the refusal.
    const auto error = [](const std::string& code, const std::string& more = {}) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>" + code + "</Code><Message>raw words" +
               "</Message>" + more + "<RequestId>4442587FB7D0A2F9</RequestId></Error>";
    };
    // Each row maps a status and error code to a failure kind and a phrase. Bodies without an
    // error document still get words: an empty 403 is LoginRefused, an empty 507 DiskFull, and an
    // HTML 502 is worded like SlowDown. A code with no words of its own, OperationAborted, is
    // named with its status in parentheses.
    const struct {
        long status;
        std::string body;
        PublishFailure failure;
        std::string mentions;
    } rows[] = {
        {403, error("SignatureDoesNotMatch"), PublishFailure::LoginRefused,
         "refused the secret access key of the key id \"AKIAEXAMPLE\""},
        {403, error("InvalidAccessKeyId"), PublishFailure::LoginRefused, "knows no access key id \"AKIAEXAMPLE\""},
        {400, error("ExpiredToken"), PublishFailure::LoginRefused, "get new credentials"},
        {403, error("RequestTimeTooSkewed"), PublishFailure::Server, "Set this computer's date, time and time zone"},
        {404, error("NoSuchBucket"), PublishFailure::FolderMissing,
         "There is no bucket \"pages\" at \"https://s3.eu-west-3.amazonaws.com\""},
        {400, error("AccessControlListNotSupported"), PublishFailure::Server,
         "\"Resource\": \"arn:aws:s3:::pages/spring/*\""},
        {400, error("AuthorizationHeaderMalformed", "<Region>us-west-2</Region>"), PublishFailure::Server,
         "set the region to \"us-west-2\""},
        {301, error("PermanentRedirect", "<Endpoint>pages.s3.us-west-2.amazonaws.com</Endpoint>"),
         PublishFailure::Server, "(\"pages.s3.us-west-2.amazonaws.com\"): set its region"},
        {403, error("AccessDenied"), PublishFailure::LoginRefused, "s3:PutObject"},
        {403, "", PublishFailure::LoginRefused, "may not do this"},
        {400, error("XAmzContentSHA256Mismatch"), PublishFailure::Server, "A file changed while it was being uploaded"},
        {503, error("SlowDown"), PublishFailure::Server, "asked to slow down"},
        {507, "", PublishFailure::DiskFull, "no room left"},
        {409, error("OperationAborted"), PublishFailure::Server, "(HTTP 409, OperationAborted)"},
        {502, "<html><body>Bad gateway</body></html>", PublishFailure::Server, "asked to slow down"},
    };
    for (const auto& row : rows) {
        const PublishError failure = S3Failure(row.status, ParseS3Error(row.body), context);
        EXPECT_EQ(failure.failure(), row.failure) << row.body;
        EXPECT_NE(std::string(failure.what()).find(row.mentions), std::string::npos) << failure.what();
        EXPECT_EQ(std::string(failure.what()).find("raw words"), std::string::npos) << "the server's own body";
    }
}

TEST(S3Reply, listing_readsKeysFoldersAndTheNextPage) {
    // Entities in keys are decoded, the numeric &#233; into the UTF-8 bytes C3 A9, and each common
    // prefix is appended to the keys after the objects; IsTruncated and NextContinuationToken say
    // there is a further page.
    const S3Listing listing = ParseS3Listing(
        "<?xml version=\"1.0\"?><ListBucketResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><Name>p</Name>"
        "<IsTruncated>true</IsTruncated><NextContinuationToken>tok/en=</NextContinuationToken>"
        "<Contents><Key>a &amp; b &lt;c&gt; &#233;.htm</Key><Size>3</Size></Contents>"
        "<CommonPrefixes><Prefix>pictures/</Prefix></CommonPrefixes></ListBucketResult>");
    EXPECT_EQ(listing.keys, (std::vector<std::string>{"a & b <c> \xC3\xA9.htm", "pictures/"}));
    EXPECT_TRUE(listing.truncated);
    EXPECT_EQ(listing.continuationToken, "tok/en=");
    // An empty body, a document that is not a listing and a listing cut off inside an element each
    // throw PublishError.
    for (const std::string body : {"", "<html>not a listing</html>", "<ListBucketResult><Contents>"}) {
        EXPECT_THROW(ParseS3Listing(body), PublishError) << body;
    }
    // An entity the document declares is never fetched or expanded from outside.
    const S3ErrorReply outside =
        ParseS3Error("<?xml version=\"1.0\"?><!DOCTYPE Error [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
                     "<Error><Code>&x;</Code></Error>");
    // The code element held only the entity, so it reads as empty.
    EXPECT_EQ(outside.code, "");
}

} // namespace
} // namespace optiloom

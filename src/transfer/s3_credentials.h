// The access key an S3 publish signs with, and the region, found in the order the S3 tools use: a secret given
// for this run, the AWS_* variables, a profile of the shared credentials file, then the keyring.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace optiloom {

struct S3Credentials {
    std::string keyId;
    std::string secret;
    // Temporary credentials carry a session token; empty otherwise.
    std::string sessionToken;
    // Where they were found, for messages: "AWS_ACCESS_KEY_ID", "profile \"x\"", "the keyring".
    std::string origin;
};

struct S3CredentialSources {
    // The key id the address names (s3://KEYID@bucket/); empty when it names none.
    std::string addressKeyId;
    // A secret given for this run (standard input); it belongs to the address's key id, or the profile's.
    std::string givenSecret;
    // The profile asked for by name (--profile); empty for $AWS_PROFILE, then "default".
    std::string profile;
    // The environment's value of a variable; nullopt when unset.
    std::function<std::optional<std::string>(const char* name)> environment;
    // The home folder the shared files (~/.aws/credentials, ~/.aws/config) are found in.
    std::filesystem::path home;
    // The keyring, then a question to the user: the secret kept for the key id, or nullopt.
    std::function<std::optional<std::string>(const std::string& keyId)> keptSecret;
};

// The credentials to sign with. A profile named by --profile is used even when AWS_* variables are set; any
// other source is skipped when its key id differs from the one the address names. The shared credentials file is
// $AWS_SHARED_CREDENTIALS_FILE or ~/.aws/credentials ("[name]" sections, aws_access_key_id,
// aws_secret_access_key, aws_session_token). Throws PublishError(NoPassword) saying what to set, or for a named
// profile that does not exist, which profile and which file.
S3Credentials ResolveS3Credentials(const S3CredentialSources& sources);

// The region: the one given, else $AWS_REGION, $AWS_DEFAULT_REGION, the profile's region in $AWS_CONFIG_FILE or
// ~/.aws/config ("[profile name]", "[default]"), else us-east-1.
std::string ResolveS3Region(const std::string& given, const S3CredentialSources& sources);

} // namespace optiloom

/*
 * Picks the access key and the region an S3 session signs with, reading the environment and the
 * shared AWS files through the callbacks and the home folder in S3CredentialSources.
 * ResolveS3Credentials walks the sources in a fixed order and throws PublishError(NoPassword) with
 * advice when none fits. A profile named explicitly either yields credentials or throws, while the
 * implicit profile falls through silently. ResolveS3Region goes from the given region through the
 * environment and the config file to kDefaultS3Region. Both rely on the same helpers to look up
 * variables, locate the shared files and choose the profile name.
 */
#include "s3_credentials.h"

#include "publish/destination.h"
#include "s3_address.h"
#include "utils/ini_file.h"

namespace optiloom {

namespace {

std::string variable(const S3CredentialSources& sources, const char* name) {
    // Without an environment callback every variable reads as unset. An unset variable and an
    // empty one both give "".
    if (!sources.environment) {
        return {};
    }
    return sources.environment(name).value_or("");
}

// The shared file named by the variable, else ~/.aws/<name>.
std::filesystem::path sharedFile(const S3CredentialSources& sources, const char* variableName, const char* name) {
    const std::string named = variable(sources, variableName);
    return named.empty() ? sources.home / ".aws" / name : std::filesystem::path(named);
}

std::optional<IniFile> readIfPresent(const std::filesystem::path& path) {
    std::error_code error;
    // The error_code overload keeps a missing or unreadable path from throwing. Anything but a
    // regular file, a folder included, counts as absent.
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    return IniFile::read(path);
}

std::string profileName(const S3CredentialSources& sources) {
    if (!sources.profile.empty()) {
        return sources.profile;
    }
    const std::string named = variable(sources, "AWS_PROFILE");
    return named.empty() ? "default" : named;
}

bool keyFits(const S3CredentialSources& sources, const std::string& keyId) {
    // When the address names no key id, any source's key id is accepted.
    return sources.addressKeyId.empty() || sources.addressKeyId == keyId;
}

// The profile's credentials; nullopt when the file or the profile has none.
std::optional<S3Credentials> fromProfile(const S3CredentialSources& sources) {
    const std::filesystem::path path = sharedFile(sources, "AWS_SHARED_CREDENTIALS_FILE", "credentials");
    const std::string name = profileName(sources);
    const std::optional<IniFile> file = readIfPresent(path);
    // A missing file and a missing section are treated alike. They are an error only for a profile
    // named with --profile; otherwise this source is just skipped.
    if (!file || !file->hasSection(name)) {
        if (!sources.profile.empty()) {
            throw PublishError(PublishFailure::NoPassword, "The profile " + InQuotes(name) + " is not in " +
                                                               InQuotes(path.string()) +
                                                               ": check its name, or add it there");
        }
        return std::nullopt;
    }
    S3Credentials credentials;
    credentials.keyId = file->readString(name, "aws_access_key_id");
    credentials.secret = file->readString(name, "aws_secret_access_key");
    credentials.sessionToken = file->readString(name, "aws_session_token");
    credentials.origin = "profile " + InQuotes(name);
    if (credentials.keyId.empty() || credentials.secret.empty()) {
        if (!sources.profile.empty()) {
            throw PublishError(PublishFailure::NoPassword, "The profile " + InQuotes(name) + " in " +
                                                               InQuotes(path.string()) +
                                                               " lacks aws_access_key_id or aws_secret_access_key");
        }
        return std::nullopt;
    }
    return credentials;
}

} // namespace

S3Credentials ResolveS3Credentials(const S3CredentialSources& sources) {
    std::optional<S3Credentials> profile;
    if (!sources.profile.empty()) {
        // The named profile is read first, so a bad --profile fails even when a secret was given,
        // and the given secret can borrow the profile's key id.
        profile = fromProfile(sources);
    }
    if (!sources.givenSecret.empty()) {
        // The address's key id wins over the profile's. The profile's secret and session token are
        // dropped.
        const std::string keyId = !sources.addressKeyId.empty() ? sources.addressKeyId
                                  : profile                     ? profile->keyId
                                                                : std::string();
        if (keyId.empty()) {
            throw PublishError(PublishFailure::NoPassword,
                               "The secret given belongs to no access key id: write the key id in the address "
                               "(s3://KEYID@bucket/) or name a profile that holds it");
        }
        return {keyId, sources.givenSecret, {}, "the secret given"};
    }
    if (profile) {
        if (!keyFits(sources, profile->keyId)) {
            throw PublishError(PublishFailure::NoPassword,
                               "The profile " + InQuotes(profileName(sources)) + " holds the access key id " +
                                   InQuotes(profile->keyId) + ", not " + InQuotes(sources.addressKeyId) +
                                   " as the address says: remove the key id from the address or name another "
                                   "profile");
        }
        return *profile;
    }
    const std::string envKeyId = variable(sources, "AWS_ACCESS_KEY_ID");
    const std::string envSecret = variable(sources, "AWS_SECRET_ACCESS_KEY");
    // This point is reached only when no profile was named, because a named profile has by now
    // either returned its credentials or thrown. Both variables must be set, and the key id must
    // match the address.
    if (sources.profile.empty() && !envKeyId.empty() && !envSecret.empty() && keyFits(sources, envKeyId)) {
        return {envKeyId, envSecret, variable(sources, "AWS_SESSION_TOKEN"), "AWS_ACCESS_KEY_ID"};
    }
    // This is the implicit profile ($AWS_PROFILE, else "default"). With sources.profile empty,
    // fromProfile raises none of its own errors, so a missing file or profile just moves on.
    if (std::optional<S3Credentials> shared = fromProfile(sources); shared && keyFits(sources, shared->keyId)) {
        return *shared;
    }
    // The keyring callback is asked only for a key id that the address names, and an empty answer
    // counts as none.
    if (!sources.addressKeyId.empty() && sources.keptSecret) {
        if (std::optional<std::string> kept = sources.keptSecret(sources.addressKeyId); kept && !kept->empty()) {
            return {sources.addressKeyId, *kept, {}, "the keyring"};
        }
    }
    if (!sources.addressKeyId.empty()) {
        throw PublishError(PublishFailure::NoPassword,
                           "No secret access key is known for the access key id " + InQuotes(sources.addressKeyId) +
                               ": store it in the keyring, set AWS_SECRET_ACCESS_KEY with AWS_ACCESS_KEY_ID, or add "
                               "the key to ~/.aws/credentials");
    }
    throw PublishError(PublishFailure::NoPassword,
                       "No access key is known for the storage: write the key id in the address "
                       "(s3://KEYID@bucket/) and store its secret in the keyring, set AWS_ACCESS_KEY_ID and "
                       "AWS_SECRET_ACCESS_KEY, or add a profile to ~/.aws/credentials");
}

std::string ResolveS3Region(const std::string& given, const S3CredentialSources& sources) {
    if (!given.empty()) {
        return given;
    }
    for (const char* name : {"AWS_REGION", "AWS_DEFAULT_REGION"}) {
        if (std::string value = variable(sources, name); !value.empty()) {
            return value;
        }
    }
    const std::string name = profileName(sources);
    if (const std::optional<IniFile> config = readIfPresent(sharedFile(sources, "AWS_CONFIG_FILE", "config"))) {
        // For profile "dev", only "[profile dev]" is read. For "default", "[profile default]" and
        // then "[default]" are tried, in that order.
        for (const std::string& section : {"profile " + name, name}) {
            // "[default]" names the default profile; any other profile is "[profile NAME]".
            if (section == name && name != "default") {
                continue;
            }
            if (std::string region = config->readString(section, "region"); !region.empty()) {
                return region;
            }
        }
    }
    return std::string(kDefaultS3Region);
}

} // namespace optiloom

/*
 * Formats a certificate's SHA-256 fingerprint as colon-separated hex bytes and raises the two
 * refusals a connection makes when its certificate is not trusted, each carrying the fingerprint
 * seen so the user can compare or pin it.
 */
#include "certificate.h"

#include "utils/conversions.h"

#include <openssl/evp.h>

namespace optiloom {

std::string CertificateFingerprint(X509* certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A null certificate or a failed digest gives the empty string, which callers get in place of
    // a fingerprint.
    if (certificate == nullptr || X509_digest(certificate, EVP_sha256(), digest, &length) != 1) {
        return {};
    }
    std::string text = "SHA256:";
    // SHA-256 yields 32 bytes, so the text holds 32 hex pairs joined by 31 colons after the
    // prefix.
    for (unsigned int i = 0; i < length; ++i) {
        if (i > 0) {
            text += ':';
        }
        AppendHexByte(text, digest[i]);
    }
    return text;
}

std::string CertificateFingerprint(std::string_view der) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
    // d2i_X509 returns null for bytes that do not parse, which the call below turns into an empty
    // fingerprint; X509_free accepts null.
    X509* certificate = d2i_X509(nullptr, &bytes, static_cast<long>(der.size()));
    std::string fingerprint = CertificateFingerprint(certificate);
    X509_free(certificate);
    return fingerprint;
}

void ThrowCertificateMismatch(const std::string& server, const std::string& seen, const std::string& pinned) {
    throw PublishError(PublishFailure::UntrustedCertificate,
                       "WARNING: THE CERTIFICATE OF " + server +
                           " IS NOT THE ONE YOU TRUSTED. Nothing was sent. It now shows " + seen + ", not " + pinned +
                           ". Someone may be intercepting the connection, or the host replaced its certificate; ask "
                           "your host which one is right",
                       seen);
}

void ThrowUntrustedCertificate(const std::string& server, const std::string& seen) {
    throw PublishError(PublishFailure::UntrustedCertificate,
                       "The certificate of " + server +
                           " is not vouched for by any authority this computer trusts (it may be self-signed, or "
                           "made for another host name). Nothing was sent. Its fingerprint is " +
                           seen + "; compare it with the one your host publishes before trusting it",
                       seen);
}

} // namespace optiloom

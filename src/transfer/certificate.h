// A server's TLS certificate as the user compares it, and the refusals of one that is not trusted: what FTP over
// TLS, S3 and git over HTTPS all say.
#pragma once

#include "publish/destination.h"

#include <openssl/x509.h>

#include <string>
#include <string_view>

namespace optiloom {

// "SHA256:AB:CD:..." of the certificate (as browsers and openssl x509 -fingerprint print it); empty without one.
std::string CertificateFingerprint(X509* certificate);
// The same of a certificate in DER form.
std::string CertificateFingerprint(std::string_view der);

// The certificate seen is not the one the user pinned: refused, never asked. server names the server, quoted.
[[noreturn]] void ThrowCertificateMismatch(const std::string& server, const std::string& seen,
                                           const std::string& pinned);
// No authority this computer trusts vouches for the certificate: its fingerprint goes with the error, for pinning.
[[noreturn]] void ThrowUntrustedCertificate(const std::string& server, const std::string& seen);

} // namespace optiloom

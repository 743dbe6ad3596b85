#include "curl_support.h"

#include "certificate.h"

#include "utils/conversions.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <mutex>
#include <sys/socket.h>
#include <unistd.h>

namespace optiloom {

namespace {

// Replaces OpenSSL's chain check: a pinned certificate is the only one accepted, otherwise the chain must verify
// against the trust store. Either way the handshake stops before the login when the check fails.
int verifyCertificate(X509_STORE_CTX* store, void* argument) {
    auto* check = static_cast<CertificateCheck*>(argument);
    check->seen = CertificateFingerprint(X509_STORE_CTX_get0_cert(store));
    if (!check->pinned.empty()) {
        const bool same = SameCertificateFingerprint(check->pinned, check->seen);
        check->pinMismatch = !same;
        return same ? 1 : 0;
    }
    const int verified = X509_verify_cert(store);
    check->untrusted = verified != 1;
    return verified;
}

CURLcode setUpTls(CURL*, void* context, void* argument) {
    auto* ssl = static_cast<SSL_CTX*>(context);
    SSL_CTX_set_cert_verify_callback(ssl, verifyCertificate, argument);
    SSL_CTX_set_verify(ssl, SSL_VERIFY_PEER, nullptr);
    return CURLE_OK;
}

// Every socket curl opens is handed to the watchdog, which shuts it down on a cancel or a stall.
curl_socket_t openSocket(void* argument, curlsocktype, curl_sockaddr* address) {
    const curl_socket_t fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (fd != CURL_SOCKET_BAD) {
        static_cast<TransferWatchdog*>(argument)->watch(fd);
    }
    return fd;
}

int closeSocket(void* argument, curl_socket_t fd) {
    static_cast<TransferWatchdog*>(argument)->forget(fd);
    return ::close(fd);
}

// Requests other than an upload: a cancel still ends them at once.
int checkCancel(void* argument, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* request = static_cast<const PublishRequest*>(argument);
    return request->cancelRequested && request->cancelRequested() ? 1 : 0;
}

int reportUploadProgress(void* argument, curl_off_t, curl_off_t, curl_off_t total, curl_off_t sent) {
    auto* progress = static_cast<UploadProgress*>(argument);
    if (progress->request->cancelRequested && progress->request->cancelRequested()) {
        return 1;
    }
    if (sent > progress->lastSent) {
        progress->lastSent = sent;
        progress->watchdog->progressed();
        const std::uint64_t whole = progress->setTotal > 0 ? progress->setTotal : static_cast<std::uint64_t>(total);
        if (progress->request->progress && whole > 0) {
            progress->request->progress(progress->before + static_cast<std::uint64_t>(sent), whole);
        }
    }
    return 0;
}

} // namespace

void SetUploadProgress(CURL* handle, UploadProgress* progress) {
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, reportUploadProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, progress);
}

void InitCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void SetTransferOptions(CURL* handle, const PublishRequest& request, TransferWatchdog* watchdog,
                        CertificateCheck* check, const std::string& caFile) {
    curl_easy_setopt(handle, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, request.connectTimeoutSeconds);
    // No byte moved for the stall limit ends a transfer; the watchdog does the same for the whole request.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, request.timeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, openSocket);
    curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, watchdog);
    curl_easy_setopt(handle, CURLOPT_CLOSESOCKETFUNCTION, closeSocket);
    curl_easy_setopt(handle, CURLOPT_CLOSESOCKETDATA, watchdog);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, checkCancel);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &request);
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, setUpTls);
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, check);
    if (!request.pinnedCertificate.empty()) {
        // The pin is checked in the handshake instead; host names do not matter for the one certificate.
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
    } else if (!caFile.empty()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.c_str());
    }
}

void ThrowIfCertificateRefused(const CertificateCheck& check, const std::string& server, CURLcode code) {
    if (check.pinMismatch) {
        ThrowCertificateMismatch(server, check.seen, check.pinned);
    }
    if (check.untrusted || code == CURLE_PEER_FAILED_VERIFICATION) {
        ThrowUntrustedCertificate(server, check.seen);
    }
}

} // namespace optiloom

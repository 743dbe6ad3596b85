// What the libcurl transfers (FTP over TLS, S3 over HTTPS) share: handles that free themselves, the certificate
// check (the system's trust store, a file of authorities, or one pinned certificate), sockets handed to the
// watchdog, the deadlines, and the words for a refused certificate.
#pragma once

#include "publisher.h"
#include "watchdog.h"

#include <curl/curl.h>

#include <memory>
#include <string>

namespace optiloom {

// curl_global_init, once per process.
void InitCurl();

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Curl = std::unique_ptr<CURL, CurlDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// What the TLS handshake of one request saw; reset() before each request.
struct CertificateCheck {
    std::string pinned;
    std::string seen;
    bool untrusted = false;
    bool pinMismatch = false;
    void reset() {
        seen.clear();
        untrusted = false;
        pinMismatch = false;
    }
};

// Sets the options every request of a transfer has: the connect deadline, the stall limit while bytes move, no
// signals, every socket watched by watchdog, a cancel ending the request at once (the progress callback polls
// request.cancelRequested; an upload may install its own), the certificate check into check, and no .netrc.
// caFile must outlive the handle.
void SetTransferOptions(CURL* handle, const PublishRequest& request, TransferWatchdog* watchdog,
                        CertificateCheck* check, const std::string& caFile);

// An upload's progress: a cancel ends it at once, bytes the server took restart the stall clock and go to
// request->progress, counted over a set of files: before is what earlier files of the set sent, setTotal the set's
// size (0: this upload's size).
struct UploadProgress {
    const PublishRequest* request = nullptr;
    TransferWatchdog* watchdog = nullptr;
    std::uint64_t before = 0;
    std::uint64_t setTotal = 0;
    curl_off_t lastSent = 0;
};
// Installs progress as the handle's progress callback (after SetTransferOptions).
void SetUploadProgress(CURL* handle, UploadProgress* progress);

// Throws UntrustedCertificate when the handshake refused the certificate (it did not match the pin, or no trusted
// authority vouches for it); returns otherwise. server names the server in the message.
void ThrowIfCertificateRefused(const CertificateCheck& check, const std::string& server, CURLcode code);

} // namespace optiloom

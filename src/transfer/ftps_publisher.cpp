// FTP over explicit TLS through libcurl: "AUTH TLS" before the login, TLS on every data connection, the
// certificate verified against the system's trust store or pinned by its SHA256 fingerprint, STOR to a
// temporary name and RNFR/RNTO over the live page.
#include "publisher.h"
#include "utils/conversions.h"
#include "utils/percent_coding.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
#include <mutex>

namespace optiloom {

namespace {

void initCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the TLS handshake saw, filled in by the verification hook below.
struct CertificateCheck {
    std::string pinned;
    std::string seen;
    bool untrusted = false;
    bool pinMismatch = false;
};

std::string certificateFingerprint(X509* certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (certificate == nullptr || X509_digest(certificate, EVP_sha256(), digest, &length) != 1) {
        return {};
    }
    std::string text = "SHA256:";
    for (unsigned int i = 0; i < length; ++i) {
        if (i > 0) {
            text += ':';
        }
        AppendHexByte(text, digest[i]);
    }
    return text;
}

// Replaces OpenSSL's chain check: a pinned certificate is the only one accepted, otherwise the chain must verify
// against the trust store. Either way the handshake stops before the login when the check fails.
int verifyCertificate(X509_STORE_CTX* store, void* argument) {
    auto* check = static_cast<CertificateCheck*>(argument);
    check->seen = certificateFingerprint(X509_STORE_CTX_get0_cert(store));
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

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Curl = std::unique_ptr<CURL, CurlDeleter>;
using List = std::unique_ptr<curl_slist, ListDeleter>;

std::string percentEncodePath(std::string_view path) {
    return PercentEncode(path, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
               c == '_' || c == '~' || c == '/';
    });
}

// The last line the server answered with: its own words for a refusal.
int recordReply(CURL*, curl_infotype type, char* data, size_t size, void* argument) {
    if (type == CURLINFO_HEADER_IN) {
        std::string line(data, size);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.pop_back();
        }
        if (!line.empty()) {
            *static_cast<std::string*>(argument) = line;
        }
    }
    return 0;
}

struct Upload {
    std::string_view page;
    size_t offset = 0;
    const PublishRequest* request = nullptr;
};

size_t readPage(char* buffer, size_t size, size_t count, void* argument) {
    auto* upload = static_cast<Upload*>(argument);
    const size_t length = std::min(size * count, upload->page.size() - upload->offset);
    std::copy_n(upload->page.data() + upload->offset, length, buffer);
    upload->offset += length;
    return length;
}

int reportProgress(void* argument, curl_off_t, curl_off_t, curl_off_t total, curl_off_t sent) {
    auto* upload = static_cast<Upload*>(argument);
    if (upload->request->cancelRequested && upload->request->cancelRequested()) {
        return 1;
    }
    if (upload->request->progress && total > 0 && sent > 0) {
        upload->request->progress(static_cast<std::uint64_t>(sent), static_cast<std::uint64_t>(total));
    }
    return 0;
}

size_t collectText(char* data, size_t size, size_t count, void* argument) {
    static_cast<std::string*>(argument)->append(data, size * count);
    return size * count;
}

class FtpSession {
public:
    explicit FtpSession(const PublishRequest& request) : m_request(request), m_dest(request.destination) {
        initCurl();
        if (request.password.empty()) {
            throw PublishError(PublishFailure::NoPassword, "A password is needed to log in as " +
                                                               InQuotes(m_dest.user) + " on " +
                                                               InQuotes(ServerName(m_dest)));
        }
        m_check.pinned = request.pinnedCertificate;
    }

    // A fresh handle for one request to path (relative to the destination's folder).
    Curl start(std::string_view path) {
        Curl curl(curl_easy_init());
        if (!curl) {
            throw PublishError(PublishFailure::Server, "Cannot start an FTP session (out of memory)");
        }
        m_reply.clear();
        m_check.seen.clear();
        m_check.untrusted = false;
        m_check.pinMismatch = false;
        CURL* handle = curl.get();
        std::string folder = m_dest.folder;
        // The folder is relative to the login folder; an absolute one starts with an encoded "/".
        std::string encoded =
            folder.starts_with('/') ? "%2F" + percentEncodePath(folder.substr(1)) : percentEncodePath(folder);
        m_url = "ftp://" + m_dest.host + ":" + std::to_string(m_dest.port) + "/" + encoded + percentEncodePath(path);
        curl_easy_setopt(handle, CURLOPT_URL, m_url.c_str());
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(handle, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(handle, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
        curl_easy_setopt(handle, CURLOPT_USERNAME, m_dest.user.c_str());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, m_request.password.c_str());
        curl_easy_setopt(handle, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, m_request.timeoutSeconds);
        curl_easy_setopt(handle, CURLOPT_FTP_RESPONSE_TIMEOUT, m_request.timeoutSeconds);
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, setUpTls);
        curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, &m_check);
        if (!m_request.pinnedCertificate.empty()) {
            // The pin is checked in the handshake instead; host names do not matter for the one certificate.
            curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 0L);
            curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
        } else if (!m_request.caCertFile.empty()) {
            m_caFile = m_request.caCertFile.string();
            curl_easy_setopt(handle, CURLOPT_CAINFO, m_caFile.c_str());
        }
        curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, recordReply);
        curl_easy_setopt(handle, CURLOPT_DEBUGDATA, &m_reply);
        curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
        return curl;
    }

    // Runs the request; a failure becomes a PublishError in plain words.
    void perform(CURL* handle, std::string_view doing) {
        const CURLcode code = curl_easy_perform(handle);
        if (code != CURLE_OK) {
            fail(code, doing);
        }
    }

    [[noreturn]] void fail(CURLcode code, std::string_view doing) {
        const std::string server = InQuotes(ServerName(m_dest));
        const std::string says = m_reply.empty() ? std::string() : " The server said: " + InQuotes(m_reply);
        if (m_check.pinMismatch) {
            throw PublishError(PublishFailure::UntrustedCertificate,
                               "WARNING: THE CERTIFICATE OF " + server +
                                   " IS NOT THE ONE YOU TRUSTED. Nothing was sent. It now shows " + m_check.seen +
                                   ", not " + m_request.pinnedCertificate +
                                   ". Someone may be intercepting the connection, or the host replaced its "
                                   "certificate; ask your host which one is right",
                               m_check.seen);
        }
        if (m_check.untrusted || code == CURLE_PEER_FAILED_VERIFICATION) {
            throw PublishError(PublishFailure::UntrustedCertificate,
                               "The certificate of " + server +
                                   " is not vouched for by any authority this computer trusts (it may be "
                                   "self-signed, or made for another host name). Nothing was sent. Its fingerprint "
                                   "is " +
                                   m_check.seen + "; compare it with the one your host publishes before trusting it",
                               m_check.seen);
        }
        switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            throw PublishError(PublishFailure::HostNotFound,
                               "The host " + InQuotes(m_dest.host) + " was not found: check its name");
        case CURLE_COULDNT_CONNECT:
            throw PublishError(PublishFailure::ConnectionRefused,
                               "Cannot connect to " + server +
                                   ": the connection was refused. Check the host name and the port");
        case CURLE_OPERATION_TIMEDOUT:
            throw PublishError(PublishFailure::ConnectionRefused, "The server " + server + " did not answer within " +
                                                                      std::to_string(m_request.timeoutSeconds) +
                                                                      " seconds");
        case CURLE_USE_SSL_FAILED:
            throw PublishError(PublishFailure::Server,
                               "The server " + server +
                                   " does not offer FTP over TLS (AUTH TLS), so the password would travel "
                                   "unencrypted; nothing was sent. Ask your host for SFTP or FTP over TLS." +
                                   says);
        case CURLE_LOGIN_DENIED:
            throw PublishError(PublishFailure::LoginRefused, "The server " + server + " refused the login of user " +
                                                                 InQuotes(m_dest.user) +
                                                                 ": wrong user name or password." + says);
        case CURLE_REMOTE_ACCESS_DENIED:
            throw PublishError(PublishFailure::FolderMissing,
                               "The remote folder " + InQuotes(m_dest.folder.empty() ? "." : m_dest.folder) +
                                   " does not exist on " + server + " or cannot be entered." + says);
        case CURLE_ABORTED_BY_CALLBACK:
            throw PublishError(PublishFailure::Cancelled,
                               "Publishing was cancelled; the page on the server is unchanged");
        default:
            throw PublishError(PublishFailure::Server, "FTP over TLS failed while " + std::string(doing) + ": " +
                                                           curl_easy_strerror(code) + "." + says);
        }
    }

    // Best effort: removes a temporary file after a failed or cancelled upload, on a connection of its own.
    void removeQuietly(std::string_view folder, std::string_view name) noexcept {
        try {
            Curl curl = start(folder);
            List commands(curl_slist_append(nullptr, ("DELE " + std::string(name)).c_str()));
            curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
            curl_easy_setopt(curl.get(), CURLOPT_QUOTE, commands.get());
            curl_easy_perform(curl.get());
        } catch (...) {
        }
    }

private:
    const PublishRequest& m_request;
    const PublishDestination& m_dest;
    CertificateCheck m_check;
    std::string m_reply;
    std::string m_url;
    std::string m_caFile;
};

} // namespace

PublishResult PublishFtpTls(const PublishRequest& request, std::string_view page) {
    const std::string name = CheckRemoteName(request.remoteName);
    const std::string folder = RemoteFolderOf(name);
    const std::string base = RemoteBaseName(name);
    const std::string temporary = RemoteBaseName(TemporaryRemoteName(name));

    FtpSession session(request);
    Curl curl = session.start(folder + temporary);
    CURL* handle = curl.get();
    Upload upload{page, 0, &request};
    // After the STOR, in the folder of the page: one rename over the live page.
    List rename(curl_slist_append(nullptr, ("RNFR " + temporary).c_str()));
    curl_slist_append(rename.get(), ("RNTO " + base).c_str());
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, readPage);
    curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
    curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(page.size()));
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, reportProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &upload);
    curl_easy_setopt(handle, CURLOPT_POSTQUOTE, rename.get());
    const CURLcode code = curl_easy_perform(handle);
    if (code != CURLE_OK) {
        // Once the login succeeded the temporary file may exist, partly written or never renamed.
        long response = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response);
        const bool loggedIn = code == CURLE_ABORTED_BY_CALLBACK || code == CURLE_QUOTE_ERROR ||
                              code == CURLE_UPLOAD_FAILED || code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR ||
                              code == CURLE_PARTIAL_FILE || code == CURLE_OPERATION_TIMEDOUT;
        try {
            session.fail(code, "uploading the page");
        } catch (const PublishError&) {
            if (loggedIn) {
                session.removeQuietly(folder, temporary);
            }
            throw;
        }
    }
    PublishResult result;
    result.bytes = page.size();
    return result;
}

std::vector<std::string> ListFtpTls(const PublishRequest& request) {
    FtpSession session(request);
    Curl curl = session.start("");
    std::string listing;
    curl_easy_setopt(curl.get(), CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collectText);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &listing);
    session.perform(curl.get(), "listing the remote folder");
    std::vector<std::string> names;
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find('\n', start);
        if (end == std::string::npos) {
            end = listing.size();
        }
        std::string line = listing.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty() && line != "." && line != "..") {
            names.push_back(line);
        }
        start = end + 1;
    }
    return names;
}

} // namespace optiloom

// FTP over explicit TLS through libcurl: "AUTH TLS" before the login, TLS on every data connection, the
// certificate verified against the system's trust store or pinned by its SHA256 fingerprint, STOR to a
// temporary name and RNFR/RNTO over the live page.
#include "connect.h"
#include "publisher.h"
#include "watchdog.h"

#include "publish/remote_mode.h"
#include "utils/conversions.h"
#include "utils/percent_coding.h"
#include "utils/text_lines.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <mutex>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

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

// What the server answered: its last line (its own words for a refusal) and every line (MLST facts).
struct Replies {
    std::string last;
    std::vector<std::string> lines;
};

// The lines of a server's text, whether it ends them with CR LF or LF alone, empty ones left out.
std::vector<std::string> nonEmptyLines(std::string_view text) {
    std::vector<std::string> lines;
    for (const std::string_view line : SplitLines(text)) {
        if (!line.empty()) {
            lines.emplace_back(line);
        }
    }
    return lines;
}

// curl may hand over several lines of a reply at once (MLST's facts come inside a multi-line reply).
int recordReply(CURL*, curl_infotype type, char* data, size_t size, void* argument) {
    if (type == CURLINFO_HEADER_IN) {
        auto* replies = static_cast<Replies*>(argument);
        for (std::string& line : nonEmptyLines(std::string_view(data, size))) {
            replies->last = line;
            replies->lines.push_back(std::move(line));
        }
    }
    return 0;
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

// The permission bits MLST reports as "unix.mode=0640;" among its facts; nullopt when it reports none.
std::optional<std::uint32_t> unixMode(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (const std::optional<std::uint32_t> mode = ModeFromMlstFacts(line)) {
            return mode;
        }
    }
    return std::nullopt;
}

std::string octal(std::uint32_t mode) {
    std::string text;
    for (int shift = 9; shift >= 0; shift -= 3) {
        text += static_cast<char>('0' + ((mode >> shift) & 7));
    }
    return text;
}

struct Upload {
    std::string_view page;
    size_t offset = 0;
    const PublishRequest* request = nullptr;
    TransferWatchdog* watchdog = nullptr;
    curl_off_t lastSent = 0;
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
    if (sent > upload->lastSent) {
        upload->lastSent = sent;
        upload->watchdog->progressed();
        if (upload->request->progress && total > 0) {
            upload->request->progress(static_cast<std::uint64_t>(sent), static_cast<std::uint64_t>(total));
        }
    }
    return 0;
}

// Requests other than the upload: a cancel still ends them at once.
int checkCancel(void* argument, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* request = static_cast<const PublishRequest*>(argument);
    return request->cancelRequested && request->cancelRequested() ? 1 : 0;
}

size_t collectText(char* data, size_t size, size_t count, void* argument) {
    static_cast<std::string*>(argument)->append(data, size * count);
    return size * count;
}

class FtpSession {
public:
    FtpSession(const PublishRequest& request, TransferWatchdog& watchdog)
        : m_request(request), m_dest(request.destination), m_watchdog(&watchdog), m_password(request.password) {
        initCurl();
        if (m_password.empty() && request.askSecret) {
            watchdog.setStallClock(false);
            m_password = request.askSecret(SecretKind::Password).value_or("");
            watchdog.setStallClock(true);
        }
        if (m_password.empty()) {
            throw PublishError(PublishFailure::NoPassword, "A password is needed to log in as " +
                                                               InQuotes(m_dest.user) + " on " +
                                                               InQuotes(ServerName(m_dest)));
        }
        m_check.pinned = request.pinnedCertificate;
    }

    TransferWatchdog& watchdog() { return *m_watchdog; }
    const Replies& replies() const { return m_reply; }

    // A fresh handle for one request to path (relative to the destination's folder).
    Curl start(std::string_view path) {
        Curl curl(curl_easy_init());
        if (!curl) {
            throw PublishError(PublishFailure::Server, "Cannot start an FTP session (out of memory)");
        }
        m_reply = Replies{};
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
        curl_easy_setopt(handle, CURLOPT_PASSWORD, m_password.c_str());
        curl_easy_setopt(handle, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, m_request.connectTimeoutSeconds);
        curl_easy_setopt(handle, CURLOPT_FTP_RESPONSE_TIMEOUT, m_request.timeoutSeconds);
        // No byte moved for the stall limit ends a transfer; the watchdog does the same for the whole request.
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, m_request.timeoutSeconds);
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, openSocket);
        curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, m_watchdog);
        curl_easy_setopt(handle, CURLOPT_CLOSESOCKETFUNCTION, closeSocket);
        curl_easy_setopt(handle, CURLOPT_CLOSESOCKETDATA, m_watchdog);
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, checkCancel);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &m_request);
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

    // Runs a request the publish can do without: false when the server refused it; a cancel, a stall or a lost
    // connection still ends the publish as perform() does.
    bool performIfTaken(CURL* handle, std::string_view doing) {
        const CURLcode code = curl_easy_perform(handle);
        if (code == CURLE_OK) {
            m_watchdog->progressed();
            return true;
        }
        const bool answered = !m_reply.last.empty() && m_reply.last[0] >= '4' && m_reply.last[0] <= '5';
        if (!answered || m_watchdog->fired() != TransferWatchdog::Reason::None || code == CURLE_ABORTED_BY_CALLBACK ||
            code == CURLE_OPERATION_TIMEDOUT) {
            fail(code, doing, handle);
        }
        m_watchdog->progressed();
        return false;
    }

    // Runs the request; a failure becomes a PublishError in plain words.
    void perform(CURL* handle, std::string_view doing) {
        const CURLcode code = curl_easy_perform(handle);
        if (code != CURLE_OK) {
            fail(code, doing, handle);
        }
        m_watchdog->progressed();
    }

    [[noreturn]] void fail(CURLcode code, std::string_view doing, CURL* handle) {
        const std::string server = InQuotes(ServerName(m_dest));
        const std::string says = m_reply.last.empty() ? std::string() : " The server said: " + InQuotes(m_reply.last);
        const TransferWatchdog::Reason fired = m_watchdog->fired();
        curl_off_t connectedAfter = 0;
        curl_easy_getinfo(handle, CURLINFO_CONNECT_TIME_T, &connectedAfter);
        if (fired == TransferWatchdog::Reason::Cancelled || code == CURLE_ABORTED_BY_CALLBACK) {
            ThrowCancelled();
        }
        if (fired == TransferWatchdog::Reason::Stalled || (code == CURLE_OPERATION_TIMEDOUT && connectedAfter > 0)) {
            throw PublishError(PublishFailure::Stalled, "The server " + server + " stopped answering (nothing for " +
                                                            std::to_string(m_request.timeoutSeconds) +
                                                            " seconds); the page on the server is unchanged");
        }
        if (m_reply.last.starts_with("452") || m_reply.last.starts_with("552")) {
            throw PublishError(PublishFailure::DiskFull,
                               "The server has no room left for the page: it said " + InQuotes(m_reply.last) +
                                   ". Free some space on your web host; the page on the server is unchanged");
        }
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
                                                                      std::to_string(m_request.connectTimeoutSeconds) +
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
        default:
            throw PublishError(PublishFailure::Server, "FTP over TLS failed while " + std::string(doing) + ": " +
                                                           curl_easy_strerror(code) + "." + says);
        }
    }

    // Best effort: removes a temporary file after a failed or cancelled upload, on a connection of its own
    // watched by a watchdog of its own with a short limit (the window ends the helper a second after a cancel).
    // True when it was removed.
    bool removeQuietly(std::string_view folder, std::string_view name) noexcept {
        TransferWatchdog cleanup(nullptr, std::chrono::milliseconds(800));
        TransferWatchdog* const main = std::exchange(m_watchdog, &cleanup);
        bool removed = false;
        try {
            Curl curl = start(folder);
            List commands(curl_slist_append(nullptr, ("DELE " + std::string(name)).c_str()));
            curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
            curl_easy_setopt(curl.get(), CURLOPT_QUOTE, commands.get());
            curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 1L);
            removed = curl_easy_perform(curl.get()) == CURLE_OK;
        } catch (const Error&) {
            removed = false;
        }
        m_watchdog = main;
        return removed;
    }

private:
    const PublishRequest& m_request;
    const PublishDestination& m_dest;
    TransferWatchdog* m_watchdog;
    std::string m_password;
    CertificateCheck m_check;
    Replies m_reply;
    std::string m_url;
    std::string m_caFile;
};

// The names of a listing, without the folder itself and its parent.
std::vector<std::string> splitListing(std::string_view listing) {
    std::vector<std::string> names = nonEmptyLines(listing);
    std::erase_if(names, [](const std::string& name) { return name == "." || name == ".."; });
    return names;
}

// The live page's permission bits from the server's long listing of it ("-rw-r----- 1 me www ..."), for servers
// without MLST's unix.mode (vsftpd, most shared hosts); nullopt when the listing has another shape or the server
// does not list single files.
std::optional<std::uint32_t> modeFromListing(FtpSession& session, const std::string& folder, const std::string& base) {
    Curl curl = session.start(folder);
    std::string listing;
    const std::string command = "LIST " + base;
    curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, command.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collectText);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &listing);
    if (!session.performIfTaken(curl.get(), "asking the page's permissions")) {
        return std::nullopt;
    }
    const std::vector<std::string> lines = splitListing(listing);
    // Exactly one line, and it names the page: anything else is not a listing of this one file.
    if (lines.size() != 1 || !lines.front().ends_with(" " + base)) {
        return std::nullopt;
    }
    return ModeFromListLine(lines.front());
}

// Lists the page's folder and asks for the live page's facts (MLST) on the same connection: the names there,
// and the live page's permission bits when the server reports them.
std::vector<std::string> lookAround(FtpSession& session, const std::string& folder, const std::string& base,
                                    std::optional<std::uint32_t>& mode) {
    Curl curl = session.start(folder);
    std::string listing;
    // A page that does not exist yet makes MLST fail; "*" lets the listing go on.
    List facts(curl_slist_append(nullptr, ("*MLST " + base).c_str()));
    curl_easy_setopt(curl.get(), CURLOPT_QUOTE, facts.get());
    curl_easy_setopt(curl.get(), CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collectText);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &listing);
    session.perform(curl.get(), "listing the remote folder");
    mode = unixMode(session.replies().lines);
    std::vector<std::string> names = splitListing(listing);
    if (!mode && std::find(names.begin(), names.end(), base) != names.end()) {
        mode = modeFromListing(session, folder, base);
    }
    return names;
}

// The modification time of a file in folder (MDTM), 0 when the server does not say.
std::int64_t modifiedAt(FtpSession& session, const std::string& folder, const std::string& name) {
    Curl curl = session.start(folder + name);
    curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_FILETIME, 1L);
    session.perform(curl.get(), "asking a file's age");
    long time = -1;
    curl_easy_getinfo(curl.get(), CURLINFO_FILETIME, &time);
    return time > 0 ? time : 0;
}

void removeLeftovers(FtpSession& session, const PublishRequest& request, const UploadPlan& plan,
                     const std::string& folder, const std::string& base, const std::vector<std::string>& names) {
    const std::int64_t anHourAgo = static_cast<std::int64_t>(std::time(nullptr)) - 3600;
    std::vector<RemoteEntry> entries;
    for (const std::string& name : names) {
        if (IsTemporaryNameOf(name, base)) {
            entries.push_back({name, name == RemoteBaseName(plan.leftover) ? 0 : modifiedAt(session, folder, name)});
        }
    }
    for (const std::string& name : LeftoversToRemove(entries, base, plan.leftover, anHourAgo)) {
        Curl curl = session.start(folder);
        List commands(curl_slist_append(nullptr, ("DELE " + name).c_str()));
        curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_QUOTE, commands.get());
        session.perform(curl.get(), "removing a leftover temporary file");
        if (request.removedLeftover) {
            request.removedLeftover(folder + name);
        }
    }
}

} // namespace

PublishResult PublishFtpTls(const PublishRequest& request, std::string_view page, UploadPlan& plan) {
    const std::string name = CheckRemoteName(request.remoteName);
    const std::string folder = RemoteFolderOf(name);
    const std::string base = RemoteBaseName(name);
    const std::string temporary = RemoteBaseName(plan.temporary);

    TransferWatchdog watchdog(request.cancelRequested, std::chrono::seconds(request.timeoutSeconds));
    FtpSession session(request, watchdog);
    std::optional<std::uint32_t> mode;
    removeLeftovers(session, request, plan, folder, base, lookAround(session, folder, base, mode));

    Curl curl = session.start(folder + temporary);
    CURL* handle = curl.get();
    Upload upload{page, 0, &request, &watchdog};
    // After the STOR, in the folder of the page: the live page's mode where the server takes SITE CHMOD (one
    // that does not keeps its default), then one rename over the live page.
    List after;
    if (mode) {
        after.reset(curl_slist_append(nullptr, ("*SITE CHMOD " + octal(*mode) + " " + temporary).c_str()));
    }
    curl_slist* commands = curl_slist_append(after.get(), ("RNFR " + temporary).c_str());
    if (!after) {
        after.reset(commands);
    }
    curl_slist_append(after.get(), ("RNTO " + base).c_str());
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, readPage);
    curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
    curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(page.size()));
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, reportProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &upload);
    curl_easy_setopt(handle, CURLOPT_POSTQUOTE, after.get());
    plan.temporaryMayRemain = true;
    watchdog.setCooperative(true);
    const CURLcode code = curl_easy_perform(handle);
    watchdog.setCooperative(false);
    if (code != CURLE_OK) {
        try {
            session.fail(code, "uploading the page", handle);
        } catch (const PublishError& error) {
            curl.reset();
            // A stalled server would not answer the removal either; the next publish removes the file.
            if (error.failure() != PublishFailure::Stalled && session.removeQuietly(folder, temporary)) {
                plan.temporaryMayRemain = false;
            }
            throw;
        }
    }
    plan.temporaryMayRemain = false;
    PublishResult result;
    result.bytes = page.size();
    return result;
}

std::vector<std::string> ListFtpTls(const PublishRequest& request) {
    TransferWatchdog watchdog(request.cancelRequested, std::chrono::seconds(request.timeoutSeconds));
    FtpSession session(request, watchdog);
    Curl curl = session.start("");
    std::string listing;
    curl_easy_setopt(curl.get(), CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collectText);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &listing);
    session.perform(curl.get(), "listing the remote folder");
    return splitListing(listing);
}

} // namespace optiloom

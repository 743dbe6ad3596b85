// S3-compatible object storage through libcurl: every request signed with AWS Signature Version 4
// (CURLOPT_AWS_SIGV4), the body's SHA-256 sent in x-amz-content-sha256 (libcurl 7.88 leaves it out), keys and
// query parameters written as the signature canonicalises them, certificates checked as for FTP over TLS.
#include "connect.h"
#include "curl_support.h"
#include "publish_lock.h"
#include "publisher.h"
#include "s3_address.h"
#include "s3_credentials.h"
#include "s3_reply.h"
#include "utils/conversions.h"
#include "utils/errors.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace optiloom {

namespace {

// Attempts per request in perform: a busy storage gets two more tries, after pauses of 1 and 2
// seconds.
constexpr int kTries = 3;
// A reply longer than 8 MiB is cut off in takeReply, and libcurl then ends the transfer with a
// write error.
constexpr std::size_t kMaxReplyBytes = 8u * 1024u * 1024u;
// Read size for hashing a body. A 600 KiB file is hashed in pieces of 256, 256 and 88 KiB, with a
// cancel check after each read.
constexpr std::size_t kPiece = 256u * 1024u;

// A request body: a local file read in pieces at any offset (a retry starts again), or bytes in memory.
class Body {
public:
    // m_content refers to file.content, so the PublishFile must outlive the Body. An empty source
    // means the body is that in-memory content.
    explicit Body(const PublishFile& file) : m_content(file.content) {
        if (file.source.empty()) {
            m_size = m_content.size();
            return;
        }
        m_fd = ::open(file.source.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status {};
        if (m_fd < 0 || ::fstat(m_fd, &status) != 0) {
            const int error = errno;
            close();
            throw FileError("Cannot open file", file.source, SystemReason(error));
        }
        m_path = file.source;
        // The size is fixed when the file is opened. Bytes appended later are never sent, and a
        // file that shrinks makes read throw.
        m_size = static_cast<std::uint64_t>(status.st_size);
    }
    ~Body() { close(); }
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;

    std::uint64_t size() const { return m_size; }
    std::uint64_t offset() const { return m_offset; }
    void rewind() { m_offset = 0; }

    // Up to length bytes from the current offset; 0 at the end.
    std::size_t read(char* buffer, std::size_t length) {
        // Clamping to the bytes left makes a read at the end return 0, which both libcurl and
        // sha256 take as the end of the body.
        length = static_cast<std::size_t>(std::min<std::uint64_t>(length, m_size - m_offset));
        if (length == 0) {
            return 0;
        }
        if (m_fd < 0) {
            std::copy_n(m_content.data() + m_offset, length, buffer);
        } else {
            // pread reads at m_offset without moving a shared file position, so rewind alone is
            // enough to restart a retry or the hash.
            const ssize_t got = ::pread(m_fd, buffer, length, static_cast<off_t>(m_offset));
            if (got <= 0) {
                throw FileError("Cannot read file", m_path, got < 0 ? SystemReason(errno) : "it became shorter");
            }
            length = static_cast<std::size_t>(got);
        }
        m_offset += length;
        return length;
    }

    // The SHA-256 of the whole body in lower-case hex; cancelRequested is asked between pieces.
    std::string sha256(const std::function<bool()>& cancelRequested) {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
        std::string piece(kPiece, '\0');
        // Rewinding before and after hashing leaves the offset at 0, ready for libcurl's reads.
        rewind();
        while (const std::size_t got = read(piece.data(), piece.size())) {
            if (cancelRequested && cancelRequested()) {
                ThrowCancelled();
            }
            EVP_DigestUpdate(context.get(), piece.data(), got);
        }
        rewind();
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context.get(), digest, &length);
        std::string hex;
        for (unsigned int i = 0; i < length; ++i) {
            AppendHexByte(hex, digest[i], HexCase::Lower);
        }
        return hex;
    }

private:
    void close() {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

    const std::string& m_content;
    std::filesystem::path m_path;
    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::uint64_t m_offset = 0;
};

// The SHA-256 of nothing, for requests without a body.
constexpr const char* kEmptySha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// One request: what it does to which key, and what it sends.
struct S3Call {
    std::string method = "GET";
    std::string key; // empty for the bucket itself
    std::vector<std::pair<std::string, std::string>> query;
    std::vector<std::string> headers;
    // The body is not owned here. A non-null body turns the request into an upload, whatever
    // method says.
    Body* body = nullptr;
    // A phrase used after "while" in error messages and in the failure's context.
    std::string doing;
};

// State handed to the libcurl callbacks of one attempt. A fresh one for each try starts with an
// empty reply.
struct Exchange {
    Body* body = nullptr;
    std::string reply;
    bool replyTooLong = false;
    // Progress over the whole set.
    UploadProgress progress;
    // Holds the message of a FileError thrown while libcurl read the body, since exceptions must
    // not cross libcurl's C callbacks.
    std::string readError;
};

size_t sendBody(char* buffer, size_t size, size_t count, void* argument) {
    auto* exchange = static_cast<Exchange*>(argument);
    try {
        return exchange->body->read(buffer, size * count);
    } catch (const FileError& error) {
        exchange->readError = error.what();
        // Aborting the transfer is the only way to report a read failure to libcurl.
        return CURL_READFUNC_ABORT;
    }
}

size_t takeReply(char* data, size_t size, size_t count, void* argument) {
    auto* exchange = static_cast<Exchange*>(argument);
    // Returning fewer bytes than offered makes libcurl stop the transfer.
    if (exchange->reply.size() + size * count > kMaxReplyBytes) {
        exchange->replyTooLong = true;
        return 0;
    }
    exchange->reply.append(data, size * count);
    return size * count;
}

class S3Session {
public:
    // Setup runs in dependency order: credentials and region first, then the endpoint from the
    // region, then the addressing from the endpoint and the bucket (the destination's host). Any
    // failure throws before a connection is made.
    S3Session(const PublishRequest& request, TransferWatchdog& watchdog)
        : m_request(request), m_dest(request.destination), m_watchdog(watchdog) {
        InitCurl();
        S3CredentialSources sources;
        sources.addressKeyId = m_dest.user;
        sources.givenSecret = request.password;
        sources.profile = request.s3.profile;
        sources.environment = [](const char* name) -> std::optional<std::string> {
            const char* value = std::getenv(name);
            return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
        };
        if (const char* home = std::getenv("HOME")) {
            sources.home = home;
        }
        // The key id passed in is not used; the user is simply asked for the secret. The stall
        // clock stops while the question waits, so a slow answer does not fire the watchdog.
        sources.keptSecret = [this](const std::string&) -> std::optional<std::string> {
            if (!m_request.askSecret) {
                return std::nullopt;
            }
            m_watchdog.setStallClock(false);
            std::optional<std::string> secret = m_request.askSecret(SecretKind::Password);
            m_watchdog.setStallClock(true);
            return secret;
        };
        m_credentials = ResolveS3Credentials(sources);
        m_region = ResolveS3Region(request.s3.region, sources);
        m_endpoint = ParseS3Endpoint(request.s3.endpoint, m_region);
        m_pathStyle = UsesPathStyle(m_endpoint, m_dest.host, request.s3.addressing);
        // CURLOPT_AWS_SIGV4 takes provider1:provider2:region:service, so region eu-west-1 gives
        // "aws:amz:eu-west-1:s3".
        m_signing = "aws:amz:" + m_region + ":s3";
        m_check.pinned = request.pinnedCertificate;
        m_caFile = request.caCertFile.string();
        m_curl.reset(curl_easy_init());
        if (!m_curl) {
            throw PublishError(PublishFailure::Server, "Cannot start a connection to the storage (out of memory)");
        }
    }

    // With folder "site/" and name "index.html", the key is "site/index.html"; nothing is inserted
    // between the two.
    std::string key(std::string_view name) const { return m_dest.folder + std::string(name); }
    const std::string& prefix() const { return m_dest.folder; }

    // Runs the call, trying again a little later while the storage is busy; the reply's body on success.
    std::string perform(const S3Call& call, std::uint64_t doneBefore = 0, std::uint64_t total = 0) {
        // Each attempt builds a new Exchange. A transport failure throws from once and is not
        // retried; only a non-2xx status that IsS3Retryable accepts is tried again.
        for (int attempt = 1;; ++attempt) {
            Exchange exchange;
            exchange.body = call.body;
            exchange.progress = {&m_request, &m_watchdog, doneBefore, total};
            const long status = once(call, exchange);
            if (status >= 200 && status < 300) {
                m_watchdog.progressed();
                return std::move(exchange.reply);
            }
            const S3ErrorReply reply = ParseS3Error(exchange.reply);
            if (attempt < kTries && IsS3Retryable(status, reply)) {
                pause(std::chrono::seconds(attempt));
                continue;
            }
            // The last attempt's status and parsed error reach the caller, together with the
            // bucket, prefix, key id, endpoint and region.
            throw S3Failure(status, reply, context(call.doing));
        }
    }

private:
    S3Context context(const std::string& doing) const {
        return {m_dest.host, m_dest.folder, m_credentials.keyId, S3EndpointText(m_endpoint), m_region, doing};
    }

    // Waits before a retry, ending early on a cancel.
    void pause(std::chrono::seconds length) {
        const auto until = std::chrono::steady_clock::now() + length;
        while (std::chrono::steady_clock::now() < until) {
            if (m_request.cancelRequested && m_request.cancelRequested()) {
                ThrowCancelled();
            }
            // The wait counts as progress so the stall clock does not fire during it, and cancel
            // is checked every 20 ms.
            m_watchdog.progressed();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // One try: the HTTP status, or a PublishError for a request that got no answer.
    long once(const S3Call& call, Exchange& exchange) {
        CURL* handle = m_curl.get();
        // A reset keeps the connection, so the requests of one publish share it.
        curl_easy_reset(handle);
        // Each try starts with a clean certificate check, so any refusal it reports belongs to
        // this try.
        m_check.reset();
        const std::string url = S3RequestUrl(m_endpoint, m_dest.host, m_pathStyle, call.key, call.query);
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        // Only the endpoint's scheme is allowed for this handle.
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, m_endpoint.https ? "https" : "http");
        SetTransferOptions(handle, m_request, &m_watchdog, &m_check, m_caFile);
        curl_easy_setopt(handle, CURLOPT_AWS_SIGV4, m_signing.c_str());
        // The key id goes apart from the secret: a key id may hold ":" ("test:tester").
        curl_easy_setopt(handle, CURLOPT_USERNAME, m_credentials.keyId.c_str());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, m_credentials.secret.c_str());
        // A request without a body sends the hash of nothing. A body is hashed again on every
        // attempt, so the whole file is read once before it is sent.
        std::string hash = kEmptySha256;
        if (call.body != nullptr) {
            hash = call.body->sha256(m_request.cancelRequested);
            m_watchdog.progressed();
        }
        // The header list must stay alive through curl_easy_perform; it lives until the end of
        // this try.
        CurlList headers(curl_slist_append(nullptr, ("x-amz-content-sha256: " + hash).c_str()));
        if (!m_credentials.sessionToken.empty()) {
            curl_slist_append(headers.get(), ("x-amz-security-token: " + m_credentials.sessionToken).c_str());
        }
        for (const std::string& header : call.headers) {
            curl_slist_append(headers.get(), header.c_str());
        }
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, takeReply);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &exchange);
        if (call.body != nullptr) {
            SetUploadProgress(handle, &exchange.progress);
            call.body->rewind();
            // CURLOPT_UPLOAD makes the HTTP request a PUT of exactly the size given.
            curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(handle, CURLOPT_READFUNCTION, sendBody);
            curl_easy_setopt(handle, CURLOPT_READDATA, &exchange);
            curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(call.body->size()));
        } else if (call.method == "HEAD") {
            curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
        } else if (call.method != "GET") {
            curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, call.method.c_str());
        }
        // A completed exchange returns CURLE_OK whatever the HTTP status; only a failure to get an
        // answer goes to fail.
        const CURLcode code = curl_easy_perform(handle);
        if (code != CURLE_OK) {
            fail(code, call.doing, exchange);
        }
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        return status;
    }

    [[noreturn]] void fail(CURLcode code, const std::string& doing, const Exchange& exchange) {
        const TransferWatchdog::Reason fired = m_watchdog.fired();
        // Cancellation is checked first, so a cancel that aborted a transfer is never reported as
        // a connection error.
        if (fired == TransferWatchdog::Reason::Cancelled || code == CURLE_ABORTED_BY_CALLBACK) {
            ThrowCancelled();
        }
        if (!exchange.readError.empty()) {
            throw PublishError(PublishFailure::Server, exchange.readError + " while " + doing);
        }
        const std::string storage = InQuotes(S3EndpointText(m_endpoint));
        curl_off_t connectedAfter = 0;
        curl_easy_getinfo(m_curl.get(), CURLINFO_CONNECT_TIME_T, &connectedAfter);
        // A timeout after the connection was made counts as a stall. With a connect time of 0, the
        // timeout falls through to the connect-timeout message below.
        if (fired == TransferWatchdog::Reason::Stalled || (code == CURLE_OPERATION_TIMEDOUT && connectedAfter > 0)) {
            throw PublishError(PublishFailure::Stalled, "The storage " + storage + " stopped answering (nothing for " +
                                                            std::to_string(m_request.timeoutSeconds) +
                                                            " seconds) while " + doing +
                                                            "; the page there is unchanged");
        }
        ThrowIfCertificateRefused(m_check, storage, code);
        switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            // Path-style is suggested only with virtual-hosted addresses, where the bucket name is
            // part of the host being looked up.
            throw PublishError(PublishFailure::HostNotFound,
                               "The storage's host in " + storage +
                                   " was not found: check the endpoint and the region" +
                                   (m_pathStyle ? std::string() : ", or use path-style addresses"));
        case CURLE_COULDNT_CONNECT:
            throw PublishError(PublishFailure::ConnectionRefused,
                               "Cannot connect to " + storage +
                                   ": the connection was refused. Check the endpoint's host name and port");
        case CURLE_OPERATION_TIMEDOUT:
            throw PublishError(PublishFailure::ConnectionRefused, "The storage " + storage + " did not answer within " +
                                                                      std::to_string(m_request.connectTimeoutSeconds) +
                                                                      " seconds");
        default:
            throw PublishError(PublishFailure::Server, "The connection to the storage " + storage + " failed while " +
                                                           doing + ": " + curl_easy_strerror(code));
        }
    }

    const PublishRequest& m_request;
    const PublishDestination& m_dest;
    TransferWatchdog& m_watchdog;
    S3Credentials m_credentials;
    std::string m_region;
    S3Endpoint m_endpoint;
    bool m_pathStyle = true;
    std::string m_signing;
    CertificateCheck m_check;
    std::string m_caFile;
    Curl m_curl;
};

S3Call putCall(const PublishRequest& request, const PublishFile& file, const std::string& key, Body& body) {
    S3Call call;
    call.method = "PUT";
    call.key = key;
    call.body = &body;
    call.doing = "uploading " + InQuotes(file.remoteName);
    // A file without a type goes as application/octet-stream, and its cache lifetime then follows
    // from that type.
    const std::string type = file.contentType.empty() ? std::string("application/octet-stream") : file.contentType;
    call.headers.push_back("Content-Type: " + type);
    call.headers.push_back("Cache-Control: " + (file.cacheControl.empty() ? S3CacheControl(type) : file.cacheControl));
    // Only with publicRead does the object get the public-read canned ACL.
    if (request.s3.publicRead) {
        call.headers.push_back("x-amz-acl: public-read");
    }
    return call;
}

} // namespace

std::string S3CacheControl(std::string_view contentType) {
    // The prefix match ignores ASCII case: "TEXT/HTML; charset=utf-8" is cached 60 seconds, any
    // image/ type 604800 seconds (7 days), and everything else 86400 seconds (1 day).
    if (StartsWithIgnoreAsciiCase(contentType, "text/html")) {
        return "public, max-age=60";
    }
    if (StartsWithIgnoreAsciiCase(contentType, "image/")) {
        return "public, max-age=604800";
    }
    return "public, max-age=86400";
}

PublishResult PublishS3(const PublishRequest& request, const std::vector<PublishFile>& files) {
    if (files.empty()) {
        throw PublishError(PublishFailure::BadAddress, "There is nothing to publish");
    }
    for (const PublishFile& file : files) {
        // All names are checked before the lock is taken or any connection is made, so one bad
        // name means nothing is uploaded.
        CheckRemoteName(file.remoteName);
    }
    const std::filesystem::path folder = request.lockFolder.empty() ? PublishLockFolder() : request.lockFolder;
    // The lock is keyed on the destination and the last file's remote name, in the folder given or
    // else PublishLockFolder.
    const PublishLock lock(request.destination, files.back().remoteName, folder);

    TransferWatchdog watchdog(request.cancelRequested, std::chrono::seconds(request.timeoutSeconds));
    S3Session session(request, watchdog);
    std::vector<std::unique_ptr<Body>> bodies;
    std::uint64_t total = 0;
    // Every file is opened before the first upload, so a missing file fails with nothing changed.
    // The sizes add up to the total that progress reports against.
    for (const PublishFile& file : files) {
        bodies.push_back(std::make_unique<Body>(file));
        total += bodies.back()->size();
    }
    std::uint64_t done = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Uploads run one at a time in the order given. With sizes 100 and 50, total is 150 and
        // the second upload starts at done 100.
        session.perform(putCall(request, files[i], session.key(files[i].remoteName), *bodies[i]), done, total);
        done += bodies[i]->size();
    }
    PublishResult result;
    // Reached only when every upload succeeded, so done equals total.
    result.bytes = done;
    return result;
}

std::vector<std::string> ListS3(const PublishRequest& request) {
    TransferWatchdog watchdog(request.cancelRequested, std::chrono::seconds(request.timeoutSeconds));
    S3Session session(request, watchdog);
    std::vector<std::string> names;
    std::string token;
    do {
        S3Call list;
        // list-type 2 selects ListObjectsV2, and delimiter "/" keeps keys in deeper folders out of
        // keys. A continuation-token is added for each further page.
        list.query = {{"list-type", "2"}, {"delimiter", "/"}, {"prefix", session.prefix()}};
        if (!token.empty()) {
            list.query.emplace_back("continuation-token", token);
        }
        list.doing = "listing " + InQuotes(session.prefix().empty() ? "/" : session.prefix());
        const S3Listing listing = ParseS3Listing(session.perform(list));
        for (const std::string& key : listing.keys) {
            // A key no longer than the prefix, such as the folder's own placeholder "site/", gives
            // no name; every other key loses the prefix.
            if (key.size() > session.prefix().size()) {
                names.push_back(key.substr(session.prefix().size()));
            }
        }
        // Paging stops when the listing is not truncated or carries no token.
        token = listing.truncated ? listing.continuationToken : std::string();
    } while (!token.empty());

    // An in-memory file: empty source, fixed text, a random name under the prefix, and never
    // cached.
    const PublishFile probe{{},
                            "Optiloom checks that it may publish here; this object is removed at once.\n",
                            ".optiloom-probe-" + NewTemporaryToken(),
                            "text/plain",
                            "no-store"};
    Body body(probe);
    // Uploading and then deleting the probe proves that the key may write and delete here. It runs
    // after the listing, so the probe is never among the names.
    session.perform(putCall(request, probe, session.key(probe.remoteName), body));
    S3Call remove;
    remove.method = "DELETE";
    remove.key = session.key(probe.remoteName);
    remove.doing = "removing the probe " + InQuotes(probe.remoteName);
    session.perform(remove);
    return names;
}

} // namespace optiloom

// S3-compatible object storage on 127.0.0.1 for the publishing tests: OpenStack Swift with its s3api and tempauth
// middlewares (s3_server.py), all of it in one process in its own temporary folder, started by the test and
// stopped with it.
#pragma once

#include "support/http_client.h"
#include "test_servers.h"

#include <cctype>

namespace optiloom::test {

// S3 requests must carry a valid Signature Version 4 and the body's real SHA-256. What was stored is read back
// through Swift's own API, which shares nothing with the S3 signing under test.
class S3Server {
public:
    static constexpr const char* kKeyId = "test:tester";
    static constexpr const char* kSecret = "testing";

    struct Options {
        // The server's clock runs this many seconds ahead (as a client whose clock is wrong sees it).
        int clockOffsetSeconds = 0;
        // Buckets that refuse ACLs, as Amazon S3 does when the owner enforces object ownership.
        std::vector<std::string> aclsDisabled;
        // HTTPS with a fresh self-signed certificate (for 127.0.0.1 and localhost) instead of HTTP.
        bool tls = false;
    };

    S3Server() : S3Server(Options{}) {}
    explicit S3Server(const Options& options) {
        std::vector<std::string> command{"/usr/bin/python3", std::string(OPTILOOM_S3_SERVER_SCRIPT),
                                         (m_dir.path() / "swift").string()};
        if (options.clockOffsetSeconds != 0) {
            command.insert(command.end(), {"--clock-offset", std::to_string(options.clockOffsetSeconds)});
        }
        if (options.tls) {
            command.emplace_back("--tls");
        }
        for (const std::string& bucket : options.aclsDisabled) {
            command.insert(command.end(), {"--acls-disabled", bucket});
        }
        m_process = std::make_unique<ChildProcess>(command, m_dir.path() / "swift.log");
        const std::optional<std::string> ready = m_process->readLine(kServerStartLimit);
        if (!ready || !ready->starts_with("ready ")) {
            throw std::runtime_error("the S3 test server (OpenStack Swift) did not start within " +
                                     std::to_string(kServerStartLimit.count()) +
                                     " seconds (scripts/install-deps test installs it). Its log: " + log());
        }
        // "ready PORT" or, with tls, "ready PORT FINGERPRINT PLAINPORT".
        const size_t space = ready->find(' ', 6);
        m_port = std::stoi(ready->substr(6, space - 6));
        m_plainPort = m_port;
        if (space != std::string::npos) {
            const size_t last = ready->rfind(' ');
            m_fingerprint = ready->substr(space + 1, last - space - 1);
            m_plainPort = std::stoi(ready->substr(last + 1));
        }
    }

    int port() const { return m_port; }
    std::string endpoint(const std::string& host = "127.0.0.1") const {
        return (m_fingerprint.empty() ? "http://" : "https://") + host + ":" + std::to_string(m_port);
    }
    // With tls: the certificate's SHA256 fingerprint ("SHA256:AB:CD:...").
    const std::string& fingerprint() const { return m_fingerprint; }
    // With tls: the certificate (PEM), its own authority.
    fs::path certificate() const { return m_dir.path() / "swift" / "proxy.pem"; }
    std::string log() const { return ReadText(m_dir.path() / "swift.log"); }
    // SIGSTOP stops every server at once (they share the process); SIGCONT resumes them.
    void signal(int number) const { m_process->signal(number); }

    struct Object {
        int status = 0;
        std::string body;
        std::string contentType;
        std::string cacheControl;
        // When the storage took it, in seconds.
        double timestamp = 0;
    };

    void createBucket(const std::string& bucket) { swift("PUT", bucket); }
    void deleteObject(const std::string& bucket, const std::string& key) { swift("DELETE", bucket + "/" + key); }
    // The keys in a bucket, sorted (empty when the bucket does not exist).
    std::vector<std::string> keys(const std::string& bucket) {
        const HttpReply reply = swift("GET", bucket);
        std::vector<std::string> names;
        size_t start = 0;
        while (reply.status == 200 && start < reply.body.size()) {
            const size_t end = reply.body.find('\n', start);
            names.push_back(reply.body.substr(start, end - start));
            start = end == std::string::npos ? reply.body.size() : end + 1;
        }
        return names;
    }
    Object object(const std::string& bucket, const std::string& key) {
        const HttpReply reply = swift("GET", bucket + "/" + key);
        const std::string taken = header(reply, "x-timestamp");
        return {reply.status, reply.body, header(reply, "content-type"), header(reply, "cache-control"),
                taken.empty() ? 0.0 : std::stod(taken)};
    }

private:
    static std::string header(const HttpReply& reply, const std::string& name) {
        std::string lowered = reply.headers;
        std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const size_t at = lowered.find("\r\n" + name + ":");
        if (at == std::string::npos) {
            return {};
        }
        const size_t start = reply.headers.find_first_not_of(' ', at + name.size() + 3);
        return reply.headers.substr(start, reply.headers.find("\r\n", start) - start);
    }

    // Swift's own API in tempauth's account of the S3 key: /v1/AUTH_test/PATH, PATH percent-encoded here.
    HttpReply swift(const std::string& method, const std::string& path) {
        if (m_token.empty()) {
            const HttpReply auth =
                HttpExchange(m_plainPort, std::string("GET /auth/v1.0 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Auth-User: ") +
                                              kKeyId + "\r\nX-Auth-Key: " + kSecret + "\r\nConnection: close\r\n\r\n");
            m_token = header(auth, "x-auth-token");
        }
        std::string encoded;
        for (const char c : path) {
            const auto byte = static_cast<unsigned char>(c);
            if (std::isalnum(byte) != 0 || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
                encoded += c;
            } else {
                static constexpr const char* kDigits = "0123456789ABCDEF";
                encoded += {'%', kDigits[byte >> 4], kDigits[byte & 15]};
            }
        }
        return HttpExchange(m_plainPort, method + " /v1/AUTH_test/" + encoded +
                                             " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Auth-Token: " + m_token +
                                             "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }

    TempDir m_dir;
    int m_port = 0;
    // Swift's own API is asked over plain HTTP, on this port.
    int m_plainPort = 0;
    std::string m_fingerprint;
    std::string m_token;
    std::unique_ptr<ChildProcess> m_process;
};

} // namespace optiloom::test

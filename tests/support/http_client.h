// A minimal HTTP/1.1 client over a plain socket, for tests that fetch from the local page server: it sends
// exactly the request line and headers it is given, so refused methods and hosts can be tried too.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <string_view>

namespace optiloom::test {

struct HttpReply {
    int status = 0;
    std::string headers;
    std::string body;
};

// The port and path of "http://127.0.0.1:PORT/PATH".
struct LocalAddress {
    int port = 0;
    std::string path;
};

inline LocalAddress ParseLocalAddress(std::string_view address) {
    constexpr std::string_view prefix = "http://127.0.0.1:";
    if (!address.starts_with(prefix)) {
        throw std::runtime_error("not a 127.0.0.1 address: " + std::string(address));
    }
    address.remove_prefix(prefix.size());
    const std::size_t slash = address.find('/');
    if (slash == std::string_view::npos) {
        throw std::runtime_error("no path in the address");
    }
    return {std::stoi(std::string(address.substr(0, slash))), std::string(address.substr(slash))};
}

// A connected socket to ip:port, or -1 with errno set. Reads and writes give up after ten seconds.
inline int ConnectTo(const char* ip, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, ip, &target.sin_addr);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Sends request, byte for byte, to 127.0.0.1:port and reads the whole reply.
inline HttpReply HttpExchange(int port, std::string_view request) {
    const int fd = ConnectTo("127.0.0.1", port);
    if (fd < 0) {
        throw std::runtime_error("cannot connect to 127.0.0.1:" + std::to_string(port));
    }
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            break;
        }
        reply.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    HttpReply parsed;
    const std::size_t space = reply.find(' ');
    if (!reply.starts_with("HTTP/1.") || space == std::string::npos) {
        throw std::runtime_error("no HTTP reply");
    }
    parsed.status = std::stoi(reply.substr(space + 1, 3));
    const std::size_t end = reply.find("\r\n\r\n");
    parsed.headers = reply.substr(0, end);
    parsed.body = end == std::string::npos ? std::string() : reply.substr(end + 4);
    return parsed;
}

// Sends method and path to 127.0.0.1:port with the given Host header and reads the whole reply.
inline HttpReply HttpRequest(int port, std::string_view method, std::string_view path, std::string host = {}) {
    if (host.empty()) {
        host = "127.0.0.1:" + std::to_string(port);
    }
    return HttpExchange(port, std::string(method) + " " + std::string(path) + " HTTP/1.1\r\nHost: " + host +
                                  "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
}

inline HttpReply HttpGet(const std::string& address) {
    const LocalAddress local = ParseLocalAddress(address);
    return HttpRequest(local.port, "GET", local.path);
}

} // namespace optiloom::test

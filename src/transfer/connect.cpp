/*
 * Opens a TCP connection to a destination within one time limit that can be cancelled: the host
 * name is resolved on a detached thread, each resolved address is then tried with a non-blocking
 * connect, and both waits poll in 20 ms slices, checking the cancel callback and a single deadline
 * between slices. The socket returned is switched back to blocking and belongs to the caller. The
 * Throw helpers build the PublishError messages these steps and the watchdog check raise.
 */
#include "connect.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace optiloom {

namespace {

// The longest a wait goes before cancel and the deadline are checked again.
constexpr int kSliceMs = 20;

// getaddrinfo cannot be interrupted: it runs on a thread of its own that the caller may walk away from.
struct Lookup {
    // Guards every field below; the lookup thread writes them all under it at once.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int status = 0;
    addrinfo* found = nullptr;
    // The thread and the caller each hold a shared_ptr, so the result is freed by whichever lets
    // go last, even when the caller has thrown and left.
    ~Lookup() {
        if (found != nullptr) {
            ::freeaddrinfo(found);
        }
    }
};

std::shared_ptr<Lookup> startLookup(const std::string& host, std::uint16_t port) {
    auto lookup = std::make_shared<Lookup>();
    // host and port are copied into the thread, since the caller's string may be gone before
    // getaddrinfo returns.
    std::thread([lookup, host, port] {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int status = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
        const std::lock_guard lock(lookup->mutex);
        lookup->status = status;
        lookup->found = found;
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();
    return lookup;
}

bool cancelled(const std::function<bool()>& cancelRequested) {
    return cancelRequested && cancelRequested();
}

// -1 when this address refused; throws on cancel or the deadline.
int tryAddress(const addrinfo* address, const PublishDestination& destination, std::chrono::seconds limit,
               std::chrono::steady_clock::time_point deadline, const std::function<bool()>& cancelRequested,
               int& lastError) {
    const int fd =
        ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address->ai_protocol);
    if (fd < 0) {
        lastError = errno;
        return -1;
    }
    // A non-blocking connect normally fails with EINPROGRESS; any other error means this address
    // failed at once.
    if (::connect(fd, address->ai_addr, address->ai_addrlen) != 0 && errno != EINPROGRESS) {
        lastError = errno;
        ::close(fd);
        return -1;
    }
    for (;;) {
        if (cancelled(cancelRequested)) {
            ::close(fd);
            ThrowCancelled();
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            ThrowNoAnswer(destination, limit.count());
        }
        pollfd entry{fd, POLLOUT, 0};
        // Writability means the attempt ended; SO_ERROR tells success from failure, including when
        // poll reported an error condition.
        if (::poll(&entry, 1, kSliceMs) > 0) {
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error != 0) {
                lastError = error;
                ::close(fd);
                return -1;
            }
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
    }
}

} // namespace

void ThrowNoAnswer(const PublishDestination& destination, long connectTimeoutSeconds) {
    throw PublishError(PublishFailure::ConnectionRefused,
                       "The server " + InQuotes(ServerName(destination)) + " did not answer within " +
                           std::to_string(connectTimeoutSeconds) +
                           " seconds (the time allowed to connect and to start the secure connection); nothing "
                           "was sent");
}

void ThrowCancelled() {
    throw PublishError(PublishFailure::Cancelled, std::string(kPublishCancelledText));
}

void ThrowStalled(const PublishDestination& destination, long timeoutSeconds) {
    throw PublishError(PublishFailure::Stalled,
                       "The server " + InQuotes(ServerName(destination)) + " stopped answering (nothing for " +
                           std::to_string(timeoutSeconds) + " seconds); the page on the server is unchanged");
}

void ThrowIfFired(const TransferWatchdog& watchdog, const PublishDestination& destination, long timeoutSeconds) {
    switch (watchdog.fired()) {
    case TransferWatchdog::Reason::Cancelled:
        // No break is needed: ThrowCancelled and ThrowStalled always throw.
        ThrowCancelled();
    case TransferWatchdog::Reason::Stalled:
        ThrowStalled(destination, timeoutSeconds);
    case TransferWatchdog::Reason::None:
        break;
    }
}

int ConnectWithin(const PublishDestination& destination, std::chrono::seconds limit,
                  const std::function<bool()>& cancelRequested) {
    // One deadline covers the lookup and every address: with a 10 second limit and a 3 second
    // lookup, the addresses share the remaining 7 seconds.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string host = destination.host;
    // "[::1]" becomes "::1", as getaddrinfo takes an IPv6 address without brackets.
    if (host.size() > 2 && host.front() == '[') {
        host = host.substr(1, host.size() - 2);
    }
    const std::shared_ptr<Lookup> lookup = startLookup(host, destination.port);
    {
        std::unique_lock lock(lookup->mutex);
        while (!lookup->finished) {
            if (cancelled(cancelRequested)) {
                // The unique_lock is released as the exception leaves; the thread still holds the
                // lookup and finishes on its own.
                ThrowCancelled();
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                ThrowNoAnswer(destination, limit.count());
            }
            lookup->done.wait_for(lock, std::chrono::milliseconds(kSliceMs));
        }
    }
    if (lookup->status != 0) {
        throw PublishError(PublishFailure::HostNotFound, "The host " + InQuotes(destination.host) +
                                                             " was not found: check its name (" +
                                                             ::gai_strerror(lookup->status) + ")");
    }
    // Stays ECONNREFUSED only when no address was tried; otherwise it holds the last failing
    // address's error.
    int lastError = ECONNREFUSED;
    for (const addrinfo* address = lookup->found; address != nullptr; address = address->ai_next) {
        const int fd = tryAddress(address, destination, limit, deadline, cancelRequested, lastError);
        if (fd >= 0) {
            return fd;
        }
    }
    throw PublishError(PublishFailure::ConnectionRefused, "Cannot connect to " + InQuotes(ServerName(destination)) +
                                                              ": the connection was refused or failed (" +
                                                              std::strerror(lastError) +
                                                              "). Check the host name and the port");
}

} // namespace optiloom

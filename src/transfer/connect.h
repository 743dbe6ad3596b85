// A TCP connection to the web host with a deadline and a way to cancel it: the name looked up and each address
// tried without blocking, so neither a slow resolver nor a host that never answers holds the transfer up.
#pragma once

#include "watchdog.h"

#include "publish/destination.h"

#include <chrono>
#include <functional>

namespace optiloom {

// The connected socket (blocking mode), owned by the caller. Throws PublishError: HostNotFound,
// ConnectionRefused (refused, or no answer within limit), Cancelled.
int ConnectWithin(const PublishDestination& destination, std::chrono::seconds limit,
                  const std::function<bool()>& cancelRequested);

// The connect deadline ended: the server took no connection, or did not greet or start the secure connection, in
// connectTimeoutSeconds.
[[noreturn]] void ThrowNoAnswer(const PublishDestination& destination, long connectTimeoutSeconds);

// The standard text of a cancelled publish.
[[noreturn]] void ThrowCancelled();

// The server stopped answering for timeoutSeconds (the watchdog ended the transfer).
[[noreturn]] void ThrowStalled(const PublishDestination& destination, long timeoutSeconds);

// Throws why the watchdog ended the transfer (Cancelled, Stalled); nothing when it did not fire.
void ThrowIfFired(const TransferWatchdog& watchdog, const PublishDestination& destination, long timeoutSeconds);

} // namespace optiloom

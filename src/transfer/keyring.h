// The desktop's keyring (the Secret Service over D-Bus, through libsecret): the password of a publishing login.
#pragma once

#include "publish/destination.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace optiloom {

// No keyring answers (no Secret Service on the session bus, or it is locked and was not unlocked).
class KeyringError : public Error {
public:
    using Error::Error;
    const char* kind() const noexcept override { return "Keyring error"; }
};

// The password kept for the destination's protocol, host, port and user; nullopt when none is kept.
// Throws KeyringError when no keyring answers.
std::optional<std::string> ReadKeyringPassword(const PublishDestination& destination);

// Keeps the password in the default collection (replacing the one kept before). Throws KeyringError.
void StoreKeyringPassword(const PublishDestination& destination, std::string_view password);

// StoreKeyringPassword on a thread of its own, waited for at most limit (a desktop may first ask the user to make
// a keyring) and ended early when cancelRequested says so. Throws KeyringError when the keyring refused, or did
// not answer within limit (the thread is then left to end with the process).
void StoreKeyringPasswordWithin(const PublishDestination& destination, std::string_view password,
                                std::chrono::milliseconds limit, const std::function<bool()>& cancelRequested);

// A look-up of the kept password that runs on a thread of its own from the moment it is made, beside the
// connection, so a missing or slow keyring never holds publishing up.
class KeyringLookup {
public:
    explicit KeyringLookup(const PublishDestination& destination);
    KeyringLookup(const KeyringLookup&) = delete;
    KeyringLookup& operator=(const KeyringLookup&) = delete;

    // The kept password; nullopt when none is kept, or no keyring answered within limit of the start (then
    // unavailable() is true). Waits in short steps, ending early when cancelRequested says so.
    std::optional<std::string> password(std::chrono::milliseconds limit, const std::function<bool()>& cancelRequested);
    bool unavailable() const { return m_unavailable; }
    // Why the keyring could not be used, in the words of KeyringError.
    const std::string& problem() const { return m_problem; }

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::chrono::steady_clock::time_point m_started;
    bool m_unavailable = false;
    std::string m_problem;
};

// Removes the kept password; false when none was kept. Throws KeyringError.
bool ForgetKeyringPassword(const PublishDestination& destination);

} // namespace optiloom

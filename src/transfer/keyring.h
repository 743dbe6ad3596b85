// The desktop's keyring (the Secret Service over D-Bus, through libsecret): the password of a publishing login.
#pragma once

#include "publish/destination.h"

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

// Removes the kept password; false when none was kept. Throws KeyringError.
bool ForgetKeyringPassword(const PublishDestination& destination);

} // namespace optiloom

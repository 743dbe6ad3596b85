/*
 * Stores, reads and removes a publishing login's password in the desktop keyring through
 * libsecret's blocking calls, keyed by one fixed schema of protocol, host, port and user. Every
 * libsecret error becomes a KeyringError through noKeyring. A blocking call can hang on a keyring
 * that never answers or on a prompt. So StoreKeyringPasswordWithin and KeyringLookup run that call
 * on a detached thread and wait on shared state in 20 ms steps, checking a deadline and a cancel
 * callback between steps. The shared_ptr keeps the mutex and results alive for a thread that ends
 * after its waiter has gone.
 */
#include "keyring.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace optiloom {

namespace {

// Value-initialising zeroes the attribute entries past the fourth, which ends libsecret's
// attribute list. Every call passes all four attributes, so a password matches only the same
// protocol, host, port and user.
SecretSchema makeSchema() {
    SecretSchema schema{};
    schema.name = "org.optiloom.Publish";
    schema.flags = SECRET_SCHEMA_NONE;
    schema.attributes[0] = {"protocol", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {"server", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[2] = {"port", SECRET_SCHEMA_ATTRIBUTE_INTEGER};
    schema.attributes[3] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return schema;
}

const SecretSchema* schema() {
    // Static local initialisation runs once and is thread-safe, so the detached threads may call
    // schema() at the same time, and the pointer stays valid for the whole process.
    static const SecretSchema kSchema = makeSchema();
    return &kSchema;
}

const char* protocolName(const PublishDestination& destination) {
    switch (destination.protocol) {
    case PublishProtocol::Sftp:
        return "sftp";
    case PublishProtocol::FtpTls:
        return "ftps";
    case PublishProtocol::S3:
        return "s3";
    case PublishProtocol::GitHttps:
        return "git+https";
    case PublishProtocol::GitSsh:
        return "git+ssh";
    case PublishProtocol::GitFile:
        return "git+file";
    }
    // Reached only when protocol holds a value outside the cases above.
    return "sftp";
}

[[noreturn]] void noKeyring(GError* error) {
    // A store that returned false with no GError also lands here, giving the reason "no answer".
    std::string reason = error != nullptr && error->message != nullptr ? error->message : "no answer";
    g_error_free(error);
    throw KeyringError("The desktop's keyring cannot be used (" + reason + ")");
}

} // namespace

std::optional<std::string> ReadKeyringPassword(const PublishDestination& destination) {
    GError* error = nullptr;
    gchar* password = secret_password_lookup_sync(
        schema(), nullptr, &error, "protocol", protocolName(destination), "server", destination.host.c_str(), "port",
        static_cast<int>(destination.port), "user", destination.user.c_str(), nullptr);
    if (error != nullptr) {
        noKeyring(error);
    }
    if (password == nullptr) {
        return std::nullopt;
    }
    // The text is copied first because libsecret's string must be given back through
    // secret_password_free.
    std::string text = password;
    secret_password_free(password);
    return text;
}

void StoreKeyringPassword(const PublishDestination& destination, std::string_view password) {
    const std::string label = "Optiloom publishing: " + DestinationAddress(destination);
    const std::string secret(password);
    GError* error = nullptr;
    // An item with the same four attributes is replaced, and the label is what the keyring shows
    // the user.
    const gboolean stored =
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr, &error,
                                   "protocol", protocolName(destination), "server", destination.host.c_str(), "port",
                                   static_cast<int>(destination.port), "user", destination.user.c_str(), nullptr);
    if (error != nullptr || !stored) {
        noKeyring(error);
    }
}

void StoreKeyringPasswordWithin(const PublishDestination& destination, std::string_view password,
                                std::chrono::milliseconds limit, const std::function<bool()>& cancelRequested) {
    struct Store {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::string problem;
    };
    const auto state = std::make_shared<Store>();
    // The thread may outlive this call (a prompt nobody answers): it shares the state and owns its copies.
    std::thread([state, destination, secret = std::string(password)] {
        std::string problem;
        try {
            StoreKeyringPassword(destination, secret);
        } catch (const KeyringError& error) {
            problem = error.what();
        }
        const std::lock_guard lock(state->mutex);
        state->problem = std::move(problem);
        state->finished = true;
        state->done.notify_all();
    }).detach();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(state->mutex);
    // wait_for releases the mutex while it waits, so the thread can set finished. The 20 ms step
    // bounds how late a deadline or a cancel is noticed.
    while (!state->finished && std::chrono::steady_clock::now() < deadline && !(cancelRequested && cancelRequested())) {
        state->done.wait_for(lock, std::chrono::milliseconds(20));
    }
    // A cancel and an expired deadline both end here with the same message. The seconds are
    // truncated, so a limit of 1500 ms reads "1 seconds".
    if (!state->finished) {
        throw KeyringError("The desktop's keyring did not answer within " +
                           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) +
                           " seconds");
    }
    if (!state->problem.empty()) {
        throw KeyringError(state->problem);
    }
}

struct KeyringLookup::State {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool failed = false;
    std::string problem;
    std::optional<std::string> password;
};

KeyringLookup::KeyringLookup(const PublishDestination& destination)
    : m_state(std::make_shared<State>()), m_started(std::chrono::steady_clock::now()) {
    // The thread may outlive this object (a keyring that never answers): it shares the state, not the object.
    std::thread([state = m_state, destination] {
        std::optional<std::string> password;
        bool failed = false;
        std::string problem;
        try {
            password = ReadKeyringPassword(destination);
        } catch (const KeyringError& error) {
            failed = true;
            problem = error.what();
        }
        const std::lock_guard lock(state->mutex);
        state->password = std::move(password);
        state->failed = failed;
        state->problem = std::move(problem);
        state->finished = true;
        state->done.notify_all();
    }).detach();
}

std::optional<std::string> KeyringLookup::password(std::chrono::milliseconds limit,
                                                   const std::function<bool()>& cancelRequested) {
    // The deadline counts from construction, so time spent before asking is used up: made at 0 ms
    // and asked at 3000 ms with a limit of 5000 ms, it waits at most 2000 ms more.
    const auto deadline = m_started + limit;
    std::unique_lock lock(m_state->mutex);
    while (!m_state->finished && std::chrono::steady_clock::now() < deadline &&
           !(cancelRequested && cancelRequested())) {
        m_state->done.wait_for(lock, std::chrono::milliseconds(20));
    }
    if (!m_state->finished || m_state->failed) {
        // A look-up that finished but failed sets unavailable, and so does an unfinished one past
        // its deadline. An unfinished one ended by cancel leaves it false, since the keyring was
        // not shown to be missing.
        m_unavailable = m_state->finished || !(cancelRequested && cancelRequested());
        m_problem = m_state->finished ? m_state->problem
                                      : "The desktop's keyring cannot be used (no answer within " +
                                            std::to_string(limit.count()) + " ms)";
        return std::nullopt;
    }
    // Calling password() again after the thread has finished returns the same result without
    // waiting.
    return m_state->password;
}

bool ForgetKeyringPassword(const PublishDestination& destination) {
    GError* error = nullptr;
    const gboolean removed = secret_password_clear_sync(
        schema(), nullptr, &error, "protocol", protocolName(destination), "server", destination.host.c_str(), "port",
        static_cast<int>(destination.port), "user", destination.user.c_str(), nullptr);
    if (error != nullptr) {
        noKeyring(error);
    }
    // The call reports whether any matching item was removed, so false means none was kept.
    return removed != 0;
}

} // namespace optiloom

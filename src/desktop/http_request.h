// Reading the head of an HTTP request as the local page server receives it: where it ends and what it asks for.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom {

// Collects a request's bytes until the empty line that ends its head. Lines may end with CR LF or with LF
// alone, as HTTP asks servers to accept.
class RequestHeadReader {
public:
    enum class State { Reading, Complete, TooLarge };

    explicit RequestHeadReader(std::size_t maxBytes) : m_maxBytes(maxBytes) {}

    // Adds received bytes; bytes after the head are dropped (one request per connection, no body read).
    State feed(std::string_view bytes);
    State state() const { return m_state; }
    // The head with its ending empty line, once Complete.
    std::string_view head() const { return m_bytes; }

private:
    std::size_t m_maxBytes;
    std::string m_bytes;
    // Where the line not yet ended starts, so each byte is looked at once however the head arrives.
    std::size_t m_lineStart = 0;
    State m_state = State::Reading;
};

struct RequestHead {
    std::string method;
    std::string target;
    // Every Host field's value, blanks around it trimmed.
    std::vector<std::string> hosts;
};

// The request line ("METHOD TARGET HTTP/1.x") and the Host fields of a complete head; nothing when the head is
// malformed (a request line of another shape, a field line without a colon or folded onto the line before).
std::optional<RequestHead> ParseRequestHead(std::string_view head);

} // namespace optiloom

// "%XX" escapes in addresses: writing them and reading them back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace optiloom {

// text with every byte for which keepsAsIs is false written as "%XX" (upper-case hexadecimal digits).
std::string PercentEncode(std::string_view text, bool (*keepsAsIs)(char));

// RFC 3986's unreserved characters (letters, digits, "-", ".", "_", "~") kept and every other byte escaped, as
// URIs and AWS request signing (Signature Version 4) write a value; UriPath keeps "/" too, for a path.
bool IsUriUnreserved(char c);
std::string PercentEncodeUriComponent(std::string_view text);
std::string PercentEncodeUriPath(std::string_view text);

// text with its "%XX" escapes decoded (either letter case); nothing when a "%" is not followed by two
// hexadecimal digits.
std::optional<std::string> PercentDecode(std::string_view text);

} // namespace optiloom

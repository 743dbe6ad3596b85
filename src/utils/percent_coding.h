// "%XX" escapes in addresses: writing them and reading them back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace optiloom {

// text with every byte for which keepsAsIs is false written as "%XX" (upper-case hexadecimal digits).
std::string PercentEncode(std::string_view text, bool (*keepsAsIs)(char));

// text with its "%XX" escapes decoded (either letter case); nothing when a "%" is not followed by two
// hexadecimal digits.
std::optional<std::string> PercentDecode(std::string_view text);

} // namespace optiloom

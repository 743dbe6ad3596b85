// The typing rules of the size boxes.
#pragma once

#include "page_settings.h"

#include <optional>
#include <string_view>

namespace optiloom {

// Whether a typed character may enter a size box holding currentText: digits always,
// a minus sign only while the text holds none. Control keys are the window's business.
bool IsSizeCharAccepted(char typed, std::string_view currentText);

// The value typed text stands for once it forms a whole number (digits with one leading minus),
// nothing while it does not (empty, a lone minus, a misplaced minus).
// A whole number beyond the signed 32-bit range throws ConversionError.
std::optional<SizeValue> SizeTextValue(std::string_view text);

} // namespace optiloom

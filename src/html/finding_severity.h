// How badly a check's finding hurts: the one scale the form code check and the page check share.
#pragma once

#include <string_view>

namespace optiloom {

// Most severe first: the page itself breaks (the rest of the page after the code disappears), the form cannot
// sign anyone up, the form works badly for some visitors, or just good to know.
enum class FindingSeverity { PageBroken, FormBroken, Warning, Note };

// "page broken", "form broken", "warning" or "note".
std::string_view SeverityName(FindingSeverity severity);

} // namespace optiloom

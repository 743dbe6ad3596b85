/*
 * Maps each FindingSeverity to the name shown for it.
 */
#include "html/finding_severity.h"

namespace optiloom {

std::string_view SeverityName(FindingSeverity severity) {
    switch (severity) {
    case FindingSeverity::PageBroken:
        return "page broken";
    case FindingSeverity::FormBroken:
        return "form broken";
    case FindingSeverity::Warning:
        return "warning";
    case FindingSeverity::Note:
        return "note";
    }
    // Reached only by a value outside the enumeration, which gets an empty name.
    return {};
}

} // namespace optiloom

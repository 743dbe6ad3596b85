// The well-known e-mail services: the hosts they serve sign-up forms, frames and scripts from, the markup their
// form code carries, and which of their scripts are site scripts rather than forms.
#pragma once

#include <string_view>

namespace optiloom {

// The well-known e-mail service the host belongs to (the host itself or one of its subdomains), or empty.
std::string_view EmailServiceOfHost(std::string_view host);

// The service whose form code carries this class, id or data attribute (lower case), or empty.
std::string_view EmailServiceOfMarker(std::string_view lowerText);

// Whether the class, id or data attribute (lower case) marks the place where a service's script puts a form.
bool MarksInlineForm(std::string_view lowerText);

// The service whose form code names a field so (lower case, as written), or empty: the fields that tell a service
// which list to sign visitors up to, and its own field names.
std::string_view EmailServiceOfFieldName(std::string_view lowerName);

// A service that has shut down: its forms send sign-ups nowhere.
struct ClosedService {
    std::string_view service;
    std::string_view closed; // when, in words: "on 29 February 2024"
};

// The closed service the host belongs to, or nothing.
const ClosedService* ClosedServiceOfHost(std::string_view host);

enum class SiteScript {
    None,     // a form embed script, or not a service's script at all
    Popups,   // a site script that shows the pop-ups set up at the service (and a form only where marked)
    Tracking, // a script that only tracks visits
};

// What the script at this address (lower case) is.
SiteScript SiteScriptOfAddress(std::string_view lowerAddress);

} // namespace optiloom

// Advice on the sign-up form code a user pastes: what would stop the form from working on the page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace optiloom {

enum class FormFindingKind {
    NoForm,                 // no <form> element and no script that would make one
    ScriptOnlyForm,         // no <form> element, only a script loaded from the network
    NoAction,               // a form without an action address
    RelativeAction,         // an action relative to the page
    NonWebAction,           // an action with a scheme other than http and https (mailto:, javascript:, ...)
    PlainHttpAction,        // an action with plain http:
    ProtocolRelativeAction, // an action starting with "//": fine on an https page
    MethodNotPost,          // a method other than POST (none means GET)
    NoEmailField,           // a form with no field for the e-mail address
    UnbalancedForms,        // <form> and </form> tags that do not pair up
    DuplicateId,            // an id used more than once
    UnlabelledField,        // a field the visitor fills with no label, aria-label or placeholder
    Service,                // the action's host belongs to a well-known e-mail service
    AllWell,                // nothing to report (the only finding then)
};

struct FormFinding {
    FormFindingKind kind;
    // One line for the user.
    std::string message;
};

// The well-known e-mail service the host belongs to (the host itself or one of its subdomains), or empty.
std::string_view EmailServiceOfHost(std::string_view host);

// The findings about the code, most important first; empty for code holding nothing but white space. Pure and
// linear in the size of the code, so it can run on every pause in typing.
std::vector<FormFinding> CheckFormCode(std::string_view code);

} // namespace optiloom

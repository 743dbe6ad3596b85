// Advice on the sign-up form code a user pastes: what would stop the form from working on the page.
#pragma once

#include "formcheck/email_services.h"
#include "html/finding_severity.h"

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom {

enum class FormFindingKind {
    PageSwallowed,          // the code leaves a comment, a raw-text element, a template or a tag open
    ElementLeftOpen,        // an element left open that hides what follows, makes it a link or holds it
    StrayEndTag,            // end tags with nothing of theirs open, which close the page's own elements
    NoForm,                 // no <form> element, no frame and no script that would make one
    ScriptOnlyForm,         // no <form> element, only a script loaded from the network
    PopupScript,            // no form, only a service's site script that shows pop-ups set up elsewhere
    TrackingScript,         // no form, only a service's site-tracking script
    IframeEmbed,            // the sign-up form is a frame from the service
    IframeWithoutTitle,     // a frame without a title
    NoAction,               // a form without an action address, or an empty one
    RelativeAction,         // an action relative to the page, or "#"
    MalformedAction,        // "https:host/..." without "//", no host after it, or the scheme twice
    ClosedService,          // a form, frame or script of a service that has shut down
    ListFieldMissing,       // a service's form without the field or address part that names the list
    RequiredScriptMissing,  // a service's form that works only with a script the code does not load
    LoaderProtocolRelative, // the script that makes the form loads from "//host": nothing offline
    RepeatedAttribute,      // an attribute written twice in one tag: browsers use the first
    AddressInTag,           // an address pasted inside a tag, outside any attribute
    EmptyButton,            // a button that sends the form with no text
    ServerCodeAction,       // server template code (<?php, <%, {{) in the action
    NonWebAction,           // an action with a scheme other than http and https (mailto:, javascript:, ...)
    PlainHttpAction,        // an action with plain http:
    ProtocolRelativeAction, // an action starting with "//": fine on an https page
    MethodNotPost,          // a method other than POST (none means GET)
    NoEmailField,           // a form with no field for the e-mail address
    FieldWithoutName,       // fields the form never sends, having no name
    NoSubmit,               // a form with no control that sends it
    UnbalancedForms,        // <form> and </form> tags that do not pair up
    DuplicateId,            // an id used more than once
    UnlabelledField,        // fields the visitor fills with no label
    PlaceholderOnlyLabel,   // fields whose only label is a placeholder
    WiderThanPhone,         // a fixed width or minimum width that makes the page wider than a phone's screen
    NotHtmlCode,     // PHP, ASP, template tags or framework code, which a static page shows as text or not at all
    Honeypot,        // a hidden trap field for robots, which must stay
    ThirdPartyHosts, // the other sites the code makes visitors' browsers load from
    Service,         // the well-known e-mail service the code signs visitors up with
    AllWell,         // nothing to warn about (the first note then)
};

struct FormFinding {
    FindingSeverity severity;
    FormFindingKind kind;
    // One line for the user.
    std::string message;
};

// The findings about the code, most severe first (in the order found within one severity); empty for code holding
// nothing but white space. Pure and linear in the size of the code, so it can run on every pause in typing.
std::vector<FormFinding> CheckFormCode(std::string_view code);

// The same, given up as soon as stop is requested (then the findings are empty).
std::vector<FormFinding> CheckFormCode(std::string_view code, std::stop_token stop);

// How many times the check has been started in this process: lets a test see that a code text is checked once.
std::uint64_t FormCheckRuns();

// One run of the check and the code text it ran on: whoever needs the findings again (the page check) takes
// them from here instead of checking the same code a second time.
struct CheckedFormCode {
    std::string code;
    std::vector<FormFinding> findings;
};

} // namespace optiloom

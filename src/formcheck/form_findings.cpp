// What is reported once the code has been read: whether the page survives it, the forms, their actions and
// fields, the service, and the notes.
#include "formcheck/form_checker.h"

#include "utils/conversions.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <unordered_set>

namespace optiloom::form_checking {

// Builds the message from three parts set per kind of open construct: what the code leaves open,
// what the rest of the page becomes, and how to mend it. The Nothing kind leaves "what" empty,
// which sends control to the template check below.
void Checker::pageSurvives(const HtmlLeftOpen& open) {
    std::string what;
    std::string becomes;
    std::string fix;
    switch (open.kind) {
    case HtmlLeftOpen::Kind::Nothing:
        break;
    case HtmlLeftOpen::Kind::Comment:
        what = "leaves a comment (\"<!--\") open";
        becomes = "part of the comment, which browsers do not show";
        fix = "Add \"-->\" where the comment should end";
        break;
    case HtmlLeftOpen::Kind::BogusComment:
        what = "ends inside \"" + open.name + "...\" without its \">\"";
        becomes = "part of it up to the next \">\", which browsers read as a hidden comment";
        fix = "Add the missing \">\" or remove it";
        break;
    case HtmlLeftOpen::Kind::CData:
        what = "leaves a CDATA section (\"<![CDATA[\") open";
        becomes = "part of it";
        fix = "Add \"]]>\" where the section should end";
        break;
    case HtmlLeftOpen::Kind::RawText:
        what = "leaves <" + open.name + "> open";
        becomes = rawTextFate(open.name);
        // No end tag can close <plaintext>, so its advice is to remove the tag; every other
        // raw-text element is told to add its own end tag. The std::string wrapper gives both
        // branches of the conditional the same type.
        fix = open.name == "plaintext" ? std::string("Remove the <plaintext> tag: nothing can end it")
                                       : "Add </" + open.name + "> where the element should end";
        break;
    case HtmlLeftOpen::Kind::Tag:
        what = "ends in the middle of the <" + open.name + "> tag";
        becomes = "more of this tag, so at least the page's next element";
        fix = "Copy the whole code again from your service, or finish the tag with \">\"";
        break;
    }
    // An empty "what" means the tokenizer ended in plain markup. An open <template> can still
    // swallow the page, and it is judged from the count of open template elements rather than from
    // the kind.
    if (what.empty()) {
        // The template element: browsers never show what it holds.
        const auto open = m_openCounts.find("template");
        // A missing entry and a zero count both mean every <template> was closed, so nothing is
        // reported.
        if (open == m_openCounts.end() || open->second == 0) {
            return;
        }
        std::size_t offset = 0;
        // Takes the first template entry in stack order, so with nested templates the reported
        // position is that of the first one held on the stack.
        for (const OpenElement& element : m_stack) {
            if (element.name == "template") {
                offset = element.offset;
                break;
            }
        }
        add(FindingSeverity::PageBroken, FormFindingKind::PageSwallowed,
            "The code leaves <template> open at " + positionInCode(m_code, offset) +
                ": everything after it on the page (the privacy note, the footer, the end of the page) goes "
                "into the template, which browsers never show, and disappears. Add </template> where it "
                "should end.");
        return;
    }
    add(FindingSeverity::PageBroken, FormFindingKind::PageSwallowed,
        "The code " + what + " at " + positionInCode(m_code, open.offset) +
            ": everything after it on the page (the privacy note, the footer, the end of the page) becomes " + becomes +
            ", and disappears. " + fix + ".");
}

void Checker::leftOpen() {
    // Runs only after pageSurvives has had its chance. If the page is already reported as
    // swallowed, an element left open adds nothing, so this check stays silent.
    const bool swallowed = std::any_of(m_found.begin(), m_found.end(), [](const FormFinding& finding) {
        return finding.kind == FormFindingKind::PageSwallowed;
    });
    if (swallowed) {
        return;
    }
    // The outermost element left open decides what becomes of the rest of the page: a hiding one hides it, a link
    // takes it in, a container holds it (the template's own end tag then closes the container instead).
    const OpenElement* outer = nullptr;
    const OpenElement* hiding = nullptr;
    const OpenElement* link = nullptr;
    // One pass over the stack records three candidates: the first qualifying element of any kind,
    // the first that hides its content, and the first <a>. Each pointer is set once and then kept.
    for (const OpenElement& element : m_stack) {
        // Components (names with '-', '.' or ':') are framework code, said as such.
        if (endsImplicitly(element.name) || element.name == "form" || element.name == "template" ||
            element.name.find_first_of("-.:") != std::string::npos) {
            continue;
        }
        outer = outer == nullptr ? &element : outer;
        hiding = hiding == nullptr && element.hidesContent ? &element : hiding;
        link = link == nullptr && element.name == "a" ? &element : link;
    }
    // If every open element was skipped, nothing that matters to the page is left open.
    if (outer == nullptr) {
        return;
    }
    // Quotes the element's start tag as written, up to and including its '>'. If there is no '>',
    // it takes at most 40 bytes. A quote longer than 60 characters is shortened to "<name ...>",
    // so an 80-character "<div class=...>" prints as "<div ...>".
    const auto tag = [this](const OpenElement& element) {
        const std::size_t end = m_code.find('>', element.offset);
        std::string text(m_code.substr(element.offset, end == std::string_view::npos ? 40 : end + 1 - element.offset));
        return text.size() > 60 ? "<" + element.name + " ...>" : text;
    };
    // Reports only one of the three, by what does the most harm. Hiding the rest of the page comes
    // first, a link that takes in every later click comes next, and a plain container that only
    // shifts the layout comes last, with the milder Warning severity.
    if (hiding != nullptr) {
        add(FindingSeverity::PageBroken, FormFindingKind::ElementLeftOpen,
            "The code leaves " + tag(*hiding) + " open at " + positionInCode(m_code, hiding->offset) +
                ": it hides what it holds, so everything after it on the page (the privacy note, the footer) is "
                "hidden too. Add </" +
                hiding->name + "> where it should end.");
    } else if (link != nullptr) {
        add(FindingSeverity::PageBroken, FormFindingKind::ElementLeftOpen,
            "The code leaves the link " + tag(*link) + " open at " + positionInCode(m_code, link->offset) +
                ": everything after it on the page (the privacy note, the footer) becomes part of the link, and a "
                "click anywhere there leaves the page. Add </a> where the link should end.");
    } else {
        add(FindingSeverity::Warning, FormFindingKind::ElementLeftOpen,
            "The code leaves " + tag(*outer) + " open at " + positionInCode(m_code, outer->offset) +
                ": it takes in everything after it on the page, and the template's own end tag closes it instead of "
                "the box around the form, so the page's layout shifts. Add </" +
                outer->name + "> where it should end.");
    }
}

void Checker::strayEnds() {
    // m_firstStrayEnd is set only when at least one end tag had no matching start, so its absence
    // means there is nothing to report.
    if (!m_firstStrayEnd) {
        return;
    }
    std::string tags;
    int count = 0;
    // Lists the names in the order they were first seen, each with its count. Order [div, span]
    // with counts 2 and 1 gives "</div> 2 times, </span>" and a total of 3, which selects the
    // plural wording below.
    for (const std::string& name : m_strayOrder) {
        // operator[] reads the count for each name in m_strayOrder, and a name with no entry would
        // read as 0.
        const int times = m_strayEnds[name];
        count += times;
        tags += (tags.empty() ? "" : ", ") + std::string("</") + name + ">" +
                (times > 1 ? " " + std::to_string(times) + " times" : std::string());
    }
    add(FindingSeverity::Warning, FormFindingKind::StrayEndTag,
        "The code closes what it never opened (" + tags + ", the first at " + positionInCode(m_code, *m_firstStrayEnd) +
            "): on the page " + (count == 1 ? "this end tag closes" : "these end tags close") +
            " the template's own elements around the form, so what follows falls out of its box and the layout "
            "breaks. Remove " +
            (count == 1 ? "it." : "them."));
}

// Returns the phrase that completes "everything after it ... becomes ...". It names how a browser
// treats the text of each raw-text element, and any other name falls through to a generic
// hidden-text phrase.
std::string Checker::rawTextFate(const std::string& name) {
    if (name == "script") {
        return "script code";
    }
    if (name == "style") {
        return "style sheet text";
    }
    if (name == "textarea") {
        return "the text inside a text box";
    }
    if (name == "xmp" || name == "plaintext") {
        return "plain text with its tags showing";
    }
    if (name == "title") {
        return "a hidden title";
    }
    return "hidden text of the <" + name + "> element";
}

// Numbers the findings only when there are several forms, counting from 1: index 0 of two forms
// gives "Form 1: ", while a single form gets no prefix.
std::string Checker::formPrefix(std::size_t index) const {
    return m_forms.size() > 1 ? "Form " + std::to_string(index + 1) + ": " : std::string();
}

// Runs the per-form checks for each form in turn (action, list fields, method, e-mail field,
// submit). It then adds the findings that concern the code as a whole once each, after all the
// forms.
void Checker::forms() {
    // With no forms, noForm explains why. The per-form loop then runs zero times, but the
    // code-wide checks below still run.
    if (m_forms.empty()) {
        noForm();
    }
    for (std::size_t i = 0; i < m_forms.size(); ++i) {
        Form& form = m_forms[i];
        // A form whose id is listed in m_laterSubmitOwners is counted as having a submit control.
        // This is set before the NoSubmit check below reads hasSubmit.
        if (!form.id.empty() && m_laterSubmitOwners.contains(form.id)) {
            form.hasSubmit = true;
        }
        const std::string which = formPrefix(i);
        action(which, form.action);
        listFields(form, which);
        // A missing method and a method other than post are told apart because the missing case
        // defaults to GET. The comparison is with lower-case "post", so form.method is taken to be
        // stored lower-cased.
        if (!form.hasMethod) {
            add(FindingSeverity::Warning, FormFindingKind::MethodNotPost,
                which + "The form has no method, so it sends with GET: e-mail services expect "
                        "method=\"post\", and the address ends up in the address bar and server logs.");
        } else if (form.method != "post") {
            add(FindingSeverity::Warning, FormFindingKind::MethodNotPost,
                which + "The form's method is \"" + form.method + "\": e-mail services expect method=\"post\".");
        }
        if (!form.hasEmailField) {
            add(FindingSeverity::FormBroken, FormFindingKind::NoEmailField,
                which + "The form has no field for the e-mail address (an input of type email, or named like "
                        "EMAIL or email_address): visitors cannot give their address.");
        }
        if (!form.hasSubmit) {
            // The wording depends on whether the form has a type="button" button, which looks like
            // a submit button but sends nothing without a script.
            add(FindingSeverity::FormBroken, FormFindingKind::NoSubmit,
                which + (form.hasPlainButton
                             ? "The form's only button is of type \"button\", which sends nothing: visitors "
                               "cannot sign up unless a script sends the form. Use type=\"submit\"."
                             : "The form has no button that sends it: add <button type=\"submit\">Subscribe"
                               "</button> inside the form."));
        }
    }
    closedServices();
    if (m_emptyButton) {
        add(FindingSeverity::Warning, FormFindingKind::EmptyButton,
            "The button at " + positionInCode(m_code, *m_emptyButton) +
                " has no text: visitors see an empty button and screen readers say only \"button\". Write what it "
                "does (\"Subscribe\") between <button> and </button>, or in the value of an input.");
    }
    if (m_repeatedOffset) {
        add(FindingSeverity::Warning, FormFindingKind::RepeatedAttribute,
            "The tag " + m_repeated + " at " + positionInCode(m_code, *m_repeatedOffset) +
                ": browsers use the first and ignore the second. Keep the one your service's code means.");
    }
    if (m_addressInTagOffset) {
        add(FindingSeverity::Warning, FormFindingKind::AddressInTag,
            "The tag " + m_addressInTag + " at " + positionInCode(m_code, *m_addressInTagOffset) +
                " holds an address outside any attribute: browsers ignore it. If it is where the form sends, write it "
                "as action=\"...\".");
    }
    // Any of three signs triggers the same finding: unequal counts, a nested form, or a stray
    // </form>. The counts quoted may therefore be equal, for example 2 opened and 2 closed with
    // one form inside another.
    if (m_formStarts != m_formEnds || m_nestedForm || m_strayFormEnd) {
        add(FindingSeverity::Warning, FormFindingKind::UnbalancedForms,
            "The <form> tags do not pair up (" + std::to_string(m_formStarts) + " opened, " +
                std::to_string(m_formEnds) + " closed): browsers may cut the form short or drop fields.");
    }
    // At most kMaxListed ids get a finding of their own, and the rest are summed up in a single
    // closing finding.
    for (std::size_t i = 0; i < m_duplicateIds.size() && i < kMaxListed; ++i) {
        add(FindingSeverity::Warning, FormFindingKind::DuplicateId,
            "The id \"" + m_duplicateIds[i] +
                "\" is used more than once: labels and scripts find only the first element with it.");
    }
    if (m_duplicateIds.size() > kMaxListed) {
        add(FindingSeverity::Warning, FormFindingKind::DuplicateId,
            "... and " + std::to_string(m_duplicateIds.size() - kMaxListed) + " more ids used more than once.");
    }
}

void Checker::closedServices() {
    // Reports each host once, at the offset of its first entry in m_closedHosts, even if the code
    // sends to it from several places.
    std::unordered_set<std::string> said;
    for (const auto& [host, offset] : m_closedHosts) {
        if (!said.insert(host).second) {
            continue;
        }
        // Looks up the service record for the host, whose service name and shutdown text fill the
        // message.
        const ClosedService* closed = ClosedServiceOfHost(host);
        add(FindingSeverity::FormBroken, FormFindingKind::ClosedService,
            "The code at " + positionInCode(m_code, offset) + " sends sign-ups to " + std::string(closed->service) +
                " (" + host + "), which shut down " + std::string(closed->closed) +
                ": nobody receives them. Move your list to a running service and paste its form code.");
    }
}

namespace {

// Whether the query ("u=1&id=2") gives key a value.
bool queryHas(std::string_view query, std::string_view key) {
    std::size_t at = 0;
    // Walks the '&'-separated pairs. The "<=" bound with end clamped to the query's length lets
    // the last pair (and an empty query) be read once, after which end + 1 passes the bound and
    // ends the loop.
    while (at <= query.size()) {
        const std::size_t end = std::min(query.find('&', at), query.size());
        std::string_view pair = query.substr(at, end - at);
        // In HTML source the separator is often written "&amp;". Splitting "u=1&amp;id=2" on '&'
        // yields "amp;id=2", and stripping the prefix gives "id=2".
        if (pair.starts_with("amp;")) {
            pair.remove_prefix(4);
        }
        // The key needs a non-empty value: "id=2" matches key "id", but "id=" and "idx=2" do not.
        if (pair.size() > key.size() + 1 && pair.starts_with(key) && pair[key.size()] == '=') {
            return true;
        }
        at = end + 1;
    }
    return false;
}

} // namespace

// The fields and address parts that tell a service which list the sign-up is for, as each service's form code
// carries them.
void Checker::listFields(const Form& form, const std::string& which) {
    const std::string_view service = EmailServiceOfHost(form.action.host);
    // An empty service name stands for Sendy, because the only branch below that runs with no
    // known service is the Sendy-shaped form (a path ending "/subscribe" with a "subform" field).
    const auto missing = [&](const std::string& what, const std::string& fix) {
        add(FindingSeverity::FormBroken, FormFindingKind::ListFieldMissing,
            which + "The form sends to " + std::string(service.empty() ? "Sendy" : service) + " without " + what +
                ": the service cannot tell which list the sign-up is for and drops it. " + fix);
    };
    const std::string again = "Copy the whole form code again from your service.";
    // Each service is checked only when its action path has that service's own shape, so a form
    // posting elsewhere on the same host is not held to it. At most one of the four branches
    // reports.
    if (service == "Mailchimp" && form.actionPath.ends_with("/subscribe/post") &&
        !(queryHas(form.actionQuery, "u") && queryHas(form.actionQuery, "id"))) {
        missing("the account and list in its address (\"?u=...&id=...\")", again);
    } else if (service == "AWeber" && form.actionPath.ends_with("/scripts/addlead.pl") &&
               !form.fieldNames.contains("listname")) {
        missing("the hidden field \"listname\"", again);
    } else if (service == "GetResponse" && form.actionPath.ends_with("/add_subscriber.html") &&
               !form.fieldNames.contains("campaign_token")) {
        missing("the hidden field \"campaign_token\"", again);
    } else if (service.empty() && form.actionPath.ends_with("/subscribe") && form.fieldNames.contains("subform") &&
               !form.fieldNames.contains("list")) {
        missing("the hidden field \"list\" (the list's id)", again);
    }
    // Checked apart from the list fields: the Campaign Monitor script form is flagged when no
    // script loaded by the code was matched to Campaign Monitor.
    if (form.campaignMonitorScripted && !m_scriptServices.contains("Campaign Monitor")) {
        add(FindingSeverity::FormBroken, FormFindingKind::RequiredScriptMissing,
            which + "Campaign Monitor's form (class js-cm-form) sends sign-ups only through its script, which the "
                    "code does not load: without it every sign-up goes to Campaign Monitor's error page. Add <script "
                    "type=\"text/javascript\" src=\"https://js.createsend1.com/javascript/"
                    "copypastesubscribeformlogic.js\"></script> after the form.");
    }
}

void Checker::noForm() {
    // Frames get their own findings in services(), so with a frame present the lack of a form is
    // not reported here.
    if (!m_frames.empty()) {
        return; // the frames say what they are
    }
    // A known pop-up or tracking script, with no form script and no inline form marker, is named
    // for what it is. A pop-up script takes precedence over a tracking script, and it is only a
    // Warning because its pop-ups still offer sign-up.
    if (m_anyScript && m_formScriptService.empty() && !m_inlineFormMarked &&
        (!m_popupService.empty() || !m_trackingService.empty())) {
        if (!m_popupService.empty()) {
            add(FindingSeverity::Warning, FormFindingKind::PopupScript,
                "The code is " + std::string(m_popupService) +
                    "'s site script, not a form: it shows only the pop-ups set up at " + std::string(m_popupService) +
                    " and puts no form here. Paste the code of an embedded form for a form on the page.");
        } else {
            add(FindingSeverity::FormBroken, FormFindingKind::TrackingScript,
                "The code is " + std::string(m_trackingService) +
                    "'s site-tracking script, not a form: it puts nothing on the page visitors could sign up "
                    "with. Paste the code of an embedded form instead.");
        }
        return;
    }
    // Any other script is taken to build the form at run time. NoForm is reported only when the
    // code has no script at all.
    if (m_anyScript) {
        const std::string from = m_scriptHost.empty() ? std::string() : " (" + m_scriptHost + ")";
        if (!m_protocolRelativeScript.empty()) {
            add(FindingSeverity::Warning, FormFindingKind::LoaderProtocolRelative,
                "The script that makes the form loads from \"" + m_protocolRelativeScript +
                    "\", an address without https: (\"//\"): from a page opened as a file it loads nothing, so the "
                    "form does not show. Start it with https://.");
        }
        // A known service's embed over https is the service's own way: worth knowing, nothing to mend.
        const bool serviceEmbed = !m_formScriptService.empty() || (m_inlineFormMarked && !m_markerService.empty());
        // With Note severity, this finding does not count as worrying in notes(), so a known
        // service's script embed can still be summed up as "looks right".
        add(serviceEmbed ? FindingSeverity::Note : FindingSeverity::Warning, FormFindingKind::ScriptOnlyForm,
            "The form exists only as a script loaded from the network" + from +
                ": it will not show when the page is opened offline, and some web hosts strip scripts. Use "
                "your service's plain HTML form code if it offers one.");
        return;
    }
    add(FindingSeverity::FormBroken, FormFindingKind::NoForm,
        "There is no <form> element: the code gives visitors nothing to send their address with.");
}

void Checker::action(const std::string& which, const WebAddress& action) {
    switch (action.kind) {
    case WebAddress::Kind::Missing:
        add(FindingSeverity::FormBroken, FormFindingKind::NoAction,
            which + "The form has no action address: it would send the sign-up back to your own page, where "
                    "nobody receives it.");
        break;
    case WebAddress::Kind::Empty:
        add(FindingSeverity::FormBroken, FormFindingKind::NoAction,
            which + "The form's action is empty: the form posts to the page itself, where nobody receives "
                    "the sign-up. Paste the action address your e-mail service gives you.");
        break;
    case WebAddress::Kind::Relative:
        add(FindingSeverity::FormBroken, FormFindingKind::RelativeAction,
            which + "The form's action is a relative address: on your page it points into your own site "
                    "(the form posts to the page itself), not to your e-mail service.");
        break;
    case WebAddress::Kind::Malformed:
        // Kept apart from the general Malformed case because the host that browsers would read is
        // quoted back to the user.
        if (action.doubledScheme) {
            add(FindingSeverity::FormBroken, FormFindingKind::MalformedAction,
                which + "The form's action has its scheme twice (\"" + action.scheme + "//" + action.host +
                    ":...\"): browsers send the sign-up to a host named \"" + action.host +
                    "\", which does not exist. Remove the first \"" + action.scheme + "//\".");
            break;
        }
        add(FindingSeverity::FormBroken, FormFindingKind::MalformedAction,
            which + "The form's action starts with \"" + action.scheme + "\" but not \"" + action.scheme +
                "//\" and a host: browsers read it as a path on your own site. Write it as " + action.scheme +
                "//host/...");
        break;
    case WebAddress::Kind::ServerCode:
        add(FindingSeverity::FormBroken, FormFindingKind::ServerCodeAction,
            which + "The form's action holds server or template code (<?php, <%, {{ or [[): a static page sends "
                    "the sign-up to that text as written. Paste the real address from your e-mail service.");
        break;
    case WebAddress::Kind::OtherScheme:
        add(FindingSeverity::FormBroken, FormFindingKind::NonWebAction,
            which + "The form's action starts with \"" + action.scheme +
                "\", not http:// or https://: browsers will not send the sign-up to your e-mail service.");
        break;
    case WebAddress::Kind::Http:
        add(FindingSeverity::Warning, FormFindingKind::PlainHttpAction,
            which + "The form's action is a plain http:// address: browsers warn visitors before sending it. "
                    "Use https:// if your service offers it.");
        break;
    case WebAddress::Kind::ProtocolRelative:
        add(FindingSeverity::Warning, FormFindingKind::ProtocolRelativeAction,
            which + "The form's action starts with \"//\": fine on an https page (it is sent over https), "
                    "but from a page opened as a file it goes nowhere. Start it with https://.");
        break;
    case WebAddress::Kind::Https:
        break;
    }
}

// Joins at most kMaxListed names with ", " and sums up the rest. If kMaxListed were 3, the names a
// to e would give "a, b, c and 2 more".
std::string Checker::listed(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < kMaxListed; ++i) {
        text += (i == 0 ? "" : ", ") + names[i];
    }
    if (names.size() > kMaxListed) {
        text += " and " + std::to_string(names.size() - kMaxListed) + " more";
    }
    return text;
}

void Checker::fields() {
    if (!m_unnamed.empty()) {
        // Unnamed fields are a Warning unless the e-mail field is among them. Without that field
        // the sign-up cannot work, so the finding is raised to FormBroken.
        add(m_unnamedEmail ? FindingSeverity::FormBroken : FindingSeverity::Warning, FormFindingKind::FieldWithoutName,
            std::string(m_unnamed.size() == 1 ? "This field has" : "These fields have") +
                " no name, so the form never sends what visitors type there" +
                (m_unnamedEmail ? " (the e-mail address among it)" : "") + ": " + listed(m_unnamed) +
                ". Give each a name as your service expects.");
    }
    std::vector<std::string> unlabelled;
    std::vector<std::string> placeholderOnly;
    for (const Field& field : m_fields) {
        // A field counts as labelled by its own flag or by a <label for> whose target matches its
        // id. A field with no id can only be labelled by its own flag.
        if (field.labelled || (!field.id.empty() && m_labelTargets.contains(field.id))) {
            // Each unlabelled field goes into exactly one list: placeholder-only if it has a
            // placeholder, plain unlabelled otherwise, so that the two findings never name the
            // same field.
            continue;
        }
        (field.placeholder ? placeholderOnly : unlabelled).push_back(field.description);
    }
    if (!unlabelled.empty()) {
        add(FindingSeverity::Warning, FormFindingKind::UnlabelledField,
            std::string(unlabelled.size() == 1 ? "This field has" : "These fields have") +
                " no label: " + listed(unlabelled) +
                ". Visitors and screen readers cannot tell what to type or tick there: add a <label for=...> "
                "that names the field's id, or wrap the field in a <label>.");
    }
    if (!placeholderOnly.empty()) {
        add(FindingSeverity::Warning, FormFindingKind::PlaceholderOnlyLabel,
            std::string(placeholderOnly.size() == 1 ? "This field's" : "These fields'") +
                " only label is a placeholder: " + listed(placeholderOnly) +
                ". It vanishes as the visitor types and many screen readers skip it: add a <label> or an "
                "aria-label.");
    }
}

void Checker::services() {
    for (const FrameInfo& frame : m_frames) {
        const std::string where = positionInCode(m_code, frame.offset);
        // A frame from a known service is always noted. A frame from any other host is noted only
        // when the code has no form, since it may then be the sign-up form.
        if (!frame.service.empty()) {
            add(FindingSeverity::Note, FormFindingKind::IframeEmbed,
                "The sign-up form is a frame from " + frame.service + " (" + frame.host +
                    "): it works on the page, but its fields cannot be checked from here.");
        } else if (m_forms.empty()) {
            add(FindingSeverity::Note, FormFindingKind::IframeEmbed,
                "The code shows a frame from " + (frame.host.empty() ? std::string("your own site") : frame.host) +
                    ": if it holds your sign-up form, it works on the page, but its fields cannot be checked "
                    "from here.");
        }
        // The title check runs for every frame, whether or not it was noted above.
        if (!frame.titled) {
            add(FindingSeverity::Warning, FormFindingKind::IframeWithoutTitle,
                "The frame at " + where +
                    " has no title: screen readers announce it only as \"frame\". Add a title such as "
                    "title=\"Newsletter sign-up\" to the <iframe> tag.");
        }
    }
    if (m_php || m_asp || m_templateTags || m_frameworkCode) {
        // Each description leaves a parenthesis open, which the message below closes with "):". An
        // entry whose optional offset is empty is skipped.
        for (const auto& [what, offset] :
             {std::pair{"PHP (\"<?php\"", m_php}, std::pair{"ASP or JSP code (\"<%\"", m_asp},
              std::pair{"template tags (\"{{\", \"{%\" or \"[[\" of Blade, Jinja, Twig, Liquid, Handlebars or MODX",
                        m_templateTags},
              std::pair{"framework code (a component or binding of React, Vue, "
                        "Svelte, Angular or Blade",
                        m_frameworkCode}}) {
            if (!offset) {
                continue;
            }
            add(FindingSeverity::Warning, FormFindingKind::NotHtmlCode,
                std::string("The code holds ") + what + " at " + positionInCode(m_code, *offset) +
                    "): a static page does not run it, so visitors see it as text or not at all. Paste the "
                    "plain HTML your e-mail service gives you.");
        }
    }
}

// The service the code signs visitors up with: by the form's action, the shape of a self-hosted one (Sendy,
// listmonk), its markup, or its script.
std::pair<std::string, std::string> Checker::serviceAndHost() const {
    // Checks the sources in a fixed order and returns the first that gives a service: any form's
    // action host known as an e-mail service, then the path shapes of listmonk and Sendy, then the
    // service named by markup, by field names, and by a form script.
    for (const Form& form : m_forms) {
        const std::string_view service = EmailServiceOfHost(form.action.host);
        if (!service.empty()) {
            return {std::string(service), form.action.host};
        }
    }
    for (const Form& form : m_forms) {
        if (form.actionPath.ends_with("/subscription/form")) {
            return {"listmonk", form.action.host};
        }
        if (form.actionPath.ends_with("/subscribe") && (form.hasListField || form.fieldNames.contains("subform"))) {
            return {"Sendy", form.action.host};
        }
    }
    if (!m_markerService.empty()) {
        // Markup and field names carry no host of their own, so the first form's action host is
        // used, or none when there is no form.
        return {std::string(m_markerService), m_forms.empty() ? std::string() : m_forms.front().action.host};
    }
    if (!m_fieldService.empty()) {
        return {std::string(m_fieldService), m_forms.empty() ? std::string() : m_forms.front().action.host};
    }
    if (!m_formScriptService.empty()) {
        return {std::string(m_formScriptService), m_formScriptHost};
    }
    return {};
}

void Checker::notes() {
    // Measured before any note is added here: only a finding above Note severity makes the code
    // "worrying".
    const bool worrying = std::any_of(m_found.begin(), m_found.end(), [](const FormFinding& finding) {
        return finding.severity != FindingSeverity::Note;
    });
    const auto [service, host] = serviceAndHost();
    const std::string sendsTo =
        service.empty() ? std::string() : service + (host.empty() ? std::string() : " (" + host + ")");
    // notes holds every finding made so far. With m_found emptied, the summary note added next
    // becomes the first entry, and the earlier findings are moved back in after it.
    std::vector<FormFinding> notes;
    notes.swap(m_found);
    // When the only embed is a frame, services() has already named its service, so no Service note
    // repeats it.
    const bool frameOnly = m_forms.empty() && !m_frames.empty();
    // "Looks right" needs at least one form and nothing above Note severity. Otherwise the service
    // is still named whenever it is known.
    if (!worrying && !m_forms.empty()) {
        add(FindingSeverity::Note, FormFindingKind::AllWell,
            sendsTo.empty() ? "The form code looks right."
                            : "The form code looks right; it signs visitors up with " + sendsTo + ".");
    } else if (!sendsTo.empty() && !frameOnly) {
        add(FindingSeverity::Note, FormFindingKind::Service, "The form signs visitors up with " + sendsTo + ".");
    }
    for (FormFinding& finding : notes) {
        m_found.push_back(std::move(finding));
    }
    // The honeypot and host notes are added after the earlier findings, so they come last.
    if (m_anyHoneypot) {
        add(FindingSeverity::Note, FormFindingKind::Honeypot,
            "The hidden field" + (m_honeypot.empty() ? std::string() : " \"" + m_honeypot + "\"") +
                " is a trap for robots: visitors never see it. Leave it in the code, or the service may take "
                "sign-ups for spam.");
    }
    if (!m_hosts.empty()) {
        std::string list;
        // Names at most kMaxHostsListed hosts and counts the rest, in the same way as listed() but
        // with its own limit.
        for (std::size_t i = 0; i < m_hosts.size() && i < kMaxHostsListed; ++i) {
            list += (i == 0 ? "" : ", ") + m_hosts[i];
        }
        if (m_hosts.size() > kMaxHostsListed) {
            list += " and " + std::to_string(m_hosts.size() - kMaxHostsListed) + " more";
        }
        add(FindingSeverity::Note, FormFindingKind::ThirdPartyHosts,
            "The code makes visitors' browsers load from other sites (scripts, frames, images, style sheets "
            "or fonts): " +
                list + ". They learn each visitor's IP address, so your privacy note should name them.");
    }
}

} // namespace optiloom::form_checking

#include "formcheck/form_check.h"

#include "formcheck/html_tokenizer.h"
#include "utils/conversions.h"

#include <array>
#include <unordered_map>
#include <unordered_set>

namespace optiloom {

namespace {

struct ServiceHost {
    std::string_view domain;
    std::string_view service;
};

// Where the well-known e-mail services receive their sign-up forms and serve their form scripts.
constexpr std::array<ServiceHost, 15> kServiceHosts = {{
    {"list-manage.com", "Mailchimp"},
    {"mailchimp.com", "Mailchimp"},
    {"kit.com", "Kit (ConvertKit)"},
    {"convertkit.com", "Kit (ConvertKit)"},
    {"ck.page", "Kit (ConvertKit)"},
    {"aweber.com", "AWeber"},
    {"getresponse.com", "GetResponse"},
    {"mailerlite.com", "MailerLite"},
    {"sibforms.com", "Brevo"},
    {"brevo.com", "Brevo"},
    {"sendinblue.com", "Brevo"},
    {"activehosted.com", "ActiveCampaign"},
    {"activecampaign.com", "ActiveCampaign"},
    {"createsend.com", "Campaign Monitor"},
    {"constantcontact.com", "Constant Contact"},
}};

// Findings of one kind beyond this many are summed up in one line.
constexpr std::size_t kMaxListed = 5;

// Lower-case letters and digits only: "E-Mail", "fields[email]" and "mce-EMAIL" all read as ...email...
std::string lettersAndDigits(std::string_view text) {
    std::string result;
    for (char c : text) {
        c = AsciiLower(c);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            result += c;
        }
    }
    return result;
}

bool isVoidElement(std::string_view name) {
    static constexpr std::array<std::string_view, 16> kVoid = {"area", "base",  "br",     "col",  "embed",  "hr",
                                                               "img",  "input", "link",   "meta", "source", "track",
                                                               "wbr",  "param", "keygen", "frame"};
    for (std::string_view entry : kVoid) {
        if (entry == name) {
            return true;
        }
    }
    return false;
}

struct Address {
    enum class Kind { Missing, Relative, ProtocolRelative, Http, Https, OtherScheme };
    Kind kind = Kind::Missing;
    std::string scheme; // lower case, with its ':'
    std::string host;   // lower case
};

std::string hostAfterSlashes(std::string_view rest) {
    std::size_t end = 0;
    while (end < rest.size() && rest[end] != '/' && rest[end] != '?' && rest[end] != '#' && rest[end] != '\\') {
        ++end;
    }
    std::string_view authority = rest.substr(0, end);
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    const std::size_t colon = authority.find(':');
    return AsciiLowered(authority.substr(0, colon));
}

Address parseAddress(const std::string* attribute) {
    Address address;
    if (attribute == nullptr) {
        return address;
    }
    const std::string_view text = TrimHtmlSpace(*attribute);
    if (text.empty()) {
        return address;
    }
    if (text.starts_with("//")) {
        address.kind = Address::Kind::ProtocolRelative;
        address.host = hostAfterSlashes(text.substr(2));
        return address;
    }
    // A scheme: a letter, then letters, digits, '+', '-' or '.', then ':'.
    std::size_t p = 0;
    const auto schemeChar = [](char c) {
        c = AsciiLower(c);
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    };
    const char first = AsciiLower(text[0]);
    if (first >= 'a' && first <= 'z') {
        while (p < text.size() && schemeChar(text[p])) {
            ++p;
        }
    }
    if (p == 0 || p >= text.size() || text[p] != ':') {
        address.kind = Address::Kind::Relative;
        return address;
    }
    address.scheme = AsciiLowered(text.substr(0, p + 1));
    std::string_view rest = text.substr(p + 1);
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) {
        rest.remove_prefix(1);
    }
    if (address.scheme == "http:" || address.scheme == "https:") {
        address.kind = address.scheme == "http:" ? Address::Kind::Http : Address::Kind::Https;
        address.host = hostAfterSlashes(rest);
    } else {
        address.kind = Address::Kind::OtherScheme;
    }
    return address;
}

// The first "//host.name" in a script's text: where an inline loader fetches its form from.
std::string hostInScript(std::string_view text) {
    std::size_t p = text.find("//");
    while (p != std::string_view::npos) {
        const std::string host = hostAfterSlashes(text.substr(p + 2));
        std::size_t valid = 0;
        while (valid < host.size() &&
               ((host[valid] >= 'a' && host[valid] <= 'z') || (host[valid] >= '0' && host[valid] <= '9') ||
                host[valid] == '.' || host[valid] == '-')) {
            ++valid;
        }
        const std::string_view name = std::string_view(host).substr(0, valid);
        if (name.find('.') != std::string_view::npos && name.front() != '.') {
            return std::string(name);
        }
        p = text.find("//", p + 2);
    }
    return {};
}

struct Form {
    Address action;
    bool hasMethod = false;
    std::string method; // lower case, trimmed
    bool hasEmailField = false;
};

struct Field {
    std::string description;
    std::string id;
    bool labelled = false;
};

struct OpenElement {
    std::string name;
    bool hidesContent = false;
};

// Whether an element keeps its contents from the visitor: aria-hidden, the hidden attribute or a style that
// hides it.
bool hidesContent(const HtmlToken& tag) {
    const std::string* ariaHidden = tag.attribute("aria-hidden");
    if (ariaHidden != nullptr && AsciiLowered(TrimHtmlSpace(*ariaHidden)) == "true") {
        return true;
    }
    if (tag.attribute("hidden") != nullptr) {
        return true;
    }
    if (const std::string* style = tag.attribute("style")) {
        const std::string compact = AsciiLowered(*style);
        std::string noSpaces;
        for (char c : compact) {
            if (!IsHtmlSpace(c)) {
                noSpaces += c;
            }
        }
        if (noSpaces.find("display:none") != std::string::npos ||
            noSpaces.find("visibility:hidden") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Honeypots: fields kept from the visitor so that only robots fill them.
bool isHoneypot(const HtmlToken& tag) {
    const std::string* tabindex = tag.attribute("tabindex");
    if (tabindex != nullptr && TrimHtmlSpace(*tabindex) == "-1") {
        return true;
    }
    if (hidesContent(tag)) {
        return true;
    }
    const std::string* className = tag.attribute("class");
    return className != nullptr && AsciiLowered(*className).find("hidden") != std::string::npos;
}

bool hasText(const HtmlToken& tag, std::string_view attributeName) {
    const std::string* value = tag.attribute(attributeName);
    return value != nullptr && !TrimHtmlSpace(*value).empty();
}

std::string fieldDescription(const HtmlToken& tag, std::string_view type) {
    for (const char* key : {"name", "id"}) {
        if (hasText(tag, key)) {
            return "The field \"" + std::string(TrimHtmlSpace(*tag.attribute(key))) + "\"";
        }
    }
    if (tag.name == "input") {
        return "A field of type \"" + std::string(type) + "\"";
    }
    return "A " + tag.name + " field";
}

class Checker {
public:
    std::vector<FormFinding> run(std::string_view code) {
        const std::vector<HtmlToken> tokens = TokenizeHtml(code);
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const HtmlToken& token = tokens[i];
            if (token.kind == HtmlToken::Kind::StartTag) {
                startTag(token, i + 1 < tokens.size() ? &tokens[i + 1] : nullptr);
            } else if (token.kind == HtmlToken::Kind::EndTag) {
                endTag(token.name);
            }
        }
        return findings();
    }

private:
    void startTag(const HtmlToken& tag, const HtmlToken* next) {
        if (const std::string* id = tag.attribute("id")) {
            const std::string value(TrimHtmlSpace(*id));
            if (!value.empty() && ++m_idCounts[value] == 2) {
                m_duplicateIds.push_back(value);
            }
        }
        if (tag.name == "label") {
            if (const std::string* target = tag.attribute("for")) {
                m_labelTargets.insert(std::string(TrimHtmlSpace(*target)));
            }
        } else if (tag.name == "script") {
            m_anyScript = true;
            if (m_scriptHost.empty()) {
                if (const std::string* source = tag.attribute("src")) {
                    m_scriptHost = parseAddress(source).host;
                } else if (next != nullptr && next->kind == HtmlToken::Kind::Text) {
                    m_scriptHost = hostInScript(next->text);
                }
            }
        } else if (tag.name == "form") {
            ++m_formStarts;
            if (m_currentForm >= 0) {
                // Browsers ignore a form opened inside another.
                m_nestedForm = true;
                return;
            }
            Form form;
            form.action = parseAddress(tag.attribute("action"));
            if (const std::string* method = tag.attribute("method")) {
                form.hasMethod = true;
                form.method = AsciiLowered(TrimHtmlSpace(*method));
            }
            m_forms.push_back(std::move(form));
            m_currentForm = static_cast<int>(m_forms.size()) - 1;
        } else if (tag.name == "input" || tag.name == "select" || tag.name == "textarea") {
            field(tag);
        }
        if (isVoidElement(tag.name)) {
            return;
        }
        const bool hides = hidesContent(tag);
        m_stack.push_back({tag.name, hides});
        ++m_openCounts[tag.name];
        m_hiddenDepth += hides ? 1 : 0;
        m_labelDepth += tag.name == "label" ? 1 : 0;
    }

    void endTag(const std::string& name) {
        if (name == "form") {
            ++m_formEnds;
            if (m_currentForm < 0) {
                m_strayFormEnd = true;
            }
            m_currentForm = -1;
        }
        // Closes the innermost open element of that name and everything opened inside it; an end tag with
        // no open element of its name is ignored. The count makes the ignored case cost nothing.
        const auto open = m_openCounts.find(name);
        if (open == m_openCounts.end() || open->second == 0) {
            return;
        }
        while (!m_stack.empty()) {
            const OpenElement element = std::move(m_stack.back());
            m_stack.pop_back();
            --m_openCounts[element.name];
            m_hiddenDepth -= element.hidesContent ? 1 : 0;
            m_labelDepth -= element.name == "label" ? 1 : 0;
            if (element.name == name) {
                break;
            }
        }
    }

    void field(const HtmlToken& tag) {
        std::string type = "text";
        if (tag.name == "input") {
            if (const std::string* given = tag.attribute("type")) {
                type = AsciiLowered(TrimHtmlSpace(*given));
            }
            if (type == "hidden" || type == "submit" || type == "button" || type == "image" || type == "reset") {
                return;
            }
        }
        if (m_hiddenDepth > 0 || isHoneypot(tag)) {
            return;
        }
        if (m_currentForm >= 0 && tag.name == "input") {
            bool email = type == "email";
            for (const char* key : {"name", "id"}) {
                if (const std::string* value = tag.attribute(key)) {
                    email = email || lettersAndDigits(*value).find("email") != std::string::npos;
                }
            }
            m_forms[static_cast<std::size_t>(m_currentForm)].hasEmailField |= email;
        }
        Field entry;
        entry.description = fieldDescription(tag, type);
        if (const std::string* id = tag.attribute("id")) {
            entry.id = std::string(TrimHtmlSpace(*id));
        }
        entry.labelled = m_labelDepth > 0 || hasText(tag, "aria-label") || hasText(tag, "aria-labelledby") ||
                         hasText(tag, "placeholder");
        m_fields.push_back(std::move(entry));
    }

    std::vector<FormFinding> findings() const {
        std::vector<FormFinding> found;
        const auto add = [&found](FormFindingKind kind, std::string message) {
            found.push_back({kind, std::move(message)});
        };
        std::string service;
        std::string serviceHost;
        if (m_forms.empty()) {
            if (m_anyScript) {
                std::string from = m_scriptHost.empty() ? std::string() : " (" + m_scriptHost + ")";
                add(FormFindingKind::ScriptOnlyForm,
                    "The form exists only as a script loaded from the network" + from +
                        ": it will not show when the page is opened offline, and some web hosts strip scripts. "
                        "Use your service's plain HTML form code if it offers one.");
                service = std::string(EmailServiceOfHost(m_scriptHost));
                serviceHost = m_scriptHost;
            } else {
                add(FormFindingKind::NoForm,
                    "There is no <form> element: the code gives visitors nothing to send their address with.");
            }
        }
        for (std::size_t i = 0; i < m_forms.size(); ++i) {
            const Form& form = m_forms[i];
            const std::string which = m_forms.size() > 1 ? "Form " + std::to_string(i + 1) + ": " : std::string();
            const Address& action = form.action;
            switch (action.kind) {
            case Address::Kind::Missing:
                add(FormFindingKind::NoAction,
                    which + "The form has no action address: it would send the sign-up back to your own page, "
                            "where nobody receives it.");
                break;
            case Address::Kind::Relative:
                add(FormFindingKind::RelativeAction,
                    which + "The form's action is a relative address: on your page it points into your own "
                            "site, not to your e-mail service.");
                break;
            case Address::Kind::OtherScheme:
                add(FormFindingKind::NonWebAction, which + "The form's action starts with \"" + action.scheme +
                                                       "\", not http:// or https://: browsers will not send "
                                                       "the sign-up to your e-mail service.");
                break;
            case Address::Kind::Http:
                add(FormFindingKind::PlainHttpAction,
                    which + "The form's action is a plain http:// address: browsers warn visitors before "
                            "sending it. Use https:// if your service offers it.");
                break;
            case Address::Kind::ProtocolRelative:
                add(FormFindingKind::ProtocolRelativeAction,
                    which + "The form's action starts with \"//\": fine on an https page (it is sent over "
                            "https), but from a page opened as a file it goes nowhere.");
                break;
            case Address::Kind::Https:
                break;
            }
            if (!form.hasMethod) {
                add(FormFindingKind::MethodNotPost,
                    which + "The form has no method, so it sends with GET: e-mail services expect "
                            "method=\"post\".");
            } else if (form.method != "post") {
                add(FormFindingKind::MethodNotPost,
                    which + "The form's method is \"" + form.method + "\": e-mail services expect method=\"post\".");
            }
            if (!form.hasEmailField) {
                add(FormFindingKind::NoEmailField,
                    which + "The form has no field for the e-mail address (an input of type email, or named "
                            "like EMAIL or email_address).");
            }
            if (service.empty() && !action.host.empty()) {
                service = std::string(EmailServiceOfHost(action.host));
                serviceHost = action.host;
            }
        }
        if (m_formStarts != m_formEnds || m_nestedForm || m_strayFormEnd) {
            add(FormFindingKind::UnbalancedForms, "The <form> tags do not pair up (" + std::to_string(m_formStarts) +
                                                      " opened, " + std::to_string(m_formEnds) +
                                                      " closed): browsers may cut the form short or drop fields.");
        }
        for (std::size_t i = 0; i < m_duplicateIds.size() && i < kMaxListed; ++i) {
            add(FormFindingKind::DuplicateId, "The id \"" + m_duplicateIds[i] +
                                                  "\" is used more than once: labels and scripts find only the "
                                                  "first element with it.");
        }
        if (m_duplicateIds.size() > kMaxListed) {
            add(FormFindingKind::DuplicateId,
                "... and " + std::to_string(m_duplicateIds.size() - kMaxListed) + " more ids used more than once.");
        }
        std::size_t unlabelled = 0;
        for (const Field& field : m_fields) {
            if (field.labelled || (!field.id.empty() && m_labelTargets.contains(field.id))) {
                continue;
            }
            if (++unlabelled <= kMaxListed) {
                add(FormFindingKind::UnlabelledField,
                    field.description + " has no label, aria-label or placeholder: visitors and screen readers "
                                        "cannot tell what to type there.");
            }
        }
        if (unlabelled > kMaxListed) {
            add(FormFindingKind::UnlabelledField,
                "... and " + std::to_string(unlabelled - kMaxListed) + " more fields without a label.");
        }
        const std::string sendsTo = service.empty() ? std::string() : service + " (" + serviceHost + ")";
        if (found.empty()) {
            add(FormFindingKind::AllWell,
                sendsTo.empty() ? "The form code looks right."
                                : "The form code looks right; it signs visitors up with " + sendsTo + ".");
        } else if (!sendsTo.empty()) {
            add(FormFindingKind::Service, "The form signs visitors up with " + sendsTo + ".");
        }
        return found;
    }

    std::vector<Form> m_forms;
    int m_currentForm = -1;
    int m_formStarts = 0;
    int m_formEnds = 0;
    bool m_nestedForm = false;
    bool m_strayFormEnd = false;
    bool m_anyScript = false;
    std::string m_scriptHost;
    std::vector<Field> m_fields;
    std::unordered_set<std::string> m_labelTargets;
    std::unordered_map<std::string, int> m_idCounts;
    std::vector<std::string> m_duplicateIds;
    std::vector<OpenElement> m_stack;
    std::unordered_map<std::string, int> m_openCounts;
    int m_hiddenDepth = 0;
    int m_labelDepth = 0;
};

} // namespace

std::string_view EmailServiceOfHost(std::string_view host) {
    for (const ServiceHost& entry : kServiceHosts) {
        if (host == entry.domain || (host.size() > entry.domain.size() && host.ends_with(entry.domain) &&
                                     host[host.size() - entry.domain.size() - 1] == '.')) {
            return entry.service;
        }
    }
    return {};
}

std::vector<FormFinding> CheckFormCode(std::string_view code) {
    if (TrimHtmlSpace(code).empty()) {
        return {};
    }
    return Checker().run(code);
}

} // namespace optiloom

#include "formcheck/form_check.h"

#include "formcheck/email_services.h"
#include "formcheck/html_tokenizer.h"
#include "formcheck/web_address.h"
#include "utils/conversions.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace optiloom {

namespace {

// Fields named in one finding beyond this many are counted instead.
constexpr std::size_t kMaxListed = 5;
// Hosts named in the note on other sites beyond this many are counted instead.
constexpr std::size_t kMaxHostsListed = 8;

struct Cancelled {};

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

std::string withoutHtmlSpace(std::string_view text) {
    std::string result;
    for (char c : text) {
        if (!IsHtmlSpace(c)) {
            result += AsciiLower(c);
        }
    }
    return result;
}

bool isVoidElement(std::string_view name) {
    return IsOneOf(name, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track",
                          "wbr", "param", "keygen", "frame"});
}

// Where a byte of the code is in the code box: line and column, both from 1, a column counting characters.
std::string positionInCode(std::string_view code, std::size_t offset) {
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset && i < code.size(); ++i) {
        const char c = code[i];
        if (c == '\n' || (c == '\r' && (i + 1 >= code.size() || code[i + 1] != '\n'))) {
            ++line;
            column = 1;
        } else if (c != '\r' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

bool hasText(const HtmlToken& tag, std::string_view attributeName) {
    const std::string* value = tag.attribute(attributeName);
    return value != nullptr && !TrimHtmlSpace(*value).empty();
}

std::string trimmedAttribute(const HtmlToken& tag, std::string_view attributeName) {
    const std::string* value = tag.attribute(attributeName);
    return value == nullptr ? std::string() : std::string(TrimHtmlSpace(*value));
}

// Whether a style keeps an element from the visitor: not displayed, invisible, or pushed far off the screen.
bool styleHides(std::string_view style) {
    const std::string compact = withoutHtmlSpace(style) + ";";
    for (std::string_view hiding : {"display:none", "visibility:hidden", "opacity:0;", "clip:rect(0", "height:0;",
                                    "height:0px", "width:0;", "width:0px", "max-height:0"}) {
        if (compact.find(hiding) != std::string::npos) {
            return true;
        }
    }
    // "left:-5000px" hides, "left:-1px" does not.
    for (std::string_view offScreen : {"left:-", "top:-", "text-indent:-"}) {
        std::size_t at = compact.find(offScreen);
        while (at != std::string::npos) {
            std::size_t digits = at + offScreen.size();
            while (digits < compact.size() && compact[digits] >= '0' && compact[digits] <= '9') {
                ++digits;
            }
            if (digits - (at + offScreen.size()) >= 3) {
                return true;
            }
            at = compact.find(offScreen, at + 1);
        }
    }
    return false;
}

// Whether an element keeps its contents from the visitor.
bool hidesContent(const HtmlToken& tag) {
    if (AsciiLowered(trimmedAttribute(tag, "aria-hidden")) == "true" || tag.attribute("hidden") != nullptr) {
        return true;
    }
    if (const std::string* style = tag.attribute("style"); style != nullptr && styleHides(*style)) {
        return true;
    }
    const std::string className = AsciiLowered(trimmedAttribute(tag, "class"));
    for (std::string_view hiding : {"hidden", "honeypot", "_hp_", "-hp-", "hp-field", "screen-reader"}) {
        if (className.find(hiding) != std::string::npos) {
            return hiding != "screen-reader" || tag.name == "input";
        }
    }
    return false;
}

// The trap fields the services name their honeypots with.
bool hasTrapName(std::string_view name) {
    const std::string lower = AsciiLowered(name);
    if (lower.starts_with("b_") && std::count(lower.begin(), lower.end(), '_') >= 2) {
        return true; // Mailchimp: b_<user>_<list>
    }
    if (lower == "hp" || (lower.starts_with("hp") && lower.size() > 20)) {
        return true; // Sendy, EmailOctopus (hp<id>)
    }
    const std::string letters = lettersAndDigits(name);
    for (std::string_view trap :
         {"honeypot", "hpot", "botcheck", "nobots", "emailaddresscheck", "confirmemailaddress", "nonce"}) {
        if (letters.find(trap) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool isEmailName(std::string_view value) {
    const std::string letters = lettersAndDigits(value);
    return letters.find("email") != std::string::npos ||
           IsOneOf(letters, {"ea", "from", "mail", "emailaddress", "courriel", "epost"});
}

struct Form {
    WebAddress action;
    std::size_t offset = 0;
    std::string id;
    bool hasMethod = false;
    std::string method;     // lower case, trimmed
    std::string actionPath; // lower case, without query and fragment
    bool hasListField = false;
    bool hasEmailField = false;
    bool hasSubmit = false;
    bool hasPlainButton = false;
};

struct Field {
    std::string description;
    std::string id;
    bool labelled = false;
    bool placeholder = false;
};

struct OpenElement {
    std::string name;
    std::size_t offset = 0;
    bool hidesContent = false;
    bool labelWithoutFor = false;
    bool foreign = false; // inside svg or math
};

class Checker {
public:
    Checker(std::string_view code, const std::stop_token* stop) : m_code(code), m_stop(stop) {}

    std::vector<FormFinding> run() {
        const HtmlLeftOpen open = ScanHtml(m_code, [this](const HtmlToken& token) { visit(token); });
        findForeignOpeners();
        pageSurvives(open);
        forms();
        fields();
        services();
        notes();
        std::stable_sort(m_found.begin(), m_found.end(),
                         [](const FormFinding& a, const FormFinding& b) { return a.severity < b.severity; });
        return std::move(m_found);
    }

private:
    void add(FindingSeverity severity, FormFindingKind kind, std::string message) {
        m_found.push_back({severity, kind, std::move(message)});
    }

    void visit(const HtmlToken& token) {
        if (m_stop != nullptr && (++m_visited & 0x3FF) == 0 && m_stop->stop_requested()) {
            throw Cancelled();
        }
        switch (token.kind) {
        case HtmlToken::Kind::StartTag:
            startTag(token);
            break;
        case HtmlToken::Kind::EndTag:
            endTag(token.name);
            break;
        case HtmlToken::Kind::Text:
            text(token);
            break;
        case HtmlToken::Kind::Comment:
            break;
        }
        m_inScript = token.kind == HtmlToken::Kind::StartTag && token.name == "script";
        m_inStyle = token.kind == HtmlToken::Kind::StartTag && token.name == "style";
    }

    void text(const HtmlToken& token) {
        if (m_inScript) {
            scriptText(token.text);
        } else if (m_inStyle) {
            styleHosts(token.text);
        } else {
            templateTags(token.text, token.offset);
        }
    }

    void templateTags(std::string_view text, std::size_t offset) {
        if (m_templateTags) {
            return;
        }
        for (std::string_view opener : {"{{", "{%"}) {
            const std::size_t at = text.find(opener);
            if (at != std::string_view::npos) {
                m_templateTags = std::min(m_templateTags.value_or(at + offset), at + offset);
            }
        }
    }

    // Inline scripts: the services' loaders name their hosts in the text, HubSpot's creates its form there.
    void scriptText(std::string_view text) {
        const std::string lower = AsciiLowered(text);
        if (lower.find("hbspt.forms.create") != std::string::npos) {
            m_markerService = m_markerService.empty() ? "HubSpot" : m_markerService;
            m_inlineFormMarked = true;
        }
        std::size_t p = lower.find("//");
        while (p != std::string::npos) {
            std::size_t end = p + 2;
            while (end < lower.size() &&
                   ((lower[end] >= 'a' && lower[end] <= 'z') || (lower[end] >= '0' && lower[end] <= '9') ||
                    lower[end] == '.' || lower[end] == '-')) {
                ++end;
            }
            const std::string host = lower.substr(p + 2, end - p - 2);
            if (host.find('.') != std::string::npos && host.front() != '.' && host.back() != '.' &&
                !host.ends_with("w3.org")) {
                scriptAddress(lower.substr(p, lower.find_first_of("\"' \n", p) - p), host);
            }
            p = lower.find("//", end);
        }
    }

    void scriptAddress(std::string_view lowerAddress, const std::string& host) {
        m_anyScript = true;
        loadsFrom(host);
        const std::string_view service = EmailServiceOfHost(host);
        if (service.empty()) {
            return;
        }
        switch (SiteScriptOfAddress(lowerAddress)) {
        case SiteScript::None:
            m_formScriptService = m_formScriptService.empty() ? service : m_formScriptService;
            m_formScriptHost = m_formScriptHost.empty() ? host : m_formScriptHost;
            break;
        case SiteScript::Popups:
            m_popupService = m_popupService.empty() ? service : m_popupService;
            break;
        case SiteScript::Tracking:
            m_trackingService = m_trackingService.empty() ? service : m_trackingService;
            break;
        }
        if (m_scriptHost.empty()) {
            m_scriptHost = host;
        }
    }

    // Fonts and images a style sheet loads: url(...) and @import.
    void styleHosts(std::string_view css) {
        for (std::string_view opener : {"url(", "@import"}) {
            std::size_t p = css.find(opener);
            while (p != std::string_view::npos) {
                std::size_t start = p + opener.size();
                while (start < css.size() && (IsHtmlSpace(css[start]) || css[start] == '"' || css[start] == '\'')) {
                    ++start;
                }
                const std::size_t end = css.find_first_of(")\"' ;", start);
                loadsFrom(HostOfAddress(css.substr(start, end == std::string_view::npos ? end : end - start)));
                p = css.find(opener, start);
            }
        }
    }

    void loadsFrom(const std::string& host) {
        if (!host.empty() && m_hostsSeen.insert(host).second) {
            m_hosts.push_back(host);
        }
    }

    // Markup that belongs to a framework or a template engine, not to a static page.
    void frameworkAttributes(const HtmlToken& tag) {
        if (!m_templateTags) {
            for (const HtmlAttribute& attribute : tag.attributes) {
                if (attribute.value.find("{{") != std::string::npos ||
                    attribute.value.find("{%") != std::string::npos) {
                    m_templateTags = tag.offset;
                    break;
                }
            }
        }
        if (m_frameworkCode) {
            return;
        }
        for (const HtmlAttribute& attribute : tag.attributes) {
            const std::string_view name = attribute.name;
            if (name.starts_with("bind:") || name.starts_with("on:") || name.starts_with("use:") ||
                name.starts_with("class:") || name.starts_with("v-") || name.starts_with("@") ||
                name.starts_with(":") || name.starts_with("(") || name.starts_with("[") || name.starts_with("*ng") ||
                name.starts_with("wire:") || name == "classname" || name == "htmlfor" ||
                (attribute.value.starts_with("{") && attribute.value.ends_with("}") && name.starts_with("on"))) {
                m_frameworkCode = tag.offset;
                return;
            }
        }
        const char first = tag.offset + 1 < m_code.size() ? m_code[tag.offset + 1] : ' ';
        if (tag.name.starts_with("x-") || tag.name.find('.') != std::string::npos ||
            (first >= 'A' && first <= 'Z' && tag.offset + 2 < m_code.size() && m_code[tag.offset + 2] >= 'a' &&
             m_code[tag.offset + 2] <= 'z' && tag.name.find('-') == std::string::npos && !isKnownElement(tag.name))) {
            m_frameworkCode = tag.offset;
        }
    }

    static bool isKnownElement(std::string_view name) {
        return isVoidElement(name) ||
               IsOneOf(name,
                       {"a",       "abbr",     "address",  "article",  "aside",   "audio",    "b",        "blockquote",
                        "body",    "button",   "canvas",   "caption",  "center",  "cite",     "code",     "dd",
                        "details", "dialog",   "div",      "dl",       "dt",      "em",       "fieldset", "figure",
                        "font",    "footer",   "form",     "h1",       "h2",      "h3",       "h4",       "h5",
                        "h6",      "head",     "header",   "html",     "i",       "iframe",   "label",    "legend",
                        "li",      "main",     "nav",      "noscript", "ol",      "optgroup", "option",   "p",
                        "picture", "pre",      "s",        "script",   "section", "select",   "small",    "span",
                        "strong",  "style",    "sub",      "summary",  "sup",     "svg",      "table",    "tbody",
                        "td",      "template", "textarea", "tfoot",    "th",      "thead",    "title",    "tr",
                        "u",       "ul",       "video"});
    }

    void markers(const HtmlToken& tag) {
        for (const HtmlAttribute& attribute : tag.attributes) {
            const bool data = attribute.name.starts_with("data-");
            if (data) {
                marker(attribute.name);
            }
            if (data || attribute.name == "class" || attribute.name == "id" ||
                (attribute.name == "name" && tag.name == "form")) {
                marker(AsciiLowered(attribute.value.substr(0, 200)));
            }
        }
    }

    void marker(std::string_view lowerText) {
        const std::string_view service = EmailServiceOfMarker(lowerText);
        if (service.empty()) {
            return;
        }
        if (m_markerService.empty()) {
            m_markerService = service;
        }
        m_inlineFormMarked = m_inlineFormMarked || MarksInlineForm(lowerText);
    }

    void startTag(const HtmlToken& tag) {
        frameworkAttributes(tag);
        markers(tag);
        if (const std::string* style = tag.attribute("style")) {
            styleHosts(*style);
        }
        if (const std::string* id = tag.attribute("id")) {
            const std::string value(TrimHtmlSpace(*id));
            if (!value.empty() && ++m_idCounts[value] == 2) {
                m_duplicateIds.push_back(value);
            }
        }
        const std::string& name = tag.name;
        if (name == "label") {
            if (const std::string* target = tag.attribute("for")) {
                const std::string value(TrimHtmlSpace(*target));
                if (!value.empty()) {
                    m_labelTargets.insert(value);
                }
            }
        } else if (name == "script") {
            m_anyScript = true;
            if (const std::string* source = tag.attribute("src")) {
                const std::string host = HostOfAddress(*source);
                m_anyScript = true;
                if (!host.empty()) {
                    scriptAddress(AsciiLowered(*source), host);
                }
            }
        } else if (name == "iframe" || name == "frame") {
            iframe(tag);
        } else if (IsOneOf(name, {"img", "source", "video", "audio", "embed", "track"})) {
            if (const std::string* source = tag.attribute("src")) {
                loadsFrom(HostOfAddress(*source));
            }
        } else if (name == "link") {
            const std::string rel = AsciiLowered(trimmedAttribute(tag, "rel"));
            if (const std::string* href = tag.attribute("href");
                href != nullptr && rel.find("dns-prefetch") == std::string::npos &&
                rel.find("preconnect") == std::string::npos && rel.find("canonical") == std::string::npos) {
                loadsFrom(HostOfAddress(*href));
            }
        } else if (name == "object") {
            if (const std::string* data = tag.attribute("data")) {
                loadsFrom(HostOfAddress(*data));
            }
        } else if (name == "form") {
            form(tag);
        } else if (name == "input" || name == "select" || name == "textarea" || name == "button") {
            field(tag);
        }
        if (isVoidElement(name) || (tag.selfClosing && m_foreignDepth > 0)) {
            return;
        }
        const bool foreign = name == "svg" || name == "math" || m_foreignDepth > 0;
        m_foreignDepth += foreign ? 1 : 0;
        const bool hides = hidesContent(tag);
        m_stack.push_back({name, tag.offset, hides, name == "label" && tag.attribute("for") == nullptr, foreign});
        ++m_openCounts[name];
        m_hiddenDepth += hides ? 1 : 0;
        m_wrappingLabels += m_stack.back().labelWithoutFor ? 1 : 0;
    }

    void iframe(const HtmlToken& tag) {
        const std::string* source = tag.attribute("src");
        if (source == nullptr || TrimHtmlSpace(*source).empty()) {
            return;
        }
        const std::string host = HostOfAddress(*source);
        loadsFrom(host);
        m_frames.push_back({host, std::string(EmailServiceOfHost(host)), tag.offset, hasText(tag, "title")});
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
            m_wrappingLabels -= element.labelWithoutFor ? 1 : 0;
            m_foreignDepth -= element.foreign ? 1 : 0;
            if (element.name == name) {
                break;
            }
        }
    }

    void form(const HtmlToken& tag) {
        ++m_formStarts;
        if (m_currentForm >= 0) {
            // Browsers ignore a form opened inside another.
            m_nestedForm = true;
            return;
        }
        Form form;
        form.action = ParseWebAddress(tag.attribute("action"));
        form.offset = tag.offset;
        form.id = trimmedAttribute(tag, "id");
        if (form.action.kind == WebAddress::Kind::Https || form.action.kind == WebAddress::Kind::Http) {
            const std::string action = AsciiLowered(trimmedAttribute(tag, "action"));
            form.actionPath = action.substr(0, action.find_first_of("?#"));
            while (form.actionPath.ends_with("/")) {
                form.actionPath.pop_back();
            }
        }
        if (const std::string* method = tag.attribute("method")) {
            form.hasMethod = true;
            form.method = AsciiLowered(TrimHtmlSpace(*method));
        }
        m_forms.push_back(std::move(form));
        m_currentForm = static_cast<int>(m_forms.size()) - 1;
    }

    Form* formOf(const HtmlToken& tag) {
        if (const std::string* owner = tag.attribute("form"); owner != nullptr && !TrimHtmlSpace(*owner).empty()) {
            const std::string id(TrimHtmlSpace(*owner));
            for (Form& form : m_forms) {
                if (form.id == id) {
                    return &form;
                }
            }
            // A form later in the code: matched when the findings are made.
            m_laterOwners.push_back(id);
            return nullptr;
        }
        return m_currentForm >= 0 ? &m_forms[static_cast<std::size_t>(m_currentForm)] : nullptr;
    }

    void field(const HtmlToken& tag) {
        std::string type = tag.name == "input" ? "text" : tag.name;
        if (tag.name == "input" || tag.name == "button") {
            if (const std::string* given = tag.attribute("type"); given != nullptr && !TrimHtmlSpace(*given).empty()) {
                type = AsciiLowered(TrimHtmlSpace(*given));
            } else if (tag.name == "button") {
                type = "submit";
            }
        }
        Form* owner = formOf(tag);
        if (type == "submit" || type == "image" || (tag.name == "button" && !IsOneOf(type, {"button", "reset"}))) {
            if (owner != nullptr) {
                owner->hasSubmit = true;
            } else if (!m_laterOwners.empty() && tag.attribute("form") != nullptr) {
                m_laterSubmitOwners.insert(m_laterOwners.back());
            }
            return;
        }
        if (type == "button") {
            if (owner != nullptr) {
                owner->hasPlainButton = true;
            }
            return;
        }
        if (type == "hidden" && owner != nullptr && trimmedAttribute(tag, "name") == "list") {
            owner->hasListField = true;
        }
        if (tag.name == "button" || type == "hidden" || type == "reset") {
            return;
        }
        const std::string name = trimmedAttribute(tag, "name");
        const std::string tabindex = trimmedAttribute(tag, "tabindex");
        if (m_hiddenDepth > 0 || hidesContent(tag) || hasTrapName(name) || tabindex == "-1") {
            if (m_honeypot.empty()) {
                m_honeypot = name.empty() ? trimmedAttribute(tag, "id") : name;
            }
            m_anyHoneypot = true;
            return;
        }
        const std::string id = trimmedAttribute(tag, "id");
        const bool email = type == "email" || isEmailName(name) || isEmailName(id) ||
                           lettersAndDigits(trimmedAttribute(tag, "autocomplete")) == "email";
        Field entry;
        if (!name.empty()) {
            entry.description = "\"" + name + "\"";
        } else if (!id.empty()) {
            entry.description = "\"" + id + "\"";
        } else if (tag.name == "input") {
            entry.description = "a field of type " + type;
        } else {
            entry.description = "a " + tag.name;
        }
        if (owner != nullptr) {
            owner->hasEmailField = owner->hasEmailField || email;
            if (name.empty()) {
                m_unnamed.push_back(entry.description);
                m_unnamedEmail = m_unnamedEmail || email;
            }
        }
        entry.id = id;
        entry.labelled = m_wrappingLabels > 0 || hasText(tag, "aria-label") || hasText(tag, "aria-labelledby") ||
                         hasText(tag, "title");
        entry.placeholder = hasText(tag, "placeholder");
        if (type == "checkbox" || type == "radio") {
            entry.description = "the " + type + " " + entry.description;
            entry.placeholder = false;
        }
        m_fields.push_back(std::move(entry));
    }

    // PHP and ASP openers, wherever they are: browsers read "<?" as a comment and "<%" as text.
    void findForeignOpeners() {
        const std::string lower = AsciiLowered(m_code);
        for (std::string_view opener : {"<?php", "<?="}) {
            const std::size_t at = lower.find(opener);
            if (at != std::string::npos) {
                m_php = std::min(m_php.value_or(at), at);
            }
        }
        if (const std::size_t at = lower.find("<%"); at != std::string::npos) {
            m_asp = at;
        }
    }

    void pageSurvives(const HtmlLeftOpen& open) {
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
            fix = open.name == "plaintext" ? std::string("Remove the <plaintext> tag: nothing can end it")
                                           : "Add </" + open.name + "> where the element should end";
            break;
        case HtmlLeftOpen::Kind::Tag:
            what = "ends in the middle of the <" + open.name + "> tag";
            becomes = "more of this tag, so at least the page's next element";
            fix = "Copy the whole code again from your service, or finish the tag with \">\"";
            break;
        }
        if (what.empty()) {
            // The template element: browsers never show what it holds.
            const auto open = m_openCounts.find("template");
            if (open == m_openCounts.end() || open->second == 0) {
                return;
            }
            std::size_t offset = 0;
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
                ": everything after it on the page (the privacy note, the footer, the end of the page) becomes " +
                becomes + ", and disappears. " + fix + ".");
    }

    static std::string rawTextFate(const std::string& name) {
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

    std::string formPrefix(std::size_t index) const {
        return m_forms.size() > 1 ? "Form " + std::to_string(index + 1) + ": " : std::string();
    }

    void forms() {
        if (m_forms.empty()) {
            noForm();
        }
        for (std::size_t i = 0; i < m_forms.size(); ++i) {
            Form& form = m_forms[i];
            if (!form.id.empty() && m_laterSubmitOwners.contains(form.id)) {
                form.hasSubmit = true;
            }
            const std::string which = formPrefix(i);
            action(which, form.action);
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
                add(FindingSeverity::FormBroken, FormFindingKind::NoSubmit,
                    which + (form.hasPlainButton
                                 ? "The form's only button is of type \"button\", which sends nothing: visitors "
                                   "cannot sign up unless a script sends the form. Use type=\"submit\"."
                                 : "The form has no button that sends it: add <button type=\"submit\">Subscribe"
                                   "</button> inside the form."));
            }
        }
        if (m_formStarts != m_formEnds || m_nestedForm || m_strayFormEnd) {
            add(FindingSeverity::Warning, FormFindingKind::UnbalancedForms,
                "The <form> tags do not pair up (" + std::to_string(m_formStarts) + " opened, " +
                    std::to_string(m_formEnds) + " closed): browsers may cut the form short or drop fields.");
        }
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

    void noForm() {
        if (!m_frames.empty()) {
            return; // the frames say what they are
        }
        if (m_anyScript && m_formScriptService.empty() && !m_inlineFormMarked &&
            (!m_popupService.empty() || !m_trackingService.empty())) {
            if (!m_popupService.empty()) {
                add(FindingSeverity::Warning, FormFindingKind::PopupScript,
                    "The code is " + std::string(m_popupService) +
                        "'s site script, not a form: it shows only the pop-ups set up at " +
                        std::string(m_popupService) +
                        " and puts no form here. Paste the code of an embedded form for a form on the page.");
            } else {
                add(FindingSeverity::FormBroken, FormFindingKind::TrackingScript,
                    "The code is " + std::string(m_trackingService) +
                        "'s site-tracking script, not a form: it puts nothing on the page visitors could sign up "
                        "with. Paste the code of an embedded form instead.");
            }
            return;
        }
        if (m_anyScript) {
            const std::string from = m_scriptHost.empty() ? std::string() : " (" + m_scriptHost + ")";
            add(FindingSeverity::Warning, FormFindingKind::ScriptOnlyForm,
                "The form exists only as a script loaded from the network" + from +
                    ": it will not show when the page is opened offline, and some web hosts strip scripts. Use "
                    "your service's plain HTML form code if it offers one.");
            return;
        }
        add(FindingSeverity::FormBroken, FormFindingKind::NoForm,
            "There is no <form> element: the code gives visitors nothing to send their address with.");
    }

    void action(const std::string& which, const WebAddress& action) {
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
            add(FindingSeverity::FormBroken, FormFindingKind::MalformedAction,
                which + "The form's action starts with \"" + action.scheme + "\" but not \"" + action.scheme +
                    "//\" and a host: browsers read it as a path on your own site. Write it as " + action.scheme +
                    "//host/...");
            break;
        case WebAddress::Kind::ServerCode:
            add(FindingSeverity::FormBroken, FormFindingKind::ServerCodeAction,
                which + "The form's action holds server template code (<?php, <% or {{): a static page sends the "
                        "sign-up to that text as written. Paste the real address from your e-mail service.");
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

    static std::string listed(const std::vector<std::string>& names) {
        std::string text;
        for (std::size_t i = 0; i < names.size() && i < kMaxListed; ++i) {
            text += (i == 0 ? "" : ", ") + names[i];
        }
        if (names.size() > kMaxListed) {
            text += " and " + std::to_string(names.size() - kMaxListed) + " more";
        }
        return text;
    }

    void fields() {
        if (!m_unnamed.empty()) {
            add(m_unnamedEmail ? FindingSeverity::FormBroken : FindingSeverity::Warning,
                FormFindingKind::FieldWithoutName,
                std::string(m_unnamed.size() == 1 ? "This field has" : "These fields have") +
                    " no name, so the form never sends what visitors type there" +
                    (m_unnamedEmail ? " (the e-mail address among it)" : "") + ": " + listed(m_unnamed) +
                    ". Give each a name as your service expects.");
        }
        std::vector<std::string> unlabelled;
        std::vector<std::string> placeholderOnly;
        for (const Field& field : m_fields) {
            if (field.labelled || (!field.id.empty() && m_labelTargets.contains(field.id))) {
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

    void services() {
        for (const FrameInfo& frame : m_frames) {
            const std::string where = positionInCode(m_code, frame.offset);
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
            if (!frame.titled) {
                add(FindingSeverity::Warning, FormFindingKind::IframeWithoutTitle,
                    "The frame at " + where +
                        " has no title: screen readers announce it only as \"frame\". Add a title such as "
                        "title=\"Newsletter sign-up\" to the <iframe> tag.");
            }
        }
        if (m_php || m_asp || m_templateTags || m_frameworkCode) {
            for (const auto& [what, offset] :
                 {std::pair{"PHP (\"<?php\"", m_php}, std::pair{"ASP or JSP code (\"<%\"", m_asp},
                  std::pair{"template tags (\"{{\" or \"{%\"", m_templateTags},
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
    std::pair<std::string, std::string> serviceAndHost() const {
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
            if (form.actionPath.ends_with("/subscribe") && form.hasListField) {
                return {"Sendy", form.action.host};
            }
        }
        if (!m_markerService.empty()) {
            return {std::string(m_markerService), m_forms.empty() ? std::string() : m_forms.front().action.host};
        }
        if (!m_formScriptService.empty()) {
            return {std::string(m_formScriptService), m_formScriptHost};
        }
        return {};
    }

    void notes() {
        const bool worrying = std::any_of(m_found.begin(), m_found.end(), [](const FormFinding& finding) {
            return finding.severity != FindingSeverity::Note;
        });
        const auto [service, host] = serviceAndHost();
        const std::string sendsTo =
            service.empty() ? std::string() : service + (host.empty() ? std::string() : " (" + host + ")");
        std::vector<FormFinding> notes;
        notes.swap(m_found);
        const bool frameOnly = m_forms.empty() && !m_frames.empty();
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
        if (m_anyHoneypot) {
            add(FindingSeverity::Note, FormFindingKind::Honeypot,
                "The hidden field" + (m_honeypot.empty() ? std::string() : " \"" + m_honeypot + "\"") +
                    " is a trap for robots: visitors never see it. Leave it in the code, or the service may take "
                    "sign-ups for spam.");
        }
        if (!m_hosts.empty()) {
            std::string list;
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

    struct FrameInfo {
        std::string host;
        std::string service;
        std::size_t offset = 0;
        bool titled = false;
    };

    std::string_view m_code;
    const std::stop_token* m_stop;
    std::size_t m_visited = 0;
    std::vector<FormFinding> m_found;

    std::vector<Form> m_forms;
    int m_currentForm = -1;
    int m_formStarts = 0;
    int m_formEnds = 0;
    bool m_nestedForm = false;
    bool m_strayFormEnd = false;
    std::vector<std::string> m_laterOwners;
    std::unordered_set<std::string> m_laterSubmitOwners;

    std::vector<Field> m_fields;
    std::vector<std::string> m_unnamed;
    bool m_unnamedEmail = false;
    std::unordered_set<std::string> m_labelTargets;
    std::string m_honeypot;
    bool m_anyHoneypot = false;
    std::unordered_map<std::string, int> m_idCounts;
    std::vector<std::string> m_duplicateIds;

    std::vector<OpenElement> m_stack;
    std::unordered_map<std::string, int> m_openCounts;
    int m_hiddenDepth = 0;
    int m_wrappingLabels = 0;
    int m_foreignDepth = 0;
    bool m_inScript = false;
    bool m_inStyle = false;

    bool m_anyScript = false;
    std::string m_scriptHost;
    std::string_view m_formScriptService;
    std::string m_formScriptHost;
    std::string_view m_popupService;
    std::string_view m_trackingService;
    std::string_view m_markerService;
    bool m_inlineFormMarked = false;
    std::vector<FrameInfo> m_frames;
    std::vector<std::string> m_hosts;
    std::unordered_set<std::string> m_hostsSeen;

    // Where code a static page does not run first shows.
    std::optional<std::size_t> m_php;
    std::optional<std::size_t> m_asp;
    std::optional<std::size_t> m_templateTags;
    std::optional<std::size_t> m_frameworkCode;
};

} // namespace

std::vector<FormFinding> CheckFormCode(std::string_view code) {
    if (TrimHtmlSpace(code).empty()) {
        return {};
    }
    return Checker(code, nullptr).run();
}

std::vector<FormFinding> CheckFormCode(std::string_view code, std::stop_token stop) {
    if (TrimHtmlSpace(code).empty()) {
        return {};
    }
    try {
        return Checker(code, &stop).run();
    } catch (const Cancelled&) {
        return {};
    }
}

} // namespace optiloom

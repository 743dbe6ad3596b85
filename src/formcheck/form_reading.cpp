// Reading the pasted code in one pass: its tags become forms and fields, its scripts, frames and style sheets
// the hosts and services it loads from, and what a static page cannot run is remembered where it shows.
#include "formcheck/form_checker.h"

#include "utils/conversions.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace optiloom::form_checking {

void Checker::visit(const HtmlToken& token) {
    // Checks the stop request only once every 1024 tokens, when the low ten bits of the
    // incremented count are zero, so a long paste does not pay for a check per token; Cancelled
    // unwinds the whole reading.
    if (m_stop != nullptr && (++m_visited & 0x3FF) == 0 && m_stop->stop_requested()) {
        throw Cancelled();
    }
    switch (token.kind) {
    case HtmlToken::Kind::StartTag:
        startTag(token);
        break;
    case HtmlToken::Kind::EndTag:
        endTag(token.name, token.offset);
        break;
    case HtmlToken::Kind::Text:
        text(token);
        break;
    case HtmlToken::Kind::Comment:
        break;
    }
    // Script and style text is only the token right after their start tag, which the tokenizer
    // emits as one raw text token; any other token clears both flags, so text elsewhere goes to
    // templateTags.
    m_inScript = token.kind == HtmlToken::Kind::StartTag && token.name == "script";
    m_inStyle = token.kind == HtmlToken::Kind::StartTag && token.name == "style";
}

void Checker::text(const HtmlToken& token) {
    // Any non-blank text while a submitting button is open counts as its visible label.
    if (m_inButton && !TrimHtmlSpace(token.text).empty()) {
        m_buttonHasText = true;
    }
    if (m_inScript) {
        scriptText(token.text);
    } else if (m_inStyle) {
        styleHosts(token.text);
        m_phoneWidth.styleSheet(token.text, token.offset);
    } else {
        templateTags(token.text, token.offset);
    }
}

void Checker::templateTags(std::string_view text, std::size_t offset) {
    // Only the first template code found is kept, and this same offset also stops the attribute
    // search in frameworkAttributes.
    if (m_templateTags) {
        return;
    }
    // "<?" and "<%" are found in the whole code as PHP and ASP.
    if (const std::size_t at = FindTemplateCode(text); at != std::string_view::npos && text[at] != '<') {
        m_templateTags = at + offset;
    }
}

// Inline scripts: the services' loaders name their hosts in the text, HubSpot's creates its form there.
void Checker::scriptText(std::string_view text) {
    // Matching runs on a lowered copy, so every host and address passed on from here is lowercase.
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
        // A host needs an inner dot, so a script comment such as "// note" gives an empty host and
        // is skipped; w3.org hosts, as in namespace addresses, are not counted as loads.
        if (host.find('.') != std::string::npos && host.front() != '.' && host.back() != '.' &&
            !host.ends_with("w3.org")) {
            // The address runs from the slashes to the next quote, space or newline, at most 2048
            // characters; this inner end does not move the scan, which still resumes at the host's
            // end.
            const std::size_t end = std::min(lower.find_first_of("\"' \n", p), p + 2048);
            scriptAddress(lower.substr(p, end - p), host);
            if (p > 0 && (lower[p - 1] == '"' || lower[p - 1] == '\'') && m_protocolRelativeScript.empty()) {
                m_protocolRelativeScript = lower.substr(p, end - p);
            }
        }
        p = lower.find("//", end);
    }
}

void Checker::scriptAddress(std::string_view lowerAddress, const std::string& host) {
    // Every script address counts as a load and as a script, whether or not a mail service owns
    // its host.
    m_anyScript = true;
    loadsFrom(host);
    const std::string_view service = EmailServiceOfHost(host);
    if (service.empty()) {
        return;
    }
    m_scriptServices.insert(service);
    // Each slot keeps the first service seen for it: a plain loader sets the form script service
    // and host, while popup and tracking scripts are told apart by their address.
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
    // The first host of any service script is kept, whatever kind of script it is.
    if (m_scriptHost.empty()) {
        m_scriptHost = host;
    }
}

// Fonts and images a style sheet loads: url(...) and @import.
void Checker::styleHosts(std::string_view css) {
    for (const std::string& address : CssAddresses(css)) {
        loadsFrom(HostOfAddress(address));
    }
}

void Checker::loadsFrom(const std::string& host) {
    // The set drops repeats while the vector keeps hosts in the order they were first met; an
    // empty host, from an address without one, is never recorded.
    if (!host.empty() && m_hostsSeen.insert(host).second) {
        m_hosts.push_back(host);
    }
}

// Markup that belongs to a framework or a template engine, not to a static page.
void Checker::frameworkAttributes(const HtmlToken& tag) {
    // Template code in an attribute value is recorded at the tag's offset, not the value's.
    if (!m_templateTags) {
        for (const HtmlAttribute& attribute : tag.attributes) {
            // "<?" and "<%" are found in the whole code as PHP and ASP.
            if (const std::size_t at = FindTemplateCode(attribute.value);
                at != std::string::npos && attribute.value[at] != '<') {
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
        // Attribute names arrive lowered, so "classname" and "htmlfor" catch JSX's className and
        // htmlFor; an on-attribute whose whole value is wrapped in braces is a JSX handler.
        if (name.starts_with("bind:") || name.starts_with("on:") || name.starts_with("use:") ||
            name.starts_with("class:") || name.starts_with("v-") || name.starts_with("@") || name.starts_with(":") ||
            name.starts_with("(") || name.starts_with("[") || name.starts_with("*ng") || name.starts_with("wire:") ||
            name == "classname" || name == "htmlfor" ||
            (attribute.value.starts_with("{") && attribute.value.ends_with("}") && name.starts_with("on"))) {
            m_frameworkCode = tag.offset;
            return;
        }
    }
    // Tag names arrive lowered, so the capital is read from the raw code. In "<MyForm>" the
    // characters after '<' are 'M' and 'y', the name has no hyphen and is not a known element, so
    // the tag is marked; "<Div>" passes the case test but is known.
    const char first = tag.offset + 1 < m_code.size() ? m_code[tag.offset + 1] : ' ';
    if (tag.name.starts_with("x-") || tag.name.find('.') != std::string::npos ||
        (first >= 'A' && first <= 'Z' && tag.offset + 2 < m_code.size() && m_code[tag.offset + 2] >= 'a' &&
         m_code[tag.offset + 2] <= 'z' && tag.name.find('-') == std::string::npos && !isKnownElement(tag.name))) {
        m_frameworkCode = tag.offset;
    }
}

bool Checker::isKnownElement(std::string_view name) {
    // Void elements plus the listed names; a capitalised tag outside this set whose name has no
    // hyphen is taken as framework markup.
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

void Checker::markers(const HtmlToken& tag) {
    for (const HtmlAttribute& attribute : tag.attributes) {
        // A data- attribute gives both its name and its value; class, id and a form's name give
        // only their value, lowered and cut to 200 characters.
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

void Checker::marker(std::string_view lowerText) {
    const std::string_view service = EmailServiceOfMarker(lowerText);
    if (service.empty()) {
        return;
    }
    // The first service found by any marker wins, and an inline form mark, once set, is never
    // cleared.
    if (m_markerService.empty()) {
        m_markerService = service;
    }
    m_inlineFormMarked = m_inlineFormMarked || MarksInlineForm(lowerText);
}

// What the tag's writing says: an attribute written twice, an address pasted between its attributes.
void Checker::tagShape(const HtmlToken& tag) {
    // Only the first repeat among these names is described, pairing the value the tag kept with
    // the repeated one.
    if (!m_repeatedOffset) {
        for (const HtmlAttribute& repeat : tag.repeatedAttributes) {
            if (IsOneOf(repeat.name, {"name", "type", "action", "method", "id", "value", "for", "src", "href"})) {
                m_repeated = "<" + tag.name + "> has " + repeat.name + " twice (\"" + *tag.attribute(repeat.name) +
                             "\" and \"" + repeat.value + "\")";
                m_repeatedOffset = tag.offset;
                break;
            }
        }
    }
    if (!m_addressInTagOffset) {
        for (const HtmlAttribute& attribute : tag.attributes) {
            const std::string_view name = attribute.name;
            if (name == "http:" || name == "https:" || name.starts_with("www.") || name.starts_with("http://") ||
                name.starts_with("https://")) {
                m_addressInTag = "<" + tag.name + ">";
                m_addressInTagOffset = tag.offset;
                break;
            }
        }
    }
}

void Checker::startTag(const HtmlToken& tag) {
    // These checks run for every start tag, before the branches below that depend on the element.
    frameworkAttributes(tag);
    markers(tag);
    tagShape(tag);
    m_phoneWidth.startTag(tag);
    if (const std::string* style = tag.attribute("style")) {
        styleHosts(*style);
    }
    if (const std::string* id = tag.attribute("id")) {
        const std::string value(TrimHtmlSpace(*id));
        // Counting per trimmed id lists an id once, at its second use, however often it repeats.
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
                // A src without a host, such as a relative path, adds no host and no service.
                scriptAddress(AsciiLowered(*source), host);
            }
            // Only the first protocol-relative script source is kept, trimmed.
            if (ParseWebAddress(source).kind == WebAddress::Kind::ProtocolRelative &&
                m_protocolRelativeScript.empty()) {
                m_protocolRelativeScript = std::string(TrimHtmlSpace(*source));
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
        // Resource hints and canonical links name a host without loading anything from it, so they
        // are not counted.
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
    // Only buttons that submit track a label: text inside them, aria-label, aria-labelledby or
    // title; an image inside gives a label through its alt.
    if (name == "button" && !IsOneOf(AsciiLowered(trimmedAttribute(tag, "type")), {"button", "reset"})) {
        m_inButton = true;
        m_buttonHasText = hasText(tag, "aria-label") || hasText(tag, "aria-labelledby") || hasText(tag, "title");
        m_buttonOffset = tag.offset;
    } else if (m_inButton && name == "img" && hasText(tag, "alt")) {
        m_buttonHasText = true;
    }
    // Void elements and self-closed tags inside svg or math never get an end tag, so they are not
    // pushed; a self-closed tag in plain HTML is still pushed.
    if (isVoidElement(name) || (tag.selfClosing && m_foreignDepth > 0)) {
        return;
    }
    if (name == "a" && m_openCounts["a"] > 0) {
        // A link opened inside another ends the first, as browsers read it.
        endTag("a", tag.offset);
    }
    // Everything inside svg or math is foreign and raises the depth, which endTag lowers again as
    // each element closes.
    const bool foreign = name == "svg" || name == "math" || m_foreignDepth > 0;
    m_foreignDepth += foreign ? 1 : 0;
    const bool hides = hidesContent(tag);
    // Each open element remembers whether it hides its contents, whether it is a label without for
    // that wraps its field, and whether it is foreign, so that endTag can undo the counters.
    m_stack.push_back({name, tag.offset, hides, name == "label" && tag.attribute("for") == nullptr, foreign});
    ++m_openCounts[name];
    m_hiddenDepth += hides ? 1 : 0;
    m_wrappingLabels += m_stack.back().labelWithoutFor ? 1 : 0;
}

void Checker::iframe(const HtmlToken& tag) {
    const std::string* source = tag.attribute("src");
    if (source == nullptr || TrimHtmlSpace(*source).empty()) {
        return;
    }
    const std::string host = HostOfAddress(*source);
    loadsFrom(host);
    if (ClosedServiceOfHost(host) != nullptr) {
        m_closedHosts.emplace_back(host, tag.offset);
    }
    m_frames.push_back({host, std::string(EmailServiceOfHost(host)), tag.offset, hasText(tag, "title")});
}

void Checker::endTag(const std::string& name, std::size_t offset) {
    // Only the first submitting button that closed with no label is kept.
    if (name == "button" && m_inButton) {
        m_inButton = false;
        if (!m_buttonHasText && !m_emptyButton) {
            m_emptyButton = m_buttonOffset;
        }
    }
    // A form end is counted even when it closes nothing; after any form end, fields have no
    // current form until the next form starts.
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
        // Only page containers closed outside svg or math count as stray; each name is listed once
        // in first-seen order with a count, and the offset of the first stray end overall is kept.
        if (m_foreignDepth == 0 && closesPageContainer(name)) {
            if (m_strayEnds[name]++ == 0) {
                m_strayOrder.push_back(name);
            }
            m_firstStrayEnd = m_firstStrayEnd.value_or(offset);
        }
        return;
    }
    // Pops up to and including the innermost element of the name, undoing each popped element's
    // counters: with div, p and span open, "</div>" closes all three.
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

void Checker::form(const HtmlToken& tag) {
    ++m_formStarts;
    // A nested form is counted in m_formStarts but gets no entry, and its fields stay with the
    // outer form.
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
        if (const std::size_t query = action.find('?'); query != std::string::npos) {
            form.actionQuery = action.substr(query + 1, action.find('#') - std::min(action.find('#'), query + 1));
        }
        while (form.actionPath.ends_with("/")) {
            form.actionPath.pop_back();
        }
    }
    form.campaignMonitorScripted = AsciiLowered(trimmedAttribute(tag, "class")).find("js-cm-form") != std::string::npos;
    if (ClosedServiceOfHost(form.action.host) != nullptr) {
        m_closedHosts.emplace_back(form.action.host, tag.offset);
    }
    // hasMethod tells an absent method from an empty one, whose lowered value stays empty.
    if (const std::string* method = tag.attribute("method")) {
        form.hasMethod = true;
        form.method = AsciiLowered(TrimHtmlSpace(*method));
    }
    m_forms.push_back(std::move(form));
    // From here on, fields without a form attribute belong to this entry until a form end tag.
    m_currentForm = static_cast<int>(m_forms.size()) - 1;
}

Form* Checker::formOf(const HtmlToken& tag) {
    // A non-blank form attribute overrides nesting and names the owner by id, first match among
    // the forms already read.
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

void Checker::field(const HtmlToken& tag) {
    // Inputs default to text and buttons to submit when their type is missing or blank; select and
    // textarea keep their tag name as their type.
    std::string type = tag.name == "input" ? "text" : tag.name;
    if (tag.name == "input" || tag.name == "button") {
        if (const std::string* given = tag.attribute("type"); given != nullptr && !TrimHtmlSpace(*given).empty()) {
            type = AsciiLowered(TrimHtmlSpace(*given));
        } else if (tag.name == "button") {
            type = "submit";
        }
    }
    Form* owner = formOf(tag);
    // Lowered names go into the owner's fieldNames before the returns below, so submit, hidden and
    // honeypot fields are included.
    const std::string lowerName = AsciiLowered(trimmedAttribute(tag, "name"));
    if (owner != nullptr && !lowerName.empty()) {
        owner->fieldNames.insert(lowerName);
    }
    if (m_fieldService.empty()) {
        m_fieldService = EmailServiceOfFieldName(lowerName);
    }
    // Image inputs need a non-blank alt; submit inputs are flagged only when value is present but
    // blank and there is no aria-label, since without a value the browser shows its own label.
    if (tag.name == "input" && (type == "submit" || type == "image") && !m_emptyButton) {
        const std::string* value = tag.attribute(type == "image" ? "alt" : "value");
        if ((type == "image" && (value == nullptr || TrimHtmlSpace(*value).empty())) ||
            (type == "submit" && value != nullptr && TrimHtmlSpace(*value).empty() && !hasText(tag, "aria-label"))) {
            m_emptyButton = tag.offset;
        }
    }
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
    // Buttons, hidden inputs and resets stop here; only fields a person fills in go on to the
    // honeypot and label checks.
    if (tag.name == "button" || type == "hidden" || type == "reset") {
        return;
    }
    const std::string name = trimmedAttribute(tag, "name");
    const std::string tabindex = trimmedAttribute(tag, "tabindex");
    // A field under a hiding ancestor, hidden itself, with a trap name or taken out of tab order
    // is treated as a honeypot and kept out of m_fields; only the first one's name, or else its
    // id, is recorded.
    if (m_hiddenDepth > 0 || hidesContent(tag) || hasTrapName(name) || tabindex == "-1") {
        if (m_honeypot.empty()) {
            m_honeypot = name.empty() ? trimmedAttribute(tag, "id") : name;
        }
        m_anyHoneypot = true;
        return;
    }
    const std::string id = trimmedAttribute(tag, "id");
    // A field counts as email by its type, by its name or id, or by an autocomplete of email once
    // reduced to letters and digits.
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
        // Unnamed fields are listed only when some form owns them.
        if (name.empty()) {
            m_unnamed.push_back(entry.description);
            m_unnamedEmail = m_unnamedEmail || email;
        }
    }
    entry.id = id;
    entry.labelled =
        m_wrappingLabels > 0 || hasText(tag, "aria-label") || hasText(tag, "aria-labelledby") || hasText(tag, "title");
    entry.placeholder = hasText(tag, "placeholder");
    // Checkbox and radio descriptions name the type, and their placeholder is ignored.
    if (type == "checkbox" || type == "radio") {
        entry.description = "the " + type + " " + entry.description;
        entry.placeholder = false;
    }
    m_fields.push_back(std::move(entry));
}

// PHP and ASP openers, wherever they are: browsers read "<?" as a comment and "<%" as text.
void Checker::findForeignOpeners() {
    // Searches the whole lowered code rather than tokens, since the tokenizer turns "<?" into a
    // comment; m_php keeps the earlier of the two openers and m_asp the first "<%".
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

} // namespace optiloom::form_checking

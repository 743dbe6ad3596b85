/*
 * Classifies an address attribute the way a browser resolves it, checking in turn for a missing
 * attribute, blank text, server template code, a leading "//", a scheme, and, for http and https,
 * the slashes and host after the scheme. hostAfterSlashes cuts the host out of the authority.
 * HostOfAddress reuses the same parse and keeps the host only for the three kinds that carry one.
 */
#include "formcheck/web_address.h"

#include "formcheck/html_tokenizer.h"
#include "utils/conversions.h"

namespace optiloom {

namespace {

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

// Any opener anywhere in the text counts, not only at its start.
bool holdsServerCode(std::string_view text) {
    for (std::string_view opener : {"<?", "<%", "{{", "{%", "${"}) {
        if (text.find(opener) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

WebAddress ParseWebAddress(const std::string* attribute) {
    WebAddress address;
    if (attribute == nullptr) {
        return address;
    }
    const std::string_view text = TrimHtmlSpace(*attribute);
    if (text.empty()) {
        address.kind = WebAddress::Kind::Empty;
        return address;
    }
    // Checked before the scheme so that an address such as "{{url}}" or "<?php echo $x ?>" is not
    // read as a relative path.
    if (holdsServerCode(text)) {
        address.kind = WebAddress::Kind::ServerCode;
        return address;
    }
    // A pair of backslashes counts as "//" too.
    if (text.starts_with("//") || text.starts_with("\\\\")) {
        address.kind = WebAddress::Kind::ProtocolRelative;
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
    // No letter first, no ':' after the scheme characters, or the text ends there: addresses such
    // as "page.html" or "/x:y" are Relative.
    if (p == 0 || p >= text.size() || text[p] != ':') {
        address.kind = WebAddress::Kind::Relative;
        return address;
    }
    // The scheme keeps its ':', so "MAILTO:x" stores "mailto:".
    address.scheme = AsciiLowered(text.substr(0, p + 1));
    if (address.scheme != "http:" && address.scheme != "https:") {
        address.kind = WebAddress::Kind::OtherScheme;
        return address;
    }
    std::string_view rest = text.substr(p + 1);
    std::size_t slashes = 0;
    // Slashes and backslashes after the scheme are counted together, so "https:\\host" has two.
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) {
        rest.remove_prefix(1);
        ++slashes;
    }
    address.host = hostAfterSlashes(rest);
    if (slashes < 2 || address.host.empty()) {
        // On an http(s) page "https:host/path" is a path on the page's own site.
        address.kind = WebAddress::Kind::Malformed;
        return address;
    }
    address.kind = address.scheme == "http:" ? WebAddress::Kind::Http : WebAddress::Kind::Https;
    return address;
}

std::string HostOfAddress(std::string_view text) {
    // ParseWebAddress takes a pointer to a string, so the view is first copied into one.
    const std::string value(text);
    const WebAddress address = ParseWebAddress(&value);
    switch (address.kind) {
    case WebAddress::Kind::Http:
    case WebAddress::Kind::Https:
    case WebAddress::Kind::ProtocolRelative:
        return address.host;
    default:
        return {};
    }
}

} // namespace optiloom

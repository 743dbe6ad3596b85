#include "html/web_address.h"

#include "html/html_tokenizer.h"
#include "utils/conversions.h"

#include <algorithm>
#include <utility>

namespace optiloom {

namespace {

// The host of the authority that starts rest: without "user:password@" and ":port"; an IPv6 address in brackets
// stays whole, brackets and all; empty when there is none (or its bracket is never closed).
std::string hostAfterSlashes(std::string_view rest) {
    std::string_view authority = rest.substr(0, std::min(rest.find_first_of("/?#\\"), rest.size()));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        return close == std::string_view::npos ? std::string() : AsciiLowered(authority.substr(0, close + 1));
    }
    return AsciiLowered(authority.substr(0, authority.find(':')));
}

// The address a url( or an @import starting at from holds, and where it ends; from is just after the opener.
std::pair<std::string_view, std::size_t> cssAddressAt(std::string_view css, std::size_t from, bool import) {
    while (from < css.size() && IsHtmlSpace(css[from])) {
        ++from;
    }
    if (from < css.size() && (css[from] == '"' || css[from] == '\'')) {
        const std::size_t close = std::min(css.find(css[from], from + 1), css.size());
        return {css.substr(from + 1, close - from - 1), close};
    }
    if (import) {
        // "@import url(...)" is read as the url( it holds.
        return {{}, from};
    }
    const std::size_t end = std::min(css.find_first_of(") \t\n\r\f", from), css.size());
    return {css.substr(from, end - from), end};
}

bool holdsServerCode(std::string_view text) {
    return FindTemplateCode(text) != std::string_view::npos;
}

} // namespace

std::size_t FindTemplateCode(std::string_view text) {
    std::size_t first = std::string_view::npos;
    // PHP and ASP, JSP or ERB; Blade, Jinja, Twig, Liquid, Handlebars and Mustache; Blade's unescaped output; Smarty;
    // JavaScript template strings; MODX's resource fields, links, placeholders, chunks and snippets.
    for (std::string_view opener :
         {"<?", "<%", "{{", "{%", "{!!", "{$", "${", "[[*", "[[~", "[[+", "[[$", "[[!", "[[%", "[[-"}) {
        first = std::min(first, text.find(opener));
    }
    // A MODX snippet call: "[[Name" ... "]]".
    for (std::size_t at = text.find("[["); at != std::string_view::npos && at < first; at = text.find("[[", at + 2)) {
        const char next = at + 2 < text.size() ? AsciiLower(text[at + 2]) : ' ';
        if (next >= 'a' && next <= 'z' && text.find("]]", at + 3) != std::string_view::npos) {
            first = at;
        }
    }
    return first;
}

WebAddress ParseWebAddress(const std::string* attribute) {
    return attribute == nullptr ? WebAddress() : ParseWebAddress(std::string_view(*attribute));
}

WebAddress ParseWebAddress(std::string_view text) {
    WebAddress address;
    text = TrimHtmlSpace(text);
    if (text.empty()) {
        address.kind = WebAddress::Kind::Empty;
        return address;
    }
    if (holdsServerCode(text)) {
        address.kind = WebAddress::Kind::ServerCode;
        return address;
    }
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
    if (p == 0 || p >= text.size() || text[p] != ':') {
        address.kind = WebAddress::Kind::Relative;
        return address;
    }
    address.scheme = AsciiLowered(text.substr(0, p + 1));
    if (address.scheme != "http:" && address.scheme != "https:") {
        address.kind = WebAddress::Kind::OtherScheme;
        return address;
    }
    std::string_view rest = text.substr(p + 1);
    std::size_t slashes = 0;
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) {
        rest.remove_prefix(1);
        ++slashes;
    }
    address.host = hostAfterSlashes(rest);
    // "https://https://host" (pasted twice): browsers read "https" as the host.
    address.doubledScheme = address.host == "http" || address.host == "https";
    if (slashes < 2 || address.host.empty() || address.doubledScheme) {
        // On an http(s) page "https:host/path" is a path on the page's own site.
        address.kind = WebAddress::Kind::Malformed;
        return address;
    }
    address.kind = address.scheme == "http:" ? WebAddress::Kind::Http : WebAddress::Kind::Https;
    return address;
}

std::string HostOfAddress(std::string_view text) {
    WebAddress address = ParseWebAddress(text);
    switch (address.kind) {
    case WebAddress::Kind::Http:
    case WebAddress::Kind::Https:
    case WebAddress::Kind::ProtocolRelative:
        return std::move(address.host);
    default:
        return {};
    }
}

std::vector<std::string> CssAddresses(std::string_view css) {
    static constexpr std::string_view kUrl = "url(";
    static constexpr std::string_view kImport = "@import";
    const std::string lowered = AsciiLowered(css);
    std::vector<std::string> addresses;
    std::size_t url = lowered.find(kUrl);
    std::size_t import = lowered.find(kImport);
    while (url != std::string::npos || import != std::string::npos) {
        const bool isImport = import < url;
        const std::size_t at = isImport ? import : url;
        const auto [address, end] = cssAddressAt(css, at + (isImport ? kImport : kUrl).size(), isImport);
        if (!TrimHtmlSpace(address).empty()) {
            addresses.emplace_back(TrimHtmlSpace(address));
        }
        if (url != std::string::npos && url < end) {
            url = lowered.find(kUrl, std::max(end, at + 1));
        }
        if (import != std::string::npos && import < end) {
            import = lowered.find(kImport, std::max(end, at + 1));
        }
    }
    return addresses;
}

} // namespace optiloom

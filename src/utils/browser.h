// Opening web addresses: in the browser registered for HTML files, or through the desktop's default handler.
#pragma once

#include <string>
#include <string_view>

namespace optiloom {

enum class AddressSchemes {
    Web,        // http: and https:
    WebAndMail, // http:, https: and mailto:
};

// Whether an address may be opened: a scheme of schemes (any letter case); for http and https "://" and a
// non-empty host (with an optional numeric port); for mailto a non-empty rest. Control characters and spaces
// are refused anywhere. Every other address opens nothing, since a launcher would also start programs or open
// local files.
bool IsOpenableAddress(std::string_view address, AddressSchemes schemes);

// The program of the default application for text/html: the first listed desktop id in the [Default
// Applications] of the XDG mimeapps.list files (config home, config dirs, data home, data dirs, in that order)
// whose desktop entry exists, is not hidden and has an Exec line; the program is that line's first word.
// Empty when there is none. Reads only; never throws for missing or unreadable files.
std::string HtmlBrowserProgram();

// The first word of a desktop entry's Exec value, unescaped and unquoted by the desktop-entry rules; empty when
// it is missing, unterminated or a field code.
std::string ExecProgram(std::string_view execValue);

// Starts the HTML browser with the address as its only argument, directly (no shell) and detached from this
// program. True when an openable web address met a browser program that was started; false otherwise.
bool OpenInBrowser(const std::string& address);

// Starts "xdg-open" with the address as its only argument (http, https and mailto only), directly and detached.
// True when it was started.
bool OpenWithDesktop(const std::string& address);

} // namespace optiloom

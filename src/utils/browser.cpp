/*
 * Finds the desktop's default HTML browser and starts programs detached, after checking that the
 * address they get is a plain web or mail address. OpenInBrowser checks the address, then
 * HtmlBrowserProgram walks the mimeapps.list files in precedence order and tries each text/html
 * desktop id. Each id is resolved through the application folders to a desktop entry whose Exec
 * line gives the program, and spawnDetached starts it with no shell. No state is kept between
 * calls: the environment and every file are read again on each call.
 */
#include "browser.h"

#include "conversions.h"
#include "errors.h"
#include "file_io.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace optiloom {

namespace fs = std::filesystem;

namespace {

// Desktop entries and mimeapps.list files are small; anything larger is not one.
constexpr std::uintmax_t kMaxKeyFileBytes = 1024u * 1024u;

// Only space and tab count as blanks here; other whitespace stays part of the text.
std::string_view trimSpaces(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The value of key in group of a desktop-entry style key file; keys and groups match exactly.
std::optional<std::string> keyFileValue(const fs::path& file, std::string_view group, std::string_view key) {
    // Any Error while reading the file (missing, unreadable or above the size cap) is treated as
    // "no value", so callers simply move on to the next file.
    std::string bytes;
    try {
        bytes = ReadFileBytes(file, kMaxKeyFileBytes);
    } catch (const Error&) {
        return std::nullopt;
    }
    bool inGroup = false;
    std::size_t position = 0;
    // Lines end at '\n', a trailing '\r' is dropped, and a last line without a newline is still
    // read; position past the end stops the loop.
    while (position < bytes.size()) {
        std::size_t end = bytes.find('\n', position);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        std::string_view line(bytes.data() + position, end - position);
        position = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        line = trimSpaces(line);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            // A header sets or clears inGroup, so a group name that appears twice is searched in
            // both places, and a malformed header such as "[abc" leaves the group. The first
            // matching key wins, and a localized key like "Exec[de]" never equals "Exec".
            inGroup = line.size() >= 2 && line.back() == ']' && line.substr(1, line.size() - 2) == group;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (inGroup && equals != std::string_view::npos && trimSpaces(line.substr(0, equals)) == key) {
            return std::string(trimSpaces(line.substr(equals + 1)));
        }
    }
    return std::nullopt;
}

// An XDG base folder: the variable when it holds an absolute path, else the folder under HOME.
std::optional<fs::path> xdgHome(const char* variable, const char* underHome) {
    const char* value = std::getenv(variable);
    // An unset, empty or relative value falls back to the folder under HOME, for example
    // HOME=/home/u with ".config" gives /home/u/.config.
    if (value != nullptr && fs::path(value).is_absolute()) {
        return fs::path(value);
    }
    const char* home = std::getenv("HOME");
    // Without HOME there is no folder at all, and the caller skips that location.
    if (home == nullptr || *home == '\0') {
        return std::nullopt;
    }
    return fs::path(home) / underHome;
}

// An XDG list of folders: the variable's absolute entries, or the default list when it is unset or empty.
std::vector<fs::path> xdgDirs(const char* variable, std::string_view fallback) {
    const char* value = std::getenv(variable);
    // Using <= visits the empty piece after a trailing ':' as well. Empty and relative entries are
    // dropped, so "/a::b:/c" yields /a and /c.
    const std::string_view list = value != nullptr && *value != '\0' ? std::string_view(value) : fallback;
    std::vector<fs::path> dirs;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string_view::npos) {
            end = list.size();
        }
        const fs::path dir(std::string(list.substr(start, end - start)));
        if (dir.is_absolute()) {
            dirs.push_back(dir);
        }
        start = end + 1;
    }
    return dirs;
}

// The order is the lookup precedence: HtmlBrowserProgram stops at the first list that yields a
// program.
std::vector<fs::path> mimeappsFiles() {
    std::vector<fs::path> files;
    if (const auto configHome = xdgHome("XDG_CONFIG_HOME", ".config")) {
        files.push_back(*configHome / "mimeapps.list");
    }
    for (const fs::path& dir : xdgDirs("XDG_CONFIG_DIRS", "/etc/xdg")) {
        files.push_back(dir / "mimeapps.list");
    }
    if (const auto dataHome = xdgHome("XDG_DATA_HOME", ".local/share")) {
        files.push_back(*dataHome / "applications" / "mimeapps.list");
    }
    for (const fs::path& dir : xdgDirs("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) {
        files.push_back(dir / "applications" / "mimeapps.list");
    }
    return files;
}

// The user's data folder comes first, so its entries are found before system ones for the same id.
std::vector<fs::path> applicationFolders() {
    std::vector<fs::path> folders;
    if (const auto dataHome = xdgHome("XDG_DATA_HOME", ".local/share")) {
        folders.push_back(*dataHome / "applications");
    }
    for (const fs::path& dir : xdgDirs("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) {
        folders.push_back(dir / "applications");
    }
    return folders;
}

// A desktop id names applications/a/b-c.desktop as "a-b-c.desktop": each '-' may stand for a subfolder.
std::optional<fs::path> desktopFileIn(const fs::path& folder, std::string_view id) {
    // For "org-app.desktop" this tries folder/org-app.desktop, then folder/org/app.desktop,
    // recursing on the rest after each dash whose prefix names an existing subfolder.
    if (IsExistingFile(folder / std::string(id))) {
        return folder / std::string(id);
    }
    for (std::size_t dash = id.find('-'); dash != std::string_view::npos; dash = id.find('-', dash + 1)) {
        const fs::path sub = folder / std::string(id.substr(0, dash));
        if (IsExistingFolder(sub)) {
            if (auto found = desktopFileIn(sub, id.substr(dash + 1))) {
                return found;
            }
        }
    }
    return std::nullopt;
}

// The browser program of a desktop id, when its entry exists, is not hidden and has a usable Exec line.
std::string programOfDesktopId(const std::vector<fs::path>& folders, std::string_view id) {
    // The id needs at least one character before ".desktop" and no '/'; anything else is rejected
    // without touching the disk.
    if (id.size() <= 8 || id.substr(id.size() - 8) != ".desktop" || id.find('/') != std::string_view::npos) {
        return {};
    }
    for (const fs::path& folder : folders) {
        const std::optional<fs::path> file = desktopFileIn(folder, id);
        if (!file) {
            continue;
        }
        // The first entry found for an id hides the same id in folders of lower precedence.
        if (keyFileValue(*file, "Desktop Entry", "Hidden") == "true") {
            // A hidden entry or a missing Exec line ends the search for this id instead of looking
            // in later folders.
            return {};
        }
        const std::optional<std::string> exec = keyFileValue(*file, "Desktop Entry", "Exec");
        return exec ? ExecProgram(*exec) : std::string();
    }
    return {};
}

// The string-type escapes of desktop-entry values.
std::string unescapeValue(std::string_view value) {
    // An unknown escape keeps both characters (a backslash followed by 'x' stays as written), and
    // a lone backslash at the end is copied as is.
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[i + 1];
            const char* replacement = next == 's'    ? " "
                                      : next == 'n'  ? "\n"
                                      : next == 't'  ? "\t"
                                      : next == 'r'  ? "\r"
                                      : next == '\\' ? "\\"
                                                     : nullptr;
            if (replacement != nullptr) {
                out += replacement;
                ++i;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

// Starts program with one argument in a session of its own; a thread reaps it when it ends, so it never
// lingers as a zombie and this program never waits for it.
bool spawnDetached(const std::string& program, const std::string& argument) {
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) {
        return false;
    }
    // The child starts with no blocked signals and every signal at its default action, in a new
    // session, so what this program blocks or ignores is not passed on to it.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // argv needs mutable char pointers, hence the copies that live until posix_spawnp returns.
    std::string name = program;
    std::string parameter = argument;
    char* argv[] = {name.data(), parameter.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp looks the program up in PATH and passes this program's environment; a nonzero
    // result is an error number and means nothing was started.
    const int result = posix_spawnp(&pid, program.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        return false;
    }
    try {
        std::thread([pid] {
            int status = 0;
            // waitpid is retried only when a signal interrupted it; any other failure ends the
            // thread.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread the child is reaped only when this program ends; it has started all the same.
    }
    return true;
}

} // namespace

bool IsOpenableAddress(std::string_view address, AddressSchemes schemes) {
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        // This covers space, every control byte and DEL; bytes from 0x80 up pass.
        if (byte <= 0x20 || byte == 0x7F) {
            return false;
        }
    }
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    // The scheme is compared in upper case, so "HtTpS:" counts as https.
    const std::string scheme = UpperAscii(address.substr(0, colon));
    const std::string_view rest = address.substr(colon + 1);
    if (scheme == "MAILTO") {
        return schemes == AddressSchemes::WebAndMail && !rest.empty();
    }
    if ((scheme != "HTTP" && scheme != "HTTPS") || rest.substr(0, 2) != "//") {
        return false;
    }
    std::string_view authority = rest.substr(2);
    // The authority ends at the first '/', '?' or '#'; an address with none of them keeps all of
    // it.
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // The last '@' is used, so user information that itself contains '@' is skipped whole.
    const std::size_t at = authority.rfind('@');
    std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    std::string_view port;
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos) {
            return false;
        }
        port = host.substr(close + 1);
        host = host.substr(1, close - 1);
        if (!port.empty() && port.front() != ':') {
            return false;
        }
    } else {
        const std::size_t portColon = host.find(':');
        if (portColon != std::string_view::npos) {
            port = host.substr(portColon);
            host = host.substr(0, portColon);
        }
    }
    if (!port.empty() && port.substr(1).find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    return !host.empty();
}

std::string ExecProgram(std::string_view execValue) {
    // Desktop-entry escapes are undone before quoting, so a doubled backslash in the file reaches
    // the quote rules as one.
    const std::string value = unescapeValue(execValue);
    std::size_t i = value.find_first_not_of(" \t");
    if (i == std::string::npos) {
        return {};
    }
    std::string word;
    // Inside quotes only '"', '`', '$' and '\' can be escaped; for the value with a quoted path
    // "/opt/my app/run" followed by %u, the word is /opt/my app/run with its space, and a missing
    // closing quote gives empty.
    if (value[i] == '"') {
        for (++i;; ++i) {
            if (i >= value.size()) {
                return {};
            }
            const char c = value[i];
            if (c == '"') {
                break;
            }
            if (c == '\\' && i + 1 < value.size() &&
                std::string_view("\"`$\\").find(value[i + 1]) != std::string_view::npos) {
                word += value[++i];
                continue;
            }
            word += c;
        }
    } else {
        // Unquoted, the word runs to the next blank: "firefox %u" gives "firefox".
        const std::size_t end = value.find_first_of(" \t", i);
        word = value.substr(i, end == std::string::npos ? std::string::npos : end - i);
    }
    // A first word that is a field code such as "%u" names no program; an empty quoted word ""
    // also ends up empty.
    if (!word.empty() && word.front() == '%') {
        return {};
    }
    return word;
}

std::string HtmlBrowserProgram() {
    const std::vector<fs::path> folders = applicationFolders();
    for (const fs::path& list : mimeappsFiles()) {
        const std::optional<std::string> ids = keyFileValue(list, "Default Applications", "text/html");
        if (!ids) {
            continue;
        }
        std::size_t start = 0;
        // The id list is ';'-separated with blanks trimmed; an empty piece, as after a trailing
        // ';', fails the ".desktop" test and is skipped.
        while (start < ids->size()) {
            std::size_t end = ids->find(';', start);
            if (end == std::string::npos) {
                end = ids->size();
            }
            const std::string_view id = trimSpaces(std::string_view(*ids).substr(start, end - start));
            // A list whose ids all fail does not stop the search; the next mimeapps.list file is
            // tried.
            if (std::string program = programOfDesktopId(folders, id); !program.empty()) {
                return program;
            }
            start = end + 1;
        }
    }
    return {};
}

bool OpenInBrowser(const std::string& address) {
    // Only http and https go to the browser; when no browser program is found this returns false
    // and does not fall back to xdg-open.
    if (!IsOpenableAddress(address, AddressSchemes::Web)) {
        return false;
    }
    const std::string program = HtmlBrowserProgram();
    return !program.empty() && spawnDetached(program, address);
}

bool OpenWithDesktop(const std::string& address) {
    // "xdg-open" is found through PATH like any other program.
    return IsOpenableAddress(address, AddressSchemes::WebAndMail) && spawnDetached("xdg-open", address);
}

} // namespace optiloom

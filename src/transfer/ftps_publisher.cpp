// FTP over explicit TLS through libcurl: "AUTH TLS" before the login, TLS on every data connection, the
// certificate verified against the system's trust store or pinned by its SHA256 fingerprint, STOR to a
// temporary name and RNFR/RNTO over the live page.
#include "connect.h"
#include "curl_support.h"
#include "publisher.h"
#include "watchdog.h"

#include "remote_mode.h"
#include "utils/conversions.h"
#include "utils/percent_coding.h"
#include "utils/text_lines.h"

#include <algorithm>
#include <ctime>
#include <utility>

namespace optiloom {

namespace {

// What the server answered: its last line (its own words for a refusal) and every line (MLST facts).
struct Replies {
    std::string last;
    std::vector<std::string> lines;
};

// The lines of a server's text, whether it ends them with CR LF or LF alone, empty ones left out.
std::vector<std::string> nonEmptyLines(std::string_view text) {
    std::vector<std::string> lines;
    for (const std::string_view line : SplitLines(text)) {
        if (!line.empty()) {
            lines.emplace_back(line);
        }
    }
    return lines;
}

// curl may hand over several lines of a reply at once (MLST's facts come inside a multi-line reply).
int recordReply(CURL*, curl_infotype type, char* data, size_t size, void* argument) {
    if (type == CURLINFO_HEADER_IN) {
        auto* replies = static_cast<Replies*>(argument);
        for (std::string& line : nonEmptyLines(std::string_view(data, size))) {
            replies->last = line;
            replies->lines.push_back(std::move(line));
        }
    }
    return 0;
}

// The permission bits MLST reports as "unix.mode=0640;" among its facts; nullopt when it reports none.
std::optional<std::uint32_t> unixMode(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (const std::optional<std::uint32_t> mode = ModeFromMlstFacts(line)) {
            return mode;
        }
    }
    return std::nullopt;
}

std::string octal(std::uint32_t mode) {
    std::string text;
    for (int shift = 9; shift >= 0; shift -= 3) {
        text += static_cast<char>('0' + ((mode >> shift) & 7));
    }
    return text;
}

struct Upload {
    std::string_view page;
    size_t offset = 0;
};

size_t readPage(char* buffer, size_t size, size_t count, void* argument) {
    auto* upload = static_cast<Upload*>(argument);
    const size_t length = std::min(size * count, upload->page.size() - upload->offset);
    std::copy_n(upload->page.data() + upload->offset, length, buffer);
    upload->offset += length;
    return length;
}

// A folder's listing is read up to this size: a server that lists without end is stopped, and said to be.
constexpr size_t kMaxListingBytes = 16 * 1024 * 1024;

size_t collectText(char* data, size_t size, size_t count, void* argument) {
    auto* text = static_cast<std::string*>(argument);
    if (text->size() + size * count > kMaxListingBytes) {
        return 0;
    }
    text->append(data, size * count);
    return size * count;
}

// What a request brings that nobody asked for (curl's "Last-Modified:" lines for a file's facts) goes nowhere:
// the helper's standard output carries its records only.
size_t discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

class FtpSession {
public:
    FtpSession(const PublishRequest& request, TransferWatchdog& watchdog)
        : m_request(request), m_dest(request.destination), m_watchdog(&watchdog), m_password(request.password) {
        InitCurl();
        if (m_password.empty() && request.askSecret) {
            watchdog.setStallClock(false);
            m_password = request.askSecret(SecretKind::Password).value_or("");
            watchdog.setStallClock(true);
        }
        if (m_password.empty()) {
            throw PublishError(PublishFailure::NoPassword, "A password is needed to log in as " +
                                                               InQuotes(m_dest.user) + " on " +
                                                               InQuotes(ServerName(m_dest)));
        }
        m_check.pinned = request.pinnedCertificate;
        m_caFile = request.caCertFile.string();
    }

    TransferWatchdog& watchdog() { return *m_watchdog; }
    const Replies& replies() const { return m_reply; }

    // A fresh handle for one request to path (relative to the destination's folder).
    Curl start(std::string_view path) {
        Curl curl(curl_easy_init());
        if (!curl) {
            throw PublishError(PublishFailure::Server, "Cannot start an FTP session (out of memory)");
        }
        m_reply = Replies{};
        m_check.reset();
        CURL* handle = curl.get();
        std::string folder = m_dest.folder;
        // The folder is relative to the login folder; an absolute one starts with an encoded "/".
        std::string encoded =
            folder.starts_with('/') ? "%2F" + PercentEncodeUriPath(folder.substr(1)) : PercentEncodeUriPath(folder);
        m_url = "ftp://" + m_dest.host + ":" + std::to_string(m_dest.port) + "/" + encoded + PercentEncodeUriPath(path);
        curl_easy_setopt(handle, CURLOPT_URL, m_url.c_str());
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(handle, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(handle, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
        curl_easy_setopt(handle, CURLOPT_USERNAME, m_dest.user.c_str());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, m_password.c_str());
        curl_easy_setopt(handle, CURLOPT_FTP_RESPONSE_TIMEOUT, m_request.timeoutSeconds);
        SetTransferOptions(handle, m_request, m_watchdog, &m_check, m_caFile);
        curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, recordReply);
        curl_easy_setopt(handle, CURLOPT_DEBUGDATA, &m_reply);
        curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, discard);
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, discard);
        if (m_createFolders) {
            curl_easy_setopt(handle, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR));
        }
        return curl;
    }

    // A command sent before curl changes into the request's folder (CURLOPT_QUOTE) runs in the login folder: the
    // name of a file inside the destination's folder as seen from there.
    std::string fromLoginFolder(std::string_view relative) const { return m_dest.folder + std::string(relative); }

    // Runs a request the publish can do without: false when the server refused it; a cancel, a stall or a lost
    // connection still ends the publish as perform() does.
    bool performIfTaken(CURL* handle, std::string_view doing) {
        const CURLcode code = curl_easy_perform(handle);
        if (code == CURLE_OK) {
            m_watchdog->progressed();
            return true;
        }
        const bool answered = !m_reply.last.empty() && m_reply.last[0] >= '4' && m_reply.last[0] <= '5';
        if (!answered || m_watchdog->fired() != TransferWatchdog::Reason::None || code == CURLE_ABORTED_BY_CALLBACK ||
            code == CURLE_OPERATION_TIMEDOUT) {
            fail(code, doing, handle);
        }
        m_watchdog->progressed();
        return false;
    }

    // Runs the request; a failure becomes a PublishError in plain words.
    void perform(CURL* handle, std::string_view doing) {
        const CURLcode code = curl_easy_perform(handle);
        if (code != CURLE_OK) {
            fail(code, doing, handle);
        }
        m_watchdog->progressed();
    }

    [[noreturn]] void fail(CURLcode code, std::string_view doing, CURL* handle) {
        const std::string server = InQuotes(ServerName(m_dest));
        const std::string says =
            m_reply.last.empty() ? std::string() : " The server said: " + ServerWords(m_reply.last);
        const TransferWatchdog::Reason fired = m_watchdog->fired();
        curl_off_t connectedAfter = 0;
        curl_off_t readyAfter = 0;
        curl_off_t totalTime = 0;
        curl_easy_getinfo(handle, CURLINFO_CONNECT_TIME_T, &connectedAfter);
        curl_easy_getinfo(handle, CURLINFO_PRETRANSFER_TIME_T, &readyAfter);
        curl_easy_getinfo(handle, CURLINFO_TOTAL_TIME_T, &totalTime);
        if (fired == TransferWatchdog::Reason::Cancelled || code == CURLE_ABORTED_BY_CALLBACK) {
            ThrowCancelled();
        }
        // curl's connect deadline covers the greeting, the TLS handshake and the login; it is shorter than the
        // stall limit, which it therefore fired before.
        const bool loggedIn = std::any_of(m_reply.lines.begin(), m_reply.lines.end(),
                                          [](const std::string& line) { return line.starts_with("230"); });
        if (fired == TransferWatchdog::Reason::None && code == CURLE_OPERATION_TIMEDOUT && !loggedIn &&
            readyAfter == 0 && totalTime < m_request.timeoutSeconds * 1'000'000) {
            ThrowNoAnswer(m_dest, m_request.connectTimeoutSeconds);
        }
        if (fired == TransferWatchdog::Reason::Stalled || (code == CURLE_OPERATION_TIMEDOUT && connectedAfter > 0)) {
            ThrowStalled(m_dest, m_request.timeoutSeconds);
        }
        if (code == CURLE_WRITE_ERROR) {
            throw PublishError(PublishFailure::Server,
                               "The server's listing of the folder went on past " +
                                   std::to_string(kMaxListingBytes / (1024 * 1024)) +
                                   " MB, so it was stopped; the page on the server is unchanged");
        }
        if (m_reply.last.starts_with("452") || m_reply.last.starts_with("552")) {
            throw PublishError(PublishFailure::DiskFull,
                               "The server has no room left for the page: it said " + ServerWords(m_reply.last) +
                                   ". Free some space on your web host; the page on the server is unchanged");
        }
        ThrowIfCertificateRefused(m_check, server, code);
        switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            throw PublishError(PublishFailure::HostNotFound,
                               "The host " + InQuotes(m_dest.host) + " was not found: check its name");
        case CURLE_COULDNT_CONNECT:
            if (loggedIn) {
                throw PublishError(PublishFailure::Server,
                                   "The server " + server +
                                       " took the login, but the connection for the data (a port it offered for "
                                       "passive mode) was refused; a firewall may block those ports. Ask your host "
                                       "which ports FTP's passive mode uses" +
                                       says);
            }
            throw PublishError(PublishFailure::ConnectionRefused,
                               "Cannot connect to " + server +
                                   ": the connection was refused. Check the host name and the port");
        case CURLE_OPERATION_TIMEDOUT:
            ThrowNoAnswer(m_dest, m_request.connectTimeoutSeconds);
        case CURLE_USE_SSL_FAILED:
            throw PublishError(PublishFailure::Server,
                               "The server " + server +
                                   " does not offer FTP over TLS (AUTH TLS), so the password would travel "
                                   "unencrypted; nothing was sent. Ask your host for SFTP or FTP over TLS." +
                                   says);
        case CURLE_LOGIN_DENIED:
            throw PublishError(PublishFailure::LoginRefused, "The server " + server + " refused the login of user " +
                                                                 InQuotes(m_dest.user) +
                                                                 ": wrong user name or password." + says);
        case CURLE_REMOTE_ACCESS_DENIED:
            throw PublishError(PublishFailure::FolderMissing,
                               "The remote folder " + InQuotes(m_dest.folder.empty() ? "." : m_dest.folder) +
                                   " does not exist on " + server + " or cannot be entered." + says);
        default:
            throw PublishError(PublishFailure::Server, "FTP over TLS failed while " + std::string(doing) + ": " +
                                                           curl_easy_strerror(code) + "." + says);
        }
    }

    // Commands run one after the other in the login folder (see fromLoginFolder) on a connection to folder; false
    // when the server refused one (the rest are not sent). A cancel, a stall or a lost connection throws.
    bool command(std::string_view folder, const std::vector<std::string>& lines, std::string_view doing) {
        Curl curl = start(folder);
        CurlList commands;
        for (const std::string& line : lines) {
            curl_slist* appended = curl_slist_append(commands.get(), line.c_str());
            if (!commands) {
                commands.reset(appended);
            }
        }
        curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_QUOTE, commands.get());
        return performIfTaken(curl.get(), doing);
    }

    // Changes into folder (relative to the destination's): FolderMissing when it is not there.
    void requireFolder(std::string_view folder) {
        Curl curl = start(folder);
        curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
        perform(curl.get(), "entering the remote folder");
    }

    // The folders a request changes into are made when missing (a set's files folder), or must exist (the page's).
    void setCreateFolders(bool create) { m_createFolders = create; }

    // Best effort: removes a temporary file after a failed or cancelled upload, on a connection of its own
    // watched by a watchdog of its own with a short limit (the window ends the helper a second after a cancel).
    // True when it was removed.
    bool removeQuietly(std::string_view folder, std::string_view name) noexcept {
        TransferWatchdog cleanup(nullptr, std::chrono::milliseconds(800));
        TransferWatchdog* const main = std::exchange(m_watchdog, &cleanup);
        bool removed = false;
        try {
            Curl curl = start(folder);
            CurlList commands(curl_slist_append(
                nullptr, ("DELE " + fromLoginFolder(std::string(folder) + std::string(name))).c_str()));
            curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
            curl_easy_setopt(curl.get(), CURLOPT_QUOTE, commands.get());
            curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 1L);
            removed = curl_easy_perform(curl.get()) == CURLE_OK;
        } catch (const Error&) {
            removed = false;
        }
        m_watchdog = main;
        return removed;
    }

private:
    const PublishRequest& m_request;
    const PublishDestination& m_dest;
    TransferWatchdog* m_watchdog;
    std::string m_password;
    CertificateCheck m_check;
    Replies m_reply;
    std::string m_url;
    std::string m_caFile;
    bool m_createFolders = false;
};

// The names of a listing, without the folder itself and its parent.
std::vector<std::string> splitListing(std::string_view listing) {
    std::vector<std::string> names = nonEmptyLines(listing);
    std::erase_if(names, [](const std::string& name) { return name == "." || name == ".."; });
    return names;
}

// The live page's permission bits from the server's long listing of it ("-rw-r----- 1 me www ..."), for servers
// without MLST's unix.mode (vsftpd, most shared hosts); nullopt when the listing has another shape or the server
// does not list single files.
std::optional<std::uint32_t> modeFromListing(FtpSession& session, const std::string& folder, const std::string& base) {
    Curl curl = session.start(folder);
    std::string listing;
    const std::string command = "LIST " + base;
    curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, command.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collectText);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &listing);
    if (!session.performIfTaken(curl.get(), "asking the page's permissions")) {
        return std::nullopt;
    }
    const std::vector<std::string> lines = splitListing(listing);
    // Exactly one line, and it names the page: anything else is not a listing of this one file.
    if (lines.size() != 1 || !lines.front().ends_with(" " + base)) {
        return std::nullopt;
    }
    return ModeFromListLine(lines.front());
}

// Lists the page's folder and asks for the live page's facts (MLST) on the same connection: the names there,
// and the live page's permission bits when the server reports them.
std::vector<std::string> lookAround(FtpSession& session, const std::string& folder, const std::string& base,
                                    std::optional<std::uint32_t>& mode) {
    Curl curl = session.start(folder);
    std::string listing;
    // A page that does not exist yet makes MLST fail; "*" lets the listing go on.
    CurlList facts(curl_slist_append(nullptr, ("*MLST " + session.fromLoginFolder(folder + base)).c_str()));
    curl_easy_setopt(curl.get(), CURLOPT_QUOTE, facts.get());
    curl_easy_setopt(curl.get(), CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collectText);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &listing);
    session.perform(curl.get(), "listing the remote folder");
    mode = unixMode(session.replies().lines);
    std::vector<std::string> names = splitListing(listing);
    if (!mode && std::find(names.begin(), names.end(), base) != names.end()) {
        mode = modeFromListing(session, folder, base);
    }
    return names;
}

// The modification time of a file in folder (MDTM), 0 when the server does not say.
std::int64_t modifiedAt(FtpSession& session, const std::string& folder, const std::string& name) {
    Curl curl = session.start(folder + name);
    curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_FILETIME, 1L);
    if (!session.performIfTaken(curl.get(), "asking a file's age")) {
        return 0;
    }
    long time = -1;
    curl_easy_getinfo(curl.get(), CURLINFO_FILETIME, &time);
    return time > 0 ? time : 0;
}

// A leftover that cannot be removed (the server refuses) stays for a later run; the publish goes on.
void removeLeftovers(FtpSession& session, const PublishRequest& request, const std::string& folder,
                     const std::string& base, const std::vector<std::string>& names) {
    const std::int64_t anHourAgo = static_cast<std::int64_t>(std::time(nullptr)) - 3600;
    std::vector<RemoteEntry> entries;
    for (const std::string& name : names) {
        if (IsTemporaryNameOf(name, base)) {
            entries.push_back({name, modifiedAt(session, folder, name)});
        }
    }
    for (const std::string& name : LeftoversToRemove(entries, base, {}, anHourAgo)) {
        if (session.command(folder, {"DELE " + session.fromLoginFolder(folder + name)},
                            "removing a leftover temporary file") &&
            request.removedLeftover) {
            request.removedLeftover(folder + name);
        }
    }
}

// Whether a file (not a folder) of that name is in the destination's folder: its size asked (SIZE).
std::optional<std::uint64_t> remoteSize(FtpSession& session, const std::string& name) {
    Curl curl = session.start(name);
    curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
    if (!session.performIfTaken(curl.get(), "asking a file's size")) {
        return std::nullopt;
    }
    curl_off_t size = -1;
    curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    return size >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(size)) : std::nullopt;
}

// What a killed run recorded: the name a killed run recorded is tried whether or not a listing shows it (vsftpd,
// for one, lists no dot files). An old page it had renamed aside is put back when no page stands in its place
// (the run was cut between its two renames), else removed, and the upload that was to replace it removed.
void settleRecorded(FtpSession& session, const PublishRequest& request, const std::vector<PublishFile>& files,
                    UploadPlan& plan) {
    if (plan.leftover.empty()) {
        return;
    }
    const std::string folder = RemoteFolderOf(plan.leftover);
    if (const std::optional<std::string> owner = AsideOwner(files, plan.leftover)) {
        // The upload that was to replace it stays unrecorded beside it: removed too.
        session.command(folder, {"DELE " + session.fromLoginFolder(UploadOfAside(plan.leftover))},
                        "removing a leftover temporary file");
        if (!remoteSize(session, *owner) &&
            session.command(
                folder, {"RNFR " + session.fromLoginFolder(plan.leftover), "RNTO " + session.fromLoginFolder(*owner)},
                "putting the old page back")) {
            plan.leftover.clear();
            return;
        }
    }
    if (session.command(folder, {"DELE " + session.fromLoginFolder(plan.leftover)},
                        "removing a leftover temporary file")) {
        if (request.removedLeftover) {
            request.removedLeftover(plan.leftover);
        }
        plan.leftover.clear();
    }
}

// The server refused to rename over the live file: the old one renamed aside, the new one in, the old removed.
// A refusal puts the old one back; a server that stops between the two renames is said exactly.
void replaceAside(FtpSession& session, UploadPlan& plan, const std::string& name, const std::string& temporary) {
    const std::string folder = RemoteFolderOf(name);
    const std::string target = session.fromLoginFolder(name);
    const std::string aside = session.fromLoginFolder(plan.setAside(name));
    if (!session.command(folder, {"RNFR " + target, "RNTO " + aside}, "renaming the old page aside")) {
        plan.putBack();
        throw PublishError(PublishFailure::Server,
                           "The server refused to rename the uploaded page over " + InQuotes(target) +
                               " and to rename the old page aside: " + ServerWords(session.replies().last));
    }
    bool renamed = false;
    std::string reason;
    try {
        renamed = session.command(folder, {"RNFR " + temporary, "RNTO " + target}, "renaming the uploaded page");
        reason = ServerWords(session.replies().last);
    } catch (const PublishError& error) {
        reason = error.what();
    }
    if (!renamed) {
        bool putBack = false;
        try {
            putBack = session.command(folder, {"RNFR " + aside, "RNTO " + target}, "putting the old page back");
        } catch (const PublishError&) {
            putBack = false;
        }
        if (!putBack) {
            ThrowCutBetweenRenames(target, aside, temporary, reason);
        }
        plan.putBack();
        throw PublishError(PublishFailure::Server,
                           "The server refused to rename the uploaded page to " + InQuotes(target) + ": " + reason);
    }
    plan.temporaryMayRemain = false;
    if (session.command(folder, {"DELE " + aside}, "removing the old page")) {
        plan.putBack();
    }
}

// Sends one file of the set to name through a temporary name renamed over it; false when it was renamed aside.
bool replaceFile(FtpSession& session, const PublishRequest& request, UploadPlan& plan, const PublishFile& file,
                 std::string_view bytes, UploadProgress& progress) {
    const std::string& name = file.remoteName;
    const std::string folder = RemoteFolderOf(name);
    const std::string base = RemoteBaseName(name);
    std::optional<std::uint32_t> mode;
    removeLeftovers(session, request, folder, base, lookAround(session, folder, base, mode));

    plan.begin(name);
    const std::string temporary = RemoteBaseName(plan.temporary);
    Curl curl = session.start(folder + temporary);
    CURL* handle = curl.get();
    Upload upload{bytes, 0};
    // After the STOR, in the folder of the file: the live file's mode where the server takes SITE CHMOD (one
    // that does not keeps its default), then one rename over the live file.
    CurlList after;
    if (mode) {
        after.reset(curl_slist_append(nullptr, ("*SITE CHMOD " + octal(*mode) + " " + temporary).c_str()));
    }
    curl_slist* commands = curl_slist_append(after.get(), ("RNFR " + temporary).c_str());
    if (!after) {
        after.reset(commands);
    }
    curl_slist_append(after.get(), ("RNTO " + base).c_str());
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, readPage);
    curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
    curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
    progress.lastSent = 0;
    SetUploadProgress(handle, &progress);
    curl_easy_setopt(handle, CURLOPT_POSTQUOTE, after.get());
    plan.temporaryMayRemain = true;
    session.watchdog().setCooperative(true);
    const CURLcode code = curl_easy_perform(handle);
    session.watchdog().setCooperative(false);
    if (code == CURLE_OK) {
        session.watchdog().progressed();
        plan.temporaryMayRemain = false;
        return true;
    }
    // The file was stored whole and the server refused only its rename over the live file (it renames onto
    // no existing name, as some do): the old one goes aside first.
    const bool renameRefused = code == CURLE_QUOTE_ERROR && session.replies().last.starts_with("55") &&
                               upload.offset == bytes.size() &&
                               session.watchdog().fired() == TransferWatchdog::Reason::None;
    if (!renameRefused) {
        try {
            session.fail(code, "uploading the page", handle);
        } catch (const PublishError& error) {
            curl.reset();
            // A stalled server would not answer the removal either; the next publish removes the file.
            if (error.failure() != PublishFailure::Stalled && session.removeQuietly(folder, temporary)) {
                plan.temporaryMayRemain = false;
            }
            throw;
        }
    }
    curl.reset();
    try {
        replaceAside(session, plan, name, session.fromLoginFolder(folder + temporary));
    } catch (const PublishError& error) {
        if (plan.aside.empty() && error.failure() != PublishFailure::Stalled &&
            session.removeQuietly(folder, temporary)) {
            plan.temporaryMayRemain = false;
        }
        throw;
    }
    return false;
}

} // namespace

PublishResult PublishFtpTls(const PublishRequest& request, const std::vector<PublishFile>& files, UploadPlan& plan) {
    TransferWatchdog watchdog(request.cancelRequested, std::chrono::seconds(request.timeoutSeconds));
    FtpSession session(request, watchdog);
    settleRecorded(session, request, files, plan);

    if (files.size() > 1) {
        // Before a file of the set could make the folders it lies in: the page's folder must exist.
        session.requireFolder(RemoteFolderOf(files.back().remoteName));
    }
    PublishResult result;
    UploadProgress progress{&request, &watchdog, 0, PublishSetSize(files), 0};
    for (const PublishFile& file : files) {
        if (request.cancelRequested && request.cancelRequested()) {
            ThrowCancelled();
        }
        const std::string bytes = PublishFileBytes(file);
        // The page's folder must exist (a typing mistake makes none); the folders of its files are made.
        const bool isPage = &file == &files.back();
        session.setCreateFolders(!isPage);
        if (file.unchangedWhenSameSize && remoteSize(session, file.remoteName) == bytes.size()) {
            ++result.filesUnchanged;
            progress.before += bytes.size();
            if (request.progress && !bytes.empty()) {
                request.progress(progress.before, progress.setTotal);
            }
            continue;
        }
        if (!replaceFile(session, request, plan, file, bytes, progress)) {
            result.replacedInOneStep = false;
        }
        progress.before += bytes.size();
        result.bytes += bytes.size();
        ++result.filesSent;
    }
    session.setCreateFolders(false);
    return result;
}

std::vector<std::string> ListFtpTls(const PublishRequest& request) {
    TransferWatchdog watchdog(request.cancelRequested, std::chrono::seconds(request.timeoutSeconds));
    FtpSession session(request, watchdog);
    Curl curl = session.start("");
    std::string listing;
    curl_easy_setopt(curl.get(), CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collectText);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &listing);
    session.perform(curl.get(), "listing the remote folder");
    // A folder that lists but does not take a file would fail the publish: a small file is put and removed.
    const std::string probe = RemoteBaseName(TemporaryRemoteName("optiloom-test", NewTemporaryToken()));
    Curl put = session.start(probe);
    Upload upload{"optiloom", 0};
    CurlList remove(curl_slist_append(nullptr, ("DELE " + probe).c_str()));
    curl_easy_setopt(put.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(put.get(), CURLOPT_READFUNCTION, readPage);
    curl_easy_setopt(put.get(), CURLOPT_READDATA, &upload);
    curl_easy_setopt(put.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload.page.size()));
    curl_easy_setopt(put.get(), CURLOPT_POSTQUOTE, remove.get());
    if (!session.performIfTaken(put.get(), "putting a test file")) {
        throw PublishError(PublishFailure::Server,
                           "The login works, but the server does not let this user create a file in the remote "
                           "folder " +
                               InQuotes(request.destination.folder.empty() ? "." : request.destination.folder) +
                               ". The server said: " + ServerWords(session.replies().last));
    }
    return splitListing(listing);
}

} // namespace optiloom

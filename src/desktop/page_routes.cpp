/*
 * Holds the registered page sets by token and answers parsed requests from them. One mutex guards
 * them, since the serving thread and the caller's thread both use them. answer checks in order
 * that the request parsed with exactly one Host, that its method is GET or HEAD, and that its
 * target and Host name this server; only then does it look up the page, and every other case gets
 * a status and an empty body. The connection layer reports a fully sent body through markFetched,
 * which wakes waitForFetch. Sets whose unfetched deadline has passed are swept whenever a set is
 * added or a page is looked up.
 */
#include "desktop/page_routes.h"

#include "desktop/local_page_server.h"
#include "utils/conversions.h"
#include "utils/percent_coding.h"

namespace optiloom {

namespace {

constexpr std::string_view kHost = "127.0.0.1";

// Every status other than 200, 400 and 405 is reported as 404, the only other status answer
// produces.
std::string_view reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 405:
        return "Method Not Allowed";
    default:
        return "Not Found";
    }
}

// Whether an authority ("host:port") names this server: a name rebound to 127.0.0.1 by another site does not.
bool ownAuthority(std::string_view authority, int port) {
    const std::string suffix = ":" + std::to_string(port);
    return authority == std::string(kHost) + suffix || EqualsIgnoreAsciiCase(authority, "localhost" + suffix);
}

// The path of a target: origin-form as it is, absolute-form ("http://127.0.0.1:PORT/...") only when it names
// this server; empty for anything else.
std::string_view targetPath(std::string_view target, int port) {
    constexpr std::string_view kScheme = "http://";
    if (!StartsWithIgnoreAsciiCase(target, kScheme)) {
        // An origin-form target must start with "/". Anything else, such as "*", gives an empty
        // path, which answer leaves as a 404.
        return target.starts_with('/') ? target : std::string_view();
    }
    target.remove_prefix(kScheme.size());
    const std::size_t slash = target.find('/');
    if (slash == std::string_view::npos || !ownAuthority(target.substr(0, slash), port)) {
        return {};
    }
    return target.substr(slash);
}

} // namespace

void PageRoutes::add(const std::string& token, std::vector<LocalPage> pages,
                     std::optional<Clock::time_point> unfetchedUntil) {
    PageSet set;
    set.unfetchedUntil = unfetchedUntil;
    for (LocalPage& page : pages) {
        // A later page of the same name replaces an earlier one. Bodies are held by shared
        // pointer, so a reply that copies one keeps it even if the set is removed while it is
        // being sent.
        set.pages[page.name] =
            Page{std::move(page.contentType), std::make_shared<const std::string>(std::move(page.body))};
    }
    std::lock_guard lock(m_mutex);
    // The sweep runs before the new set is stored, so a registration never revokes its own set.
    revokeUnfetched();
    m_sets[token] = std::move(set);
}

void PageRoutes::remove(const std::string& token) {
    std::lock_guard lock(m_mutex);
    m_sets.erase(token);
}

void PageRoutes::clear() {
    std::lock_guard lock(m_mutex);
    m_sets.clear();
}

void PageRoutes::revokeUnfetched() {
    const Clock::time_point now = Clock::now();
    std::erase_if(m_sets, [&](const auto& entry) {
        const PageSet& set = entry.second;
        // A set is revoked only when none of its pages has been fetched and its deadline has
        // passed. After any fetch the deadline no longer applies, and a set without a deadline
        // stays until it is removed.
        return !set.fetched && set.unfetchedUntil && *set.unfetchedUntil <= now;
    });
}

// The caller holds m_mutex. "/abc/squeeze-files/cover%20a.webp?x=1" drops the query and decodes to
// "/abc/squeeze-files/cover a.webp", giving the token "abc" and the name "squeeze-files/cover
// a.webp". Decoding comes before splitting, so "%2F" also acts as a separator.
const PageRoutes::Page* PageRoutes::find(std::string_view path, std::string& token, std::string& name) {
    // The query plays no part; an escape that decodes to nothing sound names no page.
    const std::optional<std::string> decoded = PercentDecode(path.substr(0, path.find('?')));
    if (!decoded || decoded->size() < 2 || decoded->front() != '/') {
        return nullptr;
    }
    const std::size_t slash = decoded->find('/', 1);
    if (slash == std::string::npos) {
        return nullptr;
    }
    // The sweep runs before the lookup, so a set past its deadline is not served.
    revokeUnfetched();
    const auto set = m_sets.find(decoded->substr(1, slash - 1));
    if (set == m_sets.end()) {
        return nullptr;
    }
    const auto page = set->second.pages.find(decoded->substr(slash + 1));
    if (page == set->second.pages.end()) {
        return nullptr;
    }
    // Token and name are copied out so that the connection layer can report the fetch after the
    // lock is released.
    token = set->first;
    name = page->first;
    return &page->second;
}

PageReply PageRoutes::answer(const std::optional<RequestHead>& request, int port) {
    PageReply reply;
    std::string fields;
    // A request that failed to parse arrives as nullopt and is also refused with 400.
    if (!request || request->hosts.size() != 1) {
        // HTTP/1.1 asks for exactly one Host; without it a rebound name could not be told from this server.
        reply.status = 400;
    } else if (request->method != "GET" && request->method != "HEAD") {
        reply.status = 405;
        fields = "Allow: GET, HEAD\r\n";
    } else if (const std::string_view path = targetPath(request->target, port);
               !path.empty() && ownAuthority(request->hosts.front(), port)) {
        std::lock_guard lock(m_mutex);
        if (const Page* page = find(path, reply.token, reply.name)) {
            reply.status = 200;
            reply.body = page->body;
            // The pages change between two previews under new addresses; a stale copy must never show.
            // A link on the page must not hand the page's private address to another site.
            fields = "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n"
                     "Content-Type: " +
                     page->contentType + "\r\n";
        }
    }
    // The length is taken before HEAD drops the body, so a HEAD reply announces what a GET would
    // send.
    const std::size_t length = reply.body ? reply.body->size() : 0;
    reply.head = "HTTP/1.1 " + std::to_string(reply.status) + " " + std::string(reasonPhrase(reply.status)) + "\r\n" +
                 fields + "Content-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
    // The connection layer calls markFetched only for a reply with a body, so a HEAD never counts
    // as a fetch.
    if (request && request->method == "HEAD") {
        reply.body.reset();
    }
    return reply;
}

// The page's flag releases waitForFetch for that name, and the set's flag exempts the whole set
// from revocation. If the set or the page is gone by then, nothing is marked and no waiter is
// woken.
void PageRoutes::markFetched(const std::string& token, const std::string& name) {
    {
        std::lock_guard lock(m_mutex);
        const auto set = m_sets.find(token);
        if (set == m_sets.end()) {
            return;
        }
        const auto page = set->second.pages.find(name);
        if (page == set->second.pages.end()) {
            return;
        }
        page->second.fetched = true;
        set->second.fetched = true;
    }
    // The notification comes after the lock is released, so woken waiters do not block on it at
    // once.
    m_fetchedChanged.notify_all();
}

bool PageRoutes::waitForFetch(const std::string& token, const std::string& name,
                              std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    // The predicate is checked under the lock before any wait, so a page already fetched returns
    // true at once. An unknown or revoked set keeps it false until the timeout.
    return m_fetchedChanged.wait_for(lock, timeout, [&] {
        const auto set = m_sets.find(token);
        if (set == m_sets.end()) {
            return false;
        }
        const auto page = set->second.pages.find(name);
        return page != set->second.pages.end() && page->second.fetched;
    });
}

} // namespace optiloom

// What the local page server serves: the registered page sets, each under its token, and the reply to a request.
#pragma once

#include "desktop/http_request.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom {

struct LocalPage;

// A reply: the status line and fields, and the page bytes a GET of a registered page sends after them.
struct PageReply {
    int status = 404;
    std::string head;
    std::shared_ptr<const std::string> body;
    // The page a sent body is, so that it counts as fetched once all of it has been handed over.
    std::string token;
    std::string name;
};

// The sets of pages by token; shared by the thread that serves them and the callers that register them.
class PageRoutes {
public:
    using Clock = std::chrono::steady_clock;

    // A set no request has fetched a page of by unfetchedUntil is revoked then.
    void add(const std::string& token, std::vector<LocalPage> pages, std::optional<Clock::time_point> unfetchedUntil);
    void remove(const std::string& token);
    void clear();

    // The reply to a request received by the server at 127.0.0.1:port; nothing parsed means a malformed request.
    PageReply answer(const std::optional<RequestHead>& request, int port);
    void markFetched(const std::string& token, const std::string& name);
    bool waitForFetch(const std::string& token, const std::string& name, std::chrono::milliseconds timeout) const;

private:
    struct Page {
        std::string contentType;
        std::shared_ptr<const std::string> body;
        bool fetched = false;
    };
    struct PageSet {
        std::map<std::string, Page> pages;
        std::optional<Clock::time_point> unfetchedUntil;
        bool fetched = false;
    };

    // Drops the sets whose time to be fetched has run out; the mutex is held.
    void revokeUnfetched();
    // The page a path "/TOKEN/NAME" names; the mutex is held.
    const Page* find(std::string_view path, std::string& token, std::string& name);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_fetchedChanged;
    std::map<std::string, PageSet> m_sets;
};

} // namespace optiloom

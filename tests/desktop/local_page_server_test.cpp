// The local page server: registered pages at their token path, every other request refused, 127.0.0.1 only.
#include "desktop/local_page_server.h"
#include "support/http_client.h"
#include "support/resource_limit.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace optiloom::test {
namespace {

// A body with CR LF line ends inside it and a byte above 0x7F after "caf". The reply must come
// back byte for byte, so any text decoding, line-end conversion or charset rewrite in the server
// breaks the equality checks below.
const std::string kPage = "<!DOCTYPE html>\r\n<title>Preview</title>\r\n<p>caf\xe9 \x00 end</p>\r\n";

// A fresh server has port 0 and binds only when addPage runs. The returned address carries the
// port and a path made of a slash, the token, a slash and the page name, which ParseLocalAddress
// splits apart.
TEST(LocalPageServer, registeredPage_isServedAtItsTokenPath) {
    LocalPageServer server;
    EXPECT_EQ(server.port(), 0) << "nothing runs before the first page";
    const std::string address = server.addPage("preview.htm", std::string(kPage.data(), kPage.size()));
    const LocalAddress local = ParseLocalAddress(address);
    EXPECT_EQ(local.port, server.port());
    // "/" + 32 hex digits (128 bits) + "/preview.htm"
    ASSERT_EQ(local.path.size(), 1 + 32 + 1 + std::string("preview.htm").size()) << local.path;
    // Worked example: for preview.htm the path is 45 characters, 1 + 32 + 1 + 11. Positions 1 to
    // 32 must be lower-case hex, so the first other character is the slash at position 33.
    EXPECT_EQ(local.path.find_first_not_of("0123456789abcdef", 1), 33u);

    const HttpReply reply = HttpGet(address);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, kPage) << "the bytes exactly, a NUL and a non-ASCII byte included";
    // Both fields are searched as substrings of the raw header block, so a parameter after
    // text/html, such as a charset, still passes.
    EXPECT_NE(reply.headers.find("Content-Type: text/html"), std::string::npos) << reply.headers;
    EXPECT_NE(reply.headers.find("Cache-Control: no-store"), std::string::npos) << reply.headers;
}

// addPages puts several pages under one token, each with its own media type, and returns the
// address of the first. The second page is reached by swapping only the last path segment.
TEST(LocalPageServer, everyPathButARegisteredPage_isNotFound) {
    LocalPageServer server;
    const std::string address =
        server.addPages({{"manual.html", "<p>manual</p>", "text/html"}, {"manual.css", "p{}", "text/css"}});
    const LocalAddress local = ParseLocalAddress(address);
    // The token is the 32 characters after the leading slash, as checked in the test above.
    const std::string token = local.path.substr(1, 32);
    EXPECT_EQ(HttpGet(address).status, 200);
    const HttpReply css = HttpRequest(local.port, "GET", "/" + token + "/manual.css");
    EXPECT_EQ(css.status, 200);
    EXPECT_EQ(css.body, "p{}");

    std::string otherToken = token;
    // Flipping the first character between 'a' and 'b' gives a token of the same length and
    // alphabet that always differs from the real one.
    otherToken[0] = otherToken[0] == 'a' ? 'b' : 'a';
    // Each path misses the registered set in its own way. The list covers the bare root, the token
    // with no name or with a trailing slash, an unregistered name and the wrong token. It also
    // covers the name without a token, a slash after the name, a dot-dot segment that would
    // resolve back to the real page, a system file path, a percent-encoded dot-dot, and a token
    // one character too long. None may be normalised into a match.
    for (const std::string& path :
         {std::string("/"), "/" + token, "/" + token + "/", "/" + token + "/other.htm",
          "/" + otherToken + "/manual.html", std::string("/manual.html"), "/" + token + "/manual.html/",
          "/" + token + "/../" + token + "/manual.html", std::string("/etc/passwd"),
          "/" + token + "/%2e%2e/manual.html", "/" + token + "x/manual.html"}) {
        const HttpReply reply = HttpRequest(local.port, "GET", path);
        EXPECT_EQ(reply.status, 404) << path;
        // The 404 body must not echo a registered name, so a refusal reveals nothing about what is
        // being served.
        EXPECT_EQ(reply.body.find("manual"), std::string::npos) << path;
    }
}

TEST(LocalPageServer, everyOtherMethod_isRefused) {
    LocalPageServer server;
    const std::string address = server.addPage("preview.htm", "<p>page</p>");
    const LocalAddress local = ParseLocalAddress(address);
    // Lower-case get is included because methods compare case-sensitively: it must be refused like
    // any other unknown name, not served as GET.
    for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "PATCH", "TRACE", "get"}) {
        const HttpReply reply = HttpRequest(local.port, method, local.path);
        EXPECT_EQ(reply.status, 405) << method;
        EXPECT_EQ(reply.body.find("page"), std::string::npos) << method;
    }
    EXPECT_EQ(HttpGet(address).status, 200) << "still serving after the refusals";
}

TEST(LocalPageServer, anotherHostName_isRefused) {
    // A web page on another site whose name was rebound to 127.0.0.1 sends its own host name.
    LocalPageServer server;
    // Each address is registered with a random token, so the port and path are read back from the
    // returned string rather than built by hand.
    const LocalAddress local = ParseLocalAddress(server.addPage("preview.htm", "<p>page</p>"));
    const std::string port = std::to_string(local.port);
    // The fourth argument sets the Host field. A foreign name, or the right address with a wrong
    // port, gets 404, the same answer as an unknown path. localhost with the server's own port is
    // accepted beside 127.0.0.1.
    EXPECT_EQ(HttpRequest(local.port, "GET", local.path, "evil.example:" + port).status, 404);
    EXPECT_EQ(HttpRequest(local.port, "GET", local.path, "127.0.0.1:1").status, 404);
    EXPECT_EQ(HttpRequest(local.port, "GET", local.path, "localhost:" + port).status, 200);
}

// The local addresses (hex, as /proc/net/tcp writes them) listening on port.
std::set<std::string> listeningAddresses(int port) {
    std::set<std::string> found;
    // Both the IPv4 and the IPv6 table are read, so a socket bound on an IPv6 or dual-stack
    // address also shows up. A table that cannot be opened adds nothing.
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        // The first line of each table is a column header, not a socket.
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            // Each row starts with a slot number, then the local and remote addresses as hex
            // ADDRESS:PORT, then the state in hex; the function keeps only rows in state 0A.
            fields >> slot >> local >> remote >> state;
            // rfind rather than find, because only the last colon separates the port from the
            // address.
            const std::size_t colon = local.rfind(':');
            if (state == "0A" && colon != std::string::npos &&
                std::stoi(local.substr(colon + 1), nullptr, 16) == port) {
                // Only the address part is kept; the set collapses duplicate rows.
                found.insert(local.substr(0, colon));
            }
        }
    }
    return found;
}

TEST(LocalPageServer, listensOnlyOn127_0_0_1) {
    LocalPageServer server;
    const LocalAddress local = ParseLocalAddress(server.addPage("preview.htm", "<p>page</p>"));
    // The set must hold exactly one address. A wildcard bind, or an extra IPv6 listener, would add
    // or replace an entry and fail the comparison.
    EXPECT_EQ(listeningAddresses(local.port), std::set<std::string>{"0100007F"});
    // 127.0.0.2 is this machine too; a server bound to any address would answer there.
    const int fd = ConnectTo("127.0.0.2", local.port);
    // ConnectTo gives a negative value when the connection fails. A non-negative descriptor means
    // the server answered on a loopback address it should not hold, and that descriptor is closed
    // so nothing leaks.
    EXPECT_LT(fd, 0) << "connected through 127.0.0.2";
    if (fd >= 0) {
        ::close(fd);
    }
}

TEST(LocalPageServer, removedAndStoppedPages_areGone) {
    LocalPageServer server;
    // Two registrations of the same name get distinct tokens, so removing one by its address
    // leaves the other served.
    const std::string first = server.addPage("preview.htm", "<p>first</p>");
    const std::string second = server.addPage("preview.htm", "<p>second</p>");
    EXPECT_NE(first, second) << "each registration has its own token";
    server.removePages(first);
    EXPECT_EQ(HttpGet(first).status, 404);
    EXPECT_EQ(HttpGet(second).body, "<p>second</p>");

    // The port is read before stop, because stop resets it to 0 and the table lookup needs the old
    // number.
    const int port = server.port();
    server.stop();
    EXPECT_EQ(server.port(), 0);
    EXPECT_TRUE(listeningAddresses(port).empty()) << "the port is closed once stopped";
    // addPage after stop binds again, possibly on another port, which is why the new address is
    // used rather than the old one.
    const std::string again = server.addPage("preview.htm", "<p>again</p>");
    EXPECT_EQ(HttpGet(again).body, "<p>again</p>") << "a registration after a stop starts it again";
}

TEST(LocalPageServer, waitForFetch_endsWithTheFirstGet) {
    LocalPageServer server;
    const std::string address = server.addPage("preview.htm", "<p>page</p>");
    // With a zero timeout the call only looks. Nothing has fetched the page yet, so it returns
    // false at once.
    EXPECT_FALSE(server.waitForFetch(address, std::chrono::milliseconds(0)));
    // The GET runs on its own thread because waitForFetch blocks the calling thread until a fetch
    // arrives or the timeout passes.
    std::thread browser([&] { HttpGet(address); });
    EXPECT_TRUE(server.waitForFetch(address, std::chrono::seconds(30)));
    // The thread is joined before its std::thread object is destroyed; a thread still joinable at
    // destruction calls std::terminate.
    browser.join();
}

TEST(LocalPageServer, stopsWithTheObject) {
    int port = 0;
    {
        LocalPageServer server;
        port = ParseLocalAddress(server.addPage("preview.htm", "x")).port;
        EXPECT_FALSE(listeningAddresses(port).empty());
    }
    // The closing brace destroyed the server, so the port must be gone from the listening tables
    // without any call to stop.
    EXPECT_TRUE(listeningAddresses(port).empty());
}

// Every shape of request a client may send, and what the server answers it with.
TEST(LocalPageServer, requestShapes_table) {
    LocalPageServer server;
    const std::string address = server.addPage("preview.htm", "<p>page</p>");
    const LocalAddress local = ParseLocalAddress(address);
    const std::string port = std::to_string(local.port);
    const std::string host = "127.0.0.1:" + port;
    const std::string path = local.path;
    // Each row is a raw request written straight to the socket by HttpExchange, so a malformed
    // head reaches the server exactly as written. Worked example: the 64 KiB row carries a field
    // of 70000 bytes, over 65536, so its head alone earns a 400.
    const struct {
        const char* name;
        std::string request;
        int status;
    } rows[] = {
        {"lines ended with CR LF", "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n", 200},
        {"lines ended with LF alone", "GET " + path + " HTTP/1.1\nHost: " + host + "\n\n", 200},
        {"both line ends mixed", "GET " + path + " HTTP/1.1\r\nHost: " + host + "\n\r\n", 200},
        {"HTTP/1.0", "GET " + path + " HTTP/1.0\r\nHost: " + host + "\r\n\r\n", 200},
        {"a Host field in another letter case", "GET " + path + " HTTP/1.1\r\nhOST:  " + host + " \r\n\r\n", 200},
        {"a query", "GET " + path + "?v=2 HTTP/1.1\r\nHost: " + host + "\r\n\r\n", 200},
        {"absolute form", "GET http://" + host + path + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n", 200},
        {"absolute form in capitals", "GET HTTP://" + host + path + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n", 200},
        {"absolute form naming localhost",
         "GET http://localhost:" + port + path + " HTTP/1.1\r\nHost: localhost:" + port + "\r\n\r\n", 200},
        {"absolute form naming another host",
         "GET http://evil.example:" + port + path + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n", 404},
        {"absolute form naming another port",
         "GET http://127.0.0.1:1" + path + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n", 404},
        {"absolute form of another scheme", "GET https://" + host + path + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n",
         404},
        {"absolute form without a path", "GET http://" + host + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n", 404},
        {"a malformed escape", "GET " + path + "%zz HTTP/1.1\r\nHost: " + host + "\r\n\r\n", 404},
        {"no Host", "GET " + path + " HTTP/1.1\r\n\r\n", 400},
        {"no Host, HTTP/1.0", "GET " + path + " HTTP/1.0\r\n\r\n", 400},
        {"two Host fields", "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\nHost: " + host + "\r\n\r\n", 400},
        {"two Host fields, one of another host",
         "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\nHost: evil.example\r\n\r\n", 400},
        {"no version", "GET " + path + "\r\nHost: " + host + "\r\n\r\n", 400},
        {"another protocol", "GET " + path + " SPDY/3\r\nHost: " + host + "\r\n\r\n", 400},
        {"a field folded onto the line before", "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\n  folded\r\n\r\n",
         400},
        {"a field line without a colon", "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\nnonsense\r\n\r\n", 400},
        {"a head beyond 64 KiB",
         "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\nX-Big: " + std::string(70000, 'a') + "\r\n\r\n", 400},
        {"only a line break", "\r\n\r\n", 400},
        {"a CR alone inside the head", "GET " + path + " HTTP/1.1\r\nHost: " + host + "\rX-Other: 1\r\n\r\n", 400},
    };
    for (const auto& row : rows) {
        // SCOPED_TRACE labels each failure with the row's name, since one loop checks every row.
        SCOPED_TRACE(row.name);
        const HttpReply reply = HttpExchange(local.port, row.request);
        EXPECT_EQ(reply.status, row.status);
        // A non-200 reply must have an empty body; the page appears only in rows expected to
        // succeed.
        EXPECT_EQ(reply.body, row.status == 200 ? "<p>page</p>" : "");
        // Every reply, refusals included, must carry Connection: close, so no connection is kept
        // open for a second request.
        EXPECT_NE(reply.headers.find("Connection: close"), std::string::npos) << reply.headers;
    }
}

TEST(LocalPageServer, head_sendsTheFieldsOfTheGetWithoutThePage) {
    LocalPageServer server;
    const std::string address = server.addPage("preview.htm", "<p>page</p>");
    const LocalAddress local = ParseLocalAddress(address);
    // HEAD must get the GET's header fields with no body. Content-Length 11 is the length of
    // "<p>page</p>".
    const HttpReply reply = HttpRequest(local.port, "HEAD", local.path);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "");
    EXPECT_NE(reply.headers.find("Content-Length: 11"), std::string::npos) << reply.headers;
    EXPECT_NE(reply.headers.find("Content-Type: text/html"), std::string::npos) << reply.headers;
    // A HEAD must not count as a fetch, so a probe cannot end a wait meant for the page itself.
    EXPECT_FALSE(server.waitForFetch(address, std::chrono::milliseconds(0))) << "a HEAD fetches no page";
    EXPECT_EQ(HttpRequest(local.port, "HEAD", local.path + "x").status, 404);
    // The 405 reply to POST must name the two accepted methods in its Allow field.
    EXPECT_NE(HttpRequest(local.port, "POST", local.path).headers.find("Allow: GET, HEAD"), std::string::npos);
}

// Sockets connected to the server that send part of a request, or nothing, and then wait.
class StallingClients {
public:
    // Even-numbered clients send nothing. Odd-numbered ones send 18 bytes, a request line plus
    // half a Host field name, and then stop. A failed connect is reported and skipped, so m_fds
    // can hold fewer than count descriptors.
    StallingClients(int port, int count) {
        for (int i = 0; i < count; ++i) {
            const int fd = ConnectTo("127.0.0.1", port);
            if (fd < 0) {
                ADD_FAILURE() << "cannot connect client " << i;
                continue;
            }
            if (i % 2 == 1) {
                ::send(fd, "GET / HTTP/1.1\r\nHo", 18, MSG_NOSIGNAL);
            }
            m_fds.push_back(fd);
        }
    }
    // Copying is deleted because the destructor closes every descriptor; two owners would close
    // the same numbers twice.
    StallingClients(const StallingClients&) = delete;
    StallingClients& operator=(const StallingClients&) = delete;
    ~StallingClients() {
        for (int fd : m_fds) {
            ::close(fd);
        }
    }

    // One more byte from each, as a client feeding its request slowly sends it.
    void trickle() {
        // MSG_DONTWAIT keeps the feeder thread from blocking when a socket buffer is full.
        // MSG_NOSIGNAL turns a send on a closed connection into an error return instead of
        // SIGPIPE.
        for (int fd : m_fds) {
            ::send(fd, "s", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    }

private:
    // Descriptors of the clients that did connect, owned and closed by this object.
    std::vector<int> m_fds;
};

TEST(LocalPageServer, idleAndSlowClients_neverKeepABrowsersFetchWaiting) {
    // Any local process can connect to the port: connections that send nothing or feed their request a byte at a
    // time must not hold the page back from the browser.
    for (const int count : {16, 200}) {
        SCOPED_TRACE(count);
        LocalPageServer server;
        const std::string address = server.addPage("preview.htm", "<p>page</p>");
        StallingClients clients(server.port(), count);
        // Atomic because the feeder thread reads it while the test thread sets it.
        std::atomic<bool> fetched{false};
        std::thread feeder([&] {
            // The feeder keeps every stalled connection alive with one more byte every 20 ms until
            // the browser's GET has ended.
            while (!fetched) {
                clients.trickle();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        HttpReply reply;
        // The GET is wrapped so that a thrown error still sets fetched and joins the feeder;
        // leaving the scope with a joinable thread would terminate the process.
        try {
            reply = HttpGet(address);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
        fetched = true;
        feeder.join();
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, "<p>page</p>");
        // With a zero timeout this only looks, and the GET has already ended, so the fetch must be
        // recorded by now.
        EXPECT_TRUE(server.waitForFetch(address, std::chrono::milliseconds(0)));
    }
}

// Whether the server has closed the connection: the next read ends or fails without waiting.
bool closedByServer(int fd) {
    // A zero timeout makes poll a non-blocking check. No readable event means the connection is
    // still open.
    pollfd watched{fd, POLLIN, 0};
    if (::poll(&watched, 1, 0) <= 0) {
        return false;
    }
    char byte = 0;
    // A readable socket may hold data rather than an end, and a one-byte recv tells the two apart.
    // Zero is an orderly close; an error other than EAGAIN or EWOULDBLOCK is a reset; a received
    // byte means still open.
    const ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

TEST(LocalPageServer, aRequestFedSlowly_isCutOffBeforeItsHeadEnds) {
    LocalPageServer server;
    const LocalAddress local = ParseLocalAddress(server.addPage("preview.htm", "<p>page</p>"));
    const int fd = ConnectTo("127.0.0.1", local.port);
    ASSERT_GE(fd, 0);
    // The head is left unfinished: the X-Slow field's value never gets its closing CR LF.
    const std::string start =
        "GET " + local.path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(local.port) + "\r\nX-Slow: ";
    ::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
    // A byte every 100 ms, which a timeout on each read would never end; the head has a deadline of its own.
    bool closed = false;
    // Up to 600 ticks of 100 ms, a minute in all, each sending one byte and then checking whether
    // the server has closed.
    for (int tick = 0; tick < 600 && !closed; ++tick) {
        ::send(fd, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        closed = closedByServer(fd);
    }
    EXPECT_TRUE(closed) << "still open after a minute";
    ::close(fd);
    // After the slow client is cut off, the server must still serve new requests.
    EXPECT_EQ(HttpGet("http://127.0.0.1:" + std::to_string(local.port) + local.path).status, 200);
}

TEST(LocalPageServer, stop_closesAConnectionWhoseClientNeverReads) {
    LocalPageServer server;
    // Far more than the socket buffers hold, so the reply is still being written when the server stops.
    const std::string big(32 * 1024 * 1024, 'x');
    const LocalAddress local = ParseLocalAddress(server.addPage("big.htm", big));
    const int fd = ConnectTo("127.0.0.1", local.port);
    ASSERT_GE(fd, 0);
    const std::string request =
        "GET " + local.path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(local.port) + "\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    pollfd watched{fd, POLLIN, 0};
    // poll waits up to 10 s for the first reply bytes, so stop comes after the writing has begun.
    ASSERT_EQ(::poll(&watched, 1, 10000), 1) << "the reply has started";

    const int port = server.port();
    server.stop();
    EXPECT_TRUE(listeningAddresses(port).empty());
    // The connection is reset, not left to finish: the client never gets the whole page.
    std::size_t received = 0;
    char buffer[65536];
    ssize_t got = 0;
    // Reads until end of stream or an error; the check below accepts only an orderly end or a
    // reset as the way out of this loop.
    while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
        received += static_cast<std::size_t>(got);
    }
    EXPECT_TRUE(got == 0 || errno == ECONNRESET) << "the client's read timed out: the socket stayed open";
    // The byte count shows the reply was abandoned rather than drained in full before the close.
    EXPECT_LT(received, big.size());
    ::close(fd);
}

TEST(LocalPageServer, anUnfetchedSet_isRevokedWhenItsTimeRunsOut_aFetchedOneStays) {
    LocalPageServer server;
    // Three registrations: one with a 1 ms window, one with 60 s, and one with the default
    // arguments.
    const std::string unfetched = server.addPage("preview.htm", "<p>a</p>", "text/html", std::chrono::milliseconds(1));
    const std::string fetched = server.addPage("preview.htm", "<p>b</p>", "text/html", std::chrono::seconds(60));
    const std::string lasting = server.addPage("manual.html", "<p>c</p>");
    // Only the 60 s page is fetched before the 20 ms sleep. The 1 ms page runs out unfetched and
    // is revoked, while the fetched one keeps serving.
    EXPECT_EQ(HttpGet(fetched).status, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(HttpGet(unfetched).status, 404);
    EXPECT_EQ(HttpGet(fetched).status, 200) << "fetched in time: the browser may reload it";
    // The page registered without a time argument must still be served after the windows of the
    // other two have passed.
    EXPECT_EQ(HttpGet(lasting).status, 200);
}

TEST(LocalPageServer, outOfDescriptors_theServerWaitsAndServesOnceThereAreSome) {
    LocalPageServer server;
    const LocalAddress local = ParseLocalAddress(server.addPage("preview.htm", "<p>page</p>"));
    int client = -1;
    {
        // Every descriptor taken but the one the client's socket gets: the server cannot accept it.
        const ResourceLimit limit(RLIMIT_NOFILE, 256);
        // The fillers are copies of descriptor 0. Each dup takes the lowest free number, so the
        // loop ends when every slot under the limit of 256 is taken.
        std::vector<int> filler;
        for (int fd = ::dup(0); fd >= 0; fd = ::dup(0)) {
            filler.push_back(fd);
        }
        ASSERT_FALSE(filler.empty());
        ::close(filler.back());
        // One descriptor is released so the client's socket can take it. The server shares this
        // process's descriptor table, so it is left with none to accept with.
        filler.pop_back();
        // The connect still completes: the kernel finishes the handshake and queues the connection
        // in the listen backlog until it is accepted.
        client = ConnectTo("127.0.0.1", local.port);
        const std::string request =
            "GET " + local.path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(local.port) + "\r\n\r\n";
        if (client >= 0) {
            ::send(client, request.data(), request.size(), MSG_NOSIGNAL);
        }
        // Meanwhile the server finds no descriptor to accept with, and must neither give up nor spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The fillers are released while still inside the scope, which lets the waiting server
        // accept and answer.
        for (int fd : filler) {
            ::close(fd);
        }
    }
    ASSERT_GE(client, 0);
    std::string reply;
    char buffer[4096];
    // Reads until the server closes; with Connection: close, the close marks the end of the
    // exchange.
    for (ssize_t got = 0; (got = ::recv(client, buffer, sizeof buffer, 0)) > 0;) {
        reply.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(client);
    // The reply must be complete: the status line at the start and the whole page at the end.
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 200 OK")) << reply;
    EXPECT_TRUE(reply.ends_with("<p>page</p>")) << reply;
}

} // namespace
} // namespace optiloom::test

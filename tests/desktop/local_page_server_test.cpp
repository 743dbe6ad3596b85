// The local page server: registered pages at their token path, every other request refused, 127.0.0.1 only.
#include "desktop/local_page_server.h"
#include "support/http_client.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace optiloom::test {
namespace {

const std::string kPage = "<!DOCTYPE html>\r\n<title>Preview</title>\r\n<p>caf\xe9 \x00 end</p>\r\n";

TEST(LocalPageServer, registeredPage_isServedAtItsTokenPath) {
    LocalPageServer server;
    EXPECT_EQ(server.port(), 0) << "nothing runs before the first page";
    const std::string address = server.addPage("preview.htm", std::string(kPage.data(), kPage.size()));
    const LocalAddress local = ParseLocalAddress(address);
    EXPECT_EQ(local.port, server.port());
    // "/" + 32 hex digits (128 bits) + "/preview.htm"
    ASSERT_EQ(local.path.size(), 1 + 32 + 1 + std::string("preview.htm").size()) << local.path;
    EXPECT_EQ(local.path.find_first_not_of("0123456789abcdef", 1), 33u);

    const HttpReply reply = HttpGet(address);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, kPage) << "the bytes exactly, a NUL and a non-ASCII byte included";
    EXPECT_NE(reply.headers.find("Content-Type: text/html"), std::string::npos) << reply.headers;
    EXPECT_NE(reply.headers.find("Cache-Control: no-store"), std::string::npos) << reply.headers;
}

TEST(LocalPageServer, everyPathButARegisteredPage_isNotFound) {
    LocalPageServer server;
    const std::string address =
        server.addPages({{"manual.html", "<p>manual</p>", "text/html"}, {"manual.css", "p{}", "text/css"}});
    const LocalAddress local = ParseLocalAddress(address);
    const std::string token = local.path.substr(1, 32);
    EXPECT_EQ(HttpGet(address).status, 200);
    const HttpReply css = HttpRequest(local.port, "GET", "/" + token + "/manual.css");
    EXPECT_EQ(css.status, 200);
    EXPECT_EQ(css.body, "p{}");

    std::string otherToken = token;
    otherToken[0] = otherToken[0] == 'a' ? 'b' : 'a';
    for (const std::string& path :
         {std::string("/"), "/" + token, "/" + token + "/", "/" + token + "/other.htm",
          "/" + otherToken + "/manual.html", std::string("/manual.html"), "/" + token + "/manual.html/",
          "/" + token + "/../" + token + "/manual.html", std::string("/etc/passwd"),
          "/" + token + "/%2e%2e/manual.html", "/" + token + "x/manual.html"}) {
        const HttpReply reply = HttpRequest(local.port, "GET", path);
        EXPECT_EQ(reply.status, 404) << path;
        EXPECT_EQ(reply.body.find("manual"), std::string::npos) << path;
    }
}

TEST(LocalPageServer, everyOtherMethod_isRefused) {
    LocalPageServer server;
    const std::string address = server.addPage("preview.htm", "<p>page</p>");
    const LocalAddress local = ParseLocalAddress(address);
    for (const char* method : {"POST", "PUT", "DELETE", "HEAD", "OPTIONS", "PATCH", "TRACE"}) {
        const HttpReply reply = HttpRequest(local.port, method, local.path);
        EXPECT_EQ(reply.status, 405) << method;
        EXPECT_EQ(reply.body.find("page"), std::string::npos) << method;
    }
    EXPECT_EQ(HttpGet(address).status, 200) << "still serving after the refusals";
}

TEST(LocalPageServer, anotherHostName_isRefused) {
    // A web page on another site whose name was rebound to 127.0.0.1 sends its own host name.
    LocalPageServer server;
    const LocalAddress local = ParseLocalAddress(server.addPage("preview.htm", "<p>page</p>"));
    const std::string port = std::to_string(local.port);
    EXPECT_EQ(HttpRequest(local.port, "GET", local.path, "evil.example:" + port).status, 404);
    EXPECT_EQ(HttpRequest(local.port, "GET", local.path, "127.0.0.1:1").status, 404);
    EXPECT_EQ(HttpRequest(local.port, "GET", local.path, "localhost:" + port).status, 200);
}

// The local addresses (hex, as /proc/net/tcp writes them) listening on port.
std::set<std::string> listeningAddresses(int port) {
    std::set<std::string> found;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            const std::size_t colon = local.rfind(':');
            if (state == "0A" && colon != std::string::npos &&
                std::stoi(local.substr(colon + 1), nullptr, 16) == port) {
                found.insert(local.substr(0, colon));
            }
        }
    }
    return found;
}

TEST(LocalPageServer, listensOnlyOn127_0_0_1) {
    LocalPageServer server;
    const LocalAddress local = ParseLocalAddress(server.addPage("preview.htm", "<p>page</p>"));
    EXPECT_EQ(listeningAddresses(local.port), std::set<std::string>{"0100007F"});
    // 127.0.0.2 is this machine too; a server bound to any address would answer there.
    const int fd = ConnectTo("127.0.0.2", local.port);
    EXPECT_LT(fd, 0) << "connected through 127.0.0.2";
    if (fd >= 0) {
        ::close(fd);
    }
}

TEST(LocalPageServer, removedAndStoppedPages_areGone) {
    LocalPageServer server;
    const std::string first = server.addPage("preview.htm", "<p>first</p>");
    const std::string second = server.addPage("preview.htm", "<p>second</p>");
    EXPECT_NE(first, second) << "each registration has its own token";
    server.removePages(first);
    EXPECT_EQ(HttpGet(first).status, 404);
    EXPECT_EQ(HttpGet(second).body, "<p>second</p>");

    const int port = server.port();
    server.stop();
    EXPECT_EQ(server.port(), 0);
    EXPECT_TRUE(listeningAddresses(port).empty()) << "the port is closed once stopped";
    const std::string again = server.addPage("preview.htm", "<p>again</p>");
    EXPECT_EQ(HttpGet(again).body, "<p>again</p>") << "a registration after a stop starts it again";
}

TEST(LocalPageServer, waitForFetch_endsWithTheFirstGet) {
    LocalPageServer server;
    const std::string address = server.addPage("preview.htm", "<p>page</p>");
    EXPECT_FALSE(server.waitForFetch(address, std::chrono::milliseconds(0)));
    std::thread browser([&] { HttpGet(address); });
    EXPECT_TRUE(server.waitForFetch(address, std::chrono::seconds(30)));
    browser.join();
}

TEST(LocalPageServer, stopsWithTheObject) {
    int port = 0;
    {
        LocalPageServer server;
        port = ParseLocalAddress(server.addPage("preview.htm", "x")).port;
        EXPECT_FALSE(listeningAddresses(port).empty());
    }
    EXPECT_TRUE(listeningAddresses(port).empty());
}

} // namespace
} // namespace optiloom::test

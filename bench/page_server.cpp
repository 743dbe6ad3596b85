// The local page server's stop() while a client holds a reply it never reads, and while many clients stall their
// requests: the time the window's thread or optiloom-cli would spend in it (it must stay below 100 ms).
#include "desktop/local_page_server.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(port));
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// range(0): clients that request a 32 MB page and never read it; range(1): clients that send half a request.
void BM_StopWithClientsThatNeverRead(benchmark::State& state) {
    const std::string page(32u * 1024u * 1024u, 'x');
    for (auto _ : state) {
        state.PauseTiming();
        optiloom::LocalPageServer server;
        const std::string address = server.addPage("big.htm", page);
        const std::string path = address.substr(address.find('/', 7));
        const std::string request =
            "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n\r\n";
        std::vector<int> clients;
        for (int64_t i = 0; i < state.range(0) + state.range(1); ++i) {
            const int fd = connectTo(server.port());
            if (i < state.range(0)) {
                ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
                pollfd watched{fd, POLLIN, 0};
                ::poll(&watched, 1, 10000);
            } else {
                ::send(fd, request.data(), request.size() / 2, MSG_NOSIGNAL);
            }
            clients.push_back(fd);
        }
        state.ResumeTiming();
        server.stop();
        state.PauseTiming();
        for (int fd : clients) {
            ::close(fd);
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StopWithClientsThatNeverRead)
    ->Args({1, 0})
    ->Args({8, 8})
    ->Args({0, 16})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    // Each stop takes well under a millisecond while setting the clients up takes far longer: a fixed count keeps
    // the run short.
    ->Iterations(30);

} // namespace

BENCHMARK_MAIN();

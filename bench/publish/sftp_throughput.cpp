// Upload throughput of a 20 MB file over SFTP to OpenSSH's sshd on 127.0.0.1 (started here): Optiloom's publisher
// against OpenSSH's own sftp client putting the same file on the same server, each a whole run from connecting
// to the file renamed in place (sftp: put, then rename over the name). Both directly on loopback, and through a
// relay of this benchmark that holds every byte 25 ms in each direction (a 50 ms round trip, the kernel here has
// no netem). FTP over TLS (pyftpdlib) against curl's own upload of the same file, on loopback.
#include "../run_benchmarks.h"
#include "publish/test_servers.h"
#include "transfer/publisher.h"

#include <benchmark/benchmark.h>

#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace optiloom::bench {
namespace {

// 20 MiB, that is 20,971,520 bytes. It sizes the file and also feeds SetBytesProcessed, so each
// iteration counts as one whole file moved.
constexpr std::size_t kFileBytes = 20u * 1024u * 1024u;
// Applied to each direction separately. Through the relay, a request and its reply therefore take
// at least 50 ms before any server time is added.
constexpr std::chrono::milliseconds kOneWayDelay{25};

// A TCP relay on a loopback port of its own to targetPort: whatever one side sends reaches the other side delay
// later, as over a long link with large buffers (nothing is held back for lack of room).
class DelayRelay {
public:
    // The address is zero-initialised, so its port is 0 and the kernel picks a free loopback port,
    // which getsockname then reads back. If bind, listen or getsockname fails, construction throws
    // and no thread is started.
    DelayRelay(int targetPort, std::chrono::milliseconds delay) : m_target(targetPort), m_delay(delay) {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 16) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("the relay cannot listen");
        }
        m_port = ntohs(address.sin_port);
        // The accept thread starts only once m_port is known. It is the first entry of m_threads,
        // and each relayed connection adds four more.
        m_threads.emplace_back([this] { acceptLoop(); });
    }
    DelayRelay(const DelayRelay&) = delete;
    DelayRelay& operator=(const DelayRelay&) = delete;
    // Teardown order matters. Shutting down the listener makes accept4 fail and ends acceptLoop.
    // Shutting down each relayed socket makes blocked reads return, so readers queue their end
    // marker and writers finish. Descriptors are closed only after every thread has been joined.
    ~DelayRelay() {
        m_stopping = true;
        ::shutdown(m_listener, SHUT_RDWR);
        {
            // acceptLoop appends to m_sockets under the same mutex, so the shutdown pass cannot
            // race a new connection being recorded.
            const std::lock_guard lock(m_mutex);
            for (const int socket : m_sockets) {
                ::shutdown(socket, SHUT_RDWR);
            }
        }
        for (std::thread& thread : m_threads) {
            thread.join();
        }
        for (const int socket : m_sockets) {
            ::close(socket);
        }
        ::close(m_listener);
    }

    int port() const { return m_port; }

private:
    // One Queue serves each direction of each connection. It is held by shared_ptr in both the
    // reader and the writer lambda, so it outlives whichever of the two finishes first.
    struct Queue {
        std::mutex mutex;
        std::condition_variable ready;
        // A piece and when it may go on; an empty piece is the end of the stream.
        std::deque<std::pair<std::chrono::steady_clock::time_point, std::string>> pieces;
    };

    // For each accepted client, this opens a fresh connection to m_target on loopback. If that
    // connect fails, both sockets are closed and the loop waits for the next client. A failing
    // accept4, as after the destructor's shutdown, ends the loop.
    void acceptLoop() {
        while (!m_stopping) {
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                return;
            }
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<std::uint16_t>(m_target));
            if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                ::close(client);
                ::close(server);
                continue;
            }
            // Nagle's algorithm is switched off on both legs, so small pieces such as SSH packets
            // are not held back beyond the relay's own delay.
            const int on = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            const std::lock_guard lock(m_mutex);
            m_sockets.push_back(client);
            m_sockets.push_back(server);
            // Two directions, client to server and server to client, each get their own queue,
            // reader thread and writer thread.
            for (const auto& [from, to] : {std::pair{client, server}, std::pair{server, client}}) {
                auto queue = std::make_shared<Queue>();
                m_threads.emplace_back([this, from, queue] { readInto(from, *queue); });
                m_threads.emplace_back([to, queue] { writeFrom(to, *queue); });
            }
        }
    }

    // Each read of up to 256 KiB is stamped with its arrival time plus m_delay, so pieces keep
    // their order and spacing. For example, bytes read at t=0 go out at t=25 ms. A read returning
    // 0 or an error queues an empty piece as the end marker and stops the reader.
    void readInto(int from, Queue& queue) const {
        std::string buffer(256 * 1024, '\0');
        while (true) {
            const ssize_t read = ::read(from, buffer.data(), buffer.size());
            const auto due = std::chrono::steady_clock::now() + m_delay;
            const std::lock_guard lock(queue.mutex);
            queue.pieces.emplace_back(due, read > 0 ? buffer.substr(0, static_cast<size_t>(read)) : std::string());
            queue.ready.notify_one();
            if (read <= 0) {
                return;
            }
        }
    }

    // The lock is released before sleeping, so the reader keeps queueing while a piece waits out
    // its delay. This is what keeps anything from being held back for lack of room. The empty
    // piece half-closes with SHUT_WR, so the peer sees end of stream while the other direction can
    // still flow.
    static void writeFrom(int to, Queue& queue) {
        while (true) {
            std::unique_lock lock(queue.mutex);
            queue.ready.wait(lock, [&] { return !queue.pieces.empty(); });
            auto [due, piece] = std::move(queue.pieces.front());
            queue.pieces.pop_front();
            lock.unlock();
            std::this_thread::sleep_until(due);
            if (piece.empty()) {
                ::shutdown(to, SHUT_WR);
                return;
            }
            // send may write only part of a piece, so the loop resumes from the offset. A failed
            // send ends this writer, and MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
            for (size_t sent = 0; sent < piece.size();) {
                const ssize_t wrote = ::send(to, piece.data() + sent, piece.size() - sent, MSG_NOSIGNAL);
                if (wrote <= 0) {
                    return;
                }
                sent += static_cast<size_t>(wrote);
            }
        }
    }

    int m_target;
    std::chrono::milliseconds m_delay;
    int m_listener = -1;
    int m_port = 0;
    // Written by the destructor and read by the accept thread, hence atomic.
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::vector<int> m_sockets;
    std::vector<std::thread> m_threads;
};

// Members are initialised in declaration order. relay needs ssh.port(), and knownHosts needs
// keyLine and relay.port(), so these declarations must stay after the members they use.
struct Setup {
    test::SshServer ssh;
    test::FtpsServer ftps;
    DelayRelay relay{ssh.port(), kOneWayDelay};
    test::TempDir work;
    std::string content = std::string(kFileBytes, 'x');
    std::filesystem::path file = work.write("lead-magnet.pdf", content);
    // The server's key under its own port and under the relay's.
    std::string keyLine = ssh.knownHostsLine();
    std::filesystem::path knownHosts = work.write(
        "known_hosts", keyLine + "[127.0.0.1]:" + std::to_string(relay.port()) + keyLine.substr(keyLine.find(' ')));
};

// A function-local static, so the servers, relay and file are built once on first use and shared
// by every benchmark in the run.
Setup& setup() {
    static Setup shared;
    return shared;
}

// state.range(0): 0 straight to sshd on loopback, 1 through the 25 ms relay.
int sshPort(const benchmark::State& state) {
    return state.range(0) == 0 ? setup().ssh.port() : setup().relay.port();
}

// This is called after the loop because iterations() is final only then. Bytes processed is
// iterations × kFileBytes, which lets the report show throughput.
void setLabel(benchmark::State& state) {
    state.SetLabel(state.range(0) == 0 ? "loopback" : "25 ms each way");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

// Each iteration is one complete PublishSet: connect, authenticate with the client key, upload and
// rename. Host keys come from the file holding both the direct and the relay entry.
void BM_OptiloomSftp(benchmark::State& state) {
    PublishRequest request;
    request.destination =
        ParseDestination("sftp://" + setup().ssh.user() + "@127.0.0.1:" + std::to_string(sshPort(state)) + "/");
    request.remoteName = "optiloom.pdf";
    request.auth = SshAuth::KeyFile;
    request.identityFile = setup().ssh.clientKey();
    request.userKnownHosts = setup().work.path() / "none";
    request.ownKnownHosts = setup().knownHosts;
    request.lockFolder = setup().work.path() / "locks";
    const std::vector<PublishFile> files = {PublishFile{setup().file, {}, "optiloom.pdf", "application/pdf", {}}};
    for (auto _ : state) {
        PublishSet(request, files);
    }
    setLabel(state);
}

// The batch puts the file under a temporary name and renames it over sftp.pdf. BatchMode=yes keeps
// sftp from prompting, so a key or host problem fails the run instead of hanging.
void BM_OpenSshSftp(benchmark::State& state) {
    const std::filesystem::path batch =
        setup().work.write("batch", "put " + setup().file.string() + " .sftp.tmp\nrename .sftp.tmp sftp.pdf\n");
    const std::vector<std::string> command = {"/usr/bin/sftp",
                                              "-q",
                                              "-b",
                                              batch.string(),
                                              "-i",
                                              setup().ssh.clientKey().string(),
                                              "-o",
                                              "UserKnownHostsFile=" + setup().knownHosts.string(),
                                              "-o",
                                              "BatchMode=yes",
                                              "-P",
                                              std::to_string(sshPort(state)),
                                              setup().ssh.user() + "@127.0.0.1"};
    for (auto _ : state) {
        // The removal is inside the timed loop, so it counts toward each iteration. It makes every
        // run rename onto a name that is absent. std::filesystem::remove simply returns false when
        // the file is not there.
        std::filesystem::remove(setup().ssh.site() / "sftp.pdf");
        // A whole sftp process per iteration, so process start, connection and authentication are
        // timed along with the transfer.
        const test::RunResult result = test::RunProgram(command);
        if (result.status != 0) {
            // The first failure ends this benchmark and reports sftp's stderr text.
            state.SkipWithError(("sftp failed: " + result.err).c_str());
            break;
        }
    }
    setLabel(state);
}

// The server's certificate is accepted by its pinned fingerprint, and the destination URL comes
// straight from the server's address.
void BM_OptiloomFtps(benchmark::State& state) {
    PublishRequest request;
    request.destination = ParseDestination(setup().ftps.address());
    request.remoteName = "optiloom.pdf";
    request.password = test::FtpsServer::kPassword;
    request.pinnedCertificate = setup().ftps.fingerprint();
    request.lockFolder = setup().work.path() / "locks";
    const std::vector<PublishFile> files = {PublishFile{setup().file, {}, "optiloom.pdf", "application/pdf", {}}};
    for (auto _ : state) {
        PublishSet(request, files);
    }
    state.SetLabel("loopback");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

void BM_CurlFtps(benchmark::State& state) {
    // -T uploads the file. --insecure turns off curl's certificate check, whereas Optiloom checks
    // the pinned fingerprint. The URL replaces the first four characters of the server's address
    // with "ftp".
    const std::vector<std::string> command = {"/usr/bin/curl", "-sS", "--ssl-reqd", "--insecure", "-T",
                                              setup().file.string(), "-u",
                                              std::string(test::FtpsServer::kUser) + ":" + test::FtpsServer::kPassword,
                                              // ftp:// with --ssl-reqd: explicit TLS, as Optiloom's (ftps:// is
                                              // curl's implicit TLS).
                                              "ftp" + setup().ftps.address().substr(4) + "curl.pdf"};
    for (auto _ : state) {
        const test::RunResult result = test::RunProgram(command);
        if (result.status != 0) {
            state.SkipWithError(("curl failed: " + result.err).c_str());
            break;
        }
    }
    state.SetLabel("loopback");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

// Arg 0 runs on loopback and Arg 1 through the relay. Real time is measured because the work
// happens in other threads and processes, and each case runs for at least 3 seconds.
BENCHMARK(BM_OptiloomSftp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_OpenSshSftp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
// The FTPS cases take no argument and run on loopback only.
BENCHMARK(BM_OptiloomFtps)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_CurlFtps)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

} // namespace
} // namespace optiloom::bench

// main hands the arguments to the shared Google Benchmark main, which rejects any it does not
// recognise.
int main(int argc, char** argv) {
    return optiloom::bench::RunBenchmarks(argc, argv);
}

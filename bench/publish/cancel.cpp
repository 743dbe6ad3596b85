// How long the publishing helper takes to end after it is asked to stop (SIGTERM, as the window's Cancel does),
// in each phase of a publish: waiting for the keyring, connecting, the SSH handshake with a server that never
// answers, uploading, and uploading to a server that stopped (sshd under SIGSTOP). The window kills the helper
// one second after asking; every phase should end well before that.
#include "../run_benchmarks.h"
#include "bench_servers.h"
#include "publish/test_servers.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace optiloom::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test::FullListener;
using test::SilentBus;

// Members are initialised in order, so the temporary folder exists before page writes its
// 50,000,000-byte file into it.
struct Servers {
    test::SshServer ssh;
    test::TempDir work;
    fs::path page = work.write("big.htm", std::string(50'000'000, 'x'));
};

// One SSH server, folder and page shared by every benchmark, made on first use and kept until the
// process exits.
Servers& servers() {
    static Servers shared;
    return shared;
}

// Puts the CLI path first and gives the helper a home and runtime folder inside the work folder,
// with XDG_CONFIG_HOME and SSH_AUTH_SOCK empty; entries in environment are applied afterwards, so
// they override these defaults. The helper's standard error goes to helper.err.
std::unique_ptr<test::ChildProcess> startHelper(std::vector<std::string> args,
                                                const std::map<std::string, std::string>& environment = {}) {
    args.insert(args.begin(), OPTILOOM_CLI_PATH);
    std::map<std::string, std::string> env = {{"HOME", servers().work.path().string()},
                                              {"XDG_RUNTIME_DIR", servers().work.path().string()},
                                              {"XDG_CONFIG_HOME", ""},
                                              {"SSH_AUTH_SOCK", ""}};
    for (const auto& [name, value] : environment) {
        env[name] = value;
    }
    return std::make_unique<test::ChildProcess>(args, servers().work.path() / "helper.err", env);
}

// SIGTERM, then the time until the helper has ended.
double stopAndTime(test::ChildProcess& helper) {
    // Timed from just before the signal until wait returns, so the time covers the whole of the
    // helper's shutdown.
    const auto asked = Clock::now();
    helper.signal(SIGTERM);
    helper.wait();
    return std::chrono::duration<double>(Clock::now() - asked).count();
}

std::vector<std::string> sftpArgs(int port) {
    // An SFTP publish of the big page with the test key, pinning the server's fingerprint, so a
    // real server never needs a prompt.
    return {"publish",
            servers().page.string(),
            "--to",
            "sftp://" + servers().ssh.user() + "@127.0.0.1:" + std::to_string(port) + "/",
            "--identity",
            servers().ssh.clientKey().string(),
            "--accept-host-key",
            servers().ssh.fingerprint(),
            "--machine-readable"};
}

void cancelWhileKeyringWaits(benchmark::State& state) {
    test::SilentListener silent;
    const fs::path bus = servers().work.path() / "silent-bus";
    // Removes any socket left at this path first, since binding to a path that already exists
    // fails.
    fs::remove(bus);
    SilentBus silentBus(bus);
    for (auto _ : state) {
        auto helper = startHelper({"publish", servers().page.string(), "--to",
                                   "ftps://me@127.0.0.1:" + std::to_string(silent.port()) + "/", "--machine-readable"},
                                  {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + bus.string()}});
        // Gives the helper 300 ms to get under way before it is asked to stop; only the time after
        // SIGTERM is recorded.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        state.SetIterationTime(stopAndTime(*helper));
    }
}

void cancelWhileConnecting(benchmark::State& state) {
    FullListener full;
    for (auto _ : state) {
        // FullListener's queue is already full, so the connection attempt is left waiting.
        auto helper = startHelper(sftpArgs(full.port()));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        state.SetIterationTime(stopAndTime(*helper));
    }
}

void cancelInTheSilentHandshake(benchmark::State& state) {
    test::SilentListener silent;
    for (auto _ : state) {
        // The listener here is the one that test servers call silent; the helper is pointed at it
        // as an SFTP server.
        auto helper = startHelper(sftpArgs(silent.port()));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        state.SetIterationTime(stopAndTime(*helper));
    }
}

void cancelWhileUploading(benchmark::State& state) {
    // Argument 1 suspends every SSH server process after the upload begins; 0 leaves the server
    // running.
    const bool stopServer = state.range(0) != 0;
    for (auto _ : state) {
        auto helper = startHelper(sftpArgs(servers().ssh.port()));
        // Waits up to 60 s for the helper's first machine-readable line before stopping it.
        helper->readLine(std::chrono::seconds(60));
        if (stopServer) {
            servers().ssh.signalAll(SIGSTOP);
        }
        state.SetIterationTime(stopAndTime(*helper));
        if (stopServer) {
            // Resumes the server after timing, so the next iteration, and any later use of the
            // shared server, finds it answering.
            servers().ssh.signalAll(SIGCONT);
        }
    }
}

// Manual time takes each iteration's SetIterationTime value; five fixed iterations keep down the
// runs, each of which starts a process and sleeps.
BENCHMARK(cancelWhileKeyringWaits)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(cancelWhileConnecting)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(cancelInTheSilentHandshake)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(cancelWhileUploading)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("serverStopped")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
} // namespace optiloom::bench

// Hands the arguments straight to the shared benchmark runner.
int main(int argc, char** argv) {
    return optiloom::bench::RunBenchmarks(argc, argv);
}

/*
 * Runs a program straight from its path through posix_spawn, with no shell and no PATH search. The
 * child inherits the environment, and its standard input, output and error are all /dev/null. The
 * parent then polls waitpid every 20 ms until the child ends or the deadline passes. A late child
 * is killed with SIGKILL and reaped before the error is thrown.
 */
#include "child_process.h"

#include "utils/errors.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace optiloom {

namespace {

int statusOf(int waitStatus) {
    // A signal death maps above the usual exit range: SIGKILL (9) gives 137.
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

} // namespace

int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
               std::chrono::milliseconds deadline) {
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        // argv points into words, which must stay alive and unchanged until posix_spawn has
        // returned.
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A program that reads its input sees end of file at once.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // posix_spawn returns its error number rather than setting errno, which is why that number is
    // passed to strerror below.
    const int failed = posix_spawn(&child, words.front().c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        throw Error("Cannot start " + program.string() + ": " + std::strerror(failed));
    }

    // Polled rather than blocked on, so the deadline holds however the program behaves.
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (true) {
        int waitStatus = 0;
        const pid_t done = waitpid(child, &waitStatus, WNOHANG);
        if (done == child) {
            return statusOf(waitStatus);
        }
        // A result of 0 means the child is still running; an interrupted wait is simply tried
        // again on the next round.
        if (done < 0 && errno != EINTR) {
            throw Error("Cannot wait for " + program.string() + ": " + std::strerror(errno));
        }
        if (std::chrono::steady_clock::now() >= end) {
            kill(child, SIGKILL);
            // Waiting after the kill reaps the child so that no zombie is left.
            waitpid(child, &waitStatus, 0);
            // The deadline is shown in whole seconds, truncated: 90500 ms reads as 90.
            throw Error(program.filename().string() + " did not finish within " +
                        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(deadline).count()) +
                        " seconds");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace optiloom

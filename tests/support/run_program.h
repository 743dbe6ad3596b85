// Runs a built program as its own process (no shell), standard output and error captured.
#pragma once

#include "support/temp_dir.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

// Read so the program inherits this process's variables apart from those extraEnv replaces.
extern char** environ;

namespace optiloom::test {

// status stays -1 when the wait fails or the program ends by a signal; a failed chdir shows as 126
// and a failed execve as 127.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// program with exactly these arguments, in this process's environment plus extraEnv ("NAME=value", replacing a
// variable of that name), in the working folder workDir when one is given.
inline RunResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                            const std::vector<std::string>& extraEnv = {}, const std::filesystem::path& workDir = {}) {
    // Output goes to files read only after waitpid returns, so both are complete; the folder is
    // removed on return.
    TempDir capture;
    const std::filesystem::path outPath = capture.path() / "out";
    const std::filesystem::path errPath = capture.path() / "err";
    std::string programText = program.string();
    // Copies give mutable buffers; no vector is resized after its pointers are taken, so argv
    // stays valid through execve.
    std::vector<std::string> copies = args;
    std::vector<char*> argv{programText.data()};
    for (std::string& arg : copies) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    // extraEnv comes first. An inherited PATH=/bin gives the name "PATH=", which "PATH=/x" starts
    // with, so only PATH=/x reaches the program.
    std::vector<std::string> environment = extraEnv;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('=') + 1);
        bool replaced = false;
        for (const std::string& extra : extraEnv) {
            replaced = replaced || extra.starts_with(name);
        }
        if (!replaced) {
            environment.push_back(variable);
        }
    }
    std::vector<char*> envp;
    for (std::string& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    // Standard input is left as it is, so the program shares this process's input.
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        if (!workDir.empty() && ::chdir(workDir.c_str()) != 0) {
            ::_exit(126);
        }
        ::execve(programText.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    RunResult result;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    }
    result.out = capture.read("out");
    result.err = capture.read("err");
    return result;
}

} // namespace optiloom::test

#pragma once

// Runs a program as a separate process, as scripts and users do, and gives what it printed.
// Header-only and free of the system's libraries, so that suites linking the shared widget runtime
// (and not the static test-support library) can use it as well.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace process_run {

struct Outcome {
    int status = -1; // the exit status; -1 when the process could not start or ended by a signal
    std::string output;
    std::string errors; // empty when merged into output
};

struct Options {
    bool mergeErrors = false; // standard error goes where standard output goes, as "2>&1"
};

// One argument for /bin/sh, quoted so that the shell passes any text through unchanged.
inline std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

namespace detail {

// Reads both pipes to their ends together, so that a child filling one of them never blocks.
inline void drain(int outputFd, int errorsFd, Outcome& outcome) {
    std::array<pollfd, 2> fds{{{outputFd, POLLIN, 0}, {errorsFd, POLLIN, 0}}};
    std::array<std::string*, 2> targets{&outcome.output, &outcome.errors};
    std::array<char, 4096> buffer{};
    int open = errorsFd < 0 ? 1 : 2;
    if (errorsFd < 0) fds[1].fd = -1;
    while (open > 0) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
            if (n > 0) {
                targets[i]->append(buffer.data(), std::size_t(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

} // namespace detail

// Runs arguments[0] (looked up in PATH) with the rest as its arguments and this process's
// environment; waits for it to end.
inline Outcome run(const std::vector<std::string>& arguments, const Options& options = {}) {
    Outcome outcome;
    if (arguments.empty()) return outcome;
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int outputPipe[2], errorsPipe[2] = {-1, -1};
    if (::pipe2(outputPipe, O_CLOEXEC) != 0) return outcome;
    if (!options.mergeErrors && ::pipe2(errorsPipe, O_CLOEXEC) != 0) {
        ::close(outputPipe[0]);
        ::close(outputPipe[1]);
        return outcome;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, options.mergeErrors ? outputPipe[1] : errorsPipe[1],
                                     STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outputPipe[1]);
    if (errorsPipe[1] >= 0) ::close(errorsPipe[1]);

    if (spawned == 0) detail::drain(outputPipe[0], errorsPipe[0], outcome);
    ::close(outputPipe[0]);
    if (errorsPipe[0] >= 0) ::close(errorsPipe[0]);
    if (spawned != 0) return outcome;

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return outcome;
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// Runs a command line through /bin/sh, for callers that use the shell's own expansion.
inline Outcome runShell(const std::string& commandLine, const Options& options = {}) {
    return run({"/bin/sh", "-c", commandLine}, options);
}

} // namespace process_run

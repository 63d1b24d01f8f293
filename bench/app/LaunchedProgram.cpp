/*
 * Starts a program with posix_spawn, its standard output piped back here, and reads its figures
 * from /proc by pid. The constructor fixes the start time and the pipe that firstFrameMs reads
 * lines from; the other readers only open /proc files of pid_. running() and stop() reap the child
 * and set pid_ to -1, after which the /proc readers find no file and give 0 or none.
 */
#include "LaunchedProgram.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* firstPresentLine = "first present: ";

std::string procFile(pid_t pid, const char* name) {
    return "/proc/" + std::to_string(pid) + "/" + name;
}

} // namespace

double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

LaunchedProgram::LaunchedProgram(const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& environment) {
    // The given variables come first; an inherited one is added only when none of them names it,
    // so an inherited SDL_VIDEODRIVER=wayland gives way to SDL_VIDEODRIVER=x11. Matching with the
    // trailing '=' keeps HOME from matching HOMEDIR.
    std::vector<std::string> variables = environment;
    variables.push_back("TESSALY_REPORT_FIRST_PRESENT=1");
    for (char** variable = environ; *variable; ++variable) {
        std::string text = *variable;
        std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& own : variables)
            replaced = replaced || own.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced) variables.push_back(text);
    }
    std::vector<char*> argv, envp;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (const auto& variable : variables)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);

    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made on standard output does not keep the close-on-exec flag, so only it reaches
    // the child.
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    // Taken on CLOCK_MONOTONIC just before the spawn; the child reads the same clock for its
    // report, so the two subtract across processes.
    startedAt_ = monotonicSeconds();
    // posix_spawn does not search PATH, so arguments[0] must be a path.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    // With the write end closed here, the child's copy is the last one, so a read returns 0 once
    // it exits.
    output_ = pipe[0];
}

LaunchedProgram::~LaunchedProgram() {
    stop();
    if (output_ >= 0) ::close(output_);
}

std::optional<double> LaunchedProgram::firstFrameMs(double seconds) {
    const double limit = monotonicSeconds() + seconds;
    while (started()) {
        // Whole lines are taken from pending_ first; a partial line waits for more, and other
        // output is dropped. With startedAt_ 100.0 and "first present: 100.250000000" the result
        // is 250 ms.
        for (auto end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (line.rfind(firstPresentLine, 0) == 0)
                return 1000 * (std::strtod(line.c_str() + std::string(firstPresentLine).size(), nullptr) -
                               startedAt_);
        }
        const double left = limit - monotonicSeconds();
        if (left <= 0) return std::nullopt;
        pollfd fd{output_, POLLIN, 0};
        // The +1 keeps the timeout above zero when under a millisecond is left; a timeout leaves
        // revents 0 and the loop checks the limit again.
        if (::poll(&fd, 1, int(left * 1000) + 1) < 0 && errno != EINTR) return std::nullopt;
        char buffer[512];
        ssize_t got = fd.revents ? ::read(output_, buffer, sizeof buffer) : 0;
        if (fd.revents && got <= 0) return std::nullopt; // it ended
        pending_.append(buffer, std::size_t(std::max<ssize_t>(got, 0)));
    }
    return std::nullopt;
}

std::optional<long long> LaunchedProgram::bytesRead() const {
    std::ifstream io(procFile(pid_, "io"));
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return std::nullopt;
}

bool LaunchedProgram::waitUntilReadingStops(double quiet, double seconds) {
    const double limit = monotonicSeconds() + seconds;
    auto last = bytesRead();
    double since = monotonicSeconds();
    // Polls every 100 ms; any change restarts the quiet span, so with quiet 1.0 about ten
    // unchanged polls in a row return true. An unreadable counter (none) equals itself and counts
    // as unchanged.
    while (running() && monotonicSeconds() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        auto now = bytesRead();
        if (now != last) {
            last = now;
            since = monotonicSeconds();
        } else if (monotonicSeconds() - since >= quiet) {
            return true;
        }
    }
    return false;
}

double LaunchedProgram::cpuSeconds() const {
    // Fields 14 and 15 of the status line, after the command name in parentheses: user and system
    // time of every thread, in clock ticks.
    std::ifstream stat(procFile(pid_, "stat"));
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The last ')' is sought because the command name may hold spaces or parentheses; field 3
    // begins two characters past it. 250 user and 50 system ticks at 100 ticks a second give 3.0.
    auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int number = 3; fields >> field && number <= 15; ++number)
        if (number >= 14) ticks += std::strtod(field.c_str(), nullptr);
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

double LaunchedProgram::residentMb() const {
    std::ifstream status(procFile(pid_, "status"));
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

bool LaunchedProgram::running() {
    // waitpid returns the pid once the child is reaped and -1 on error; either ends the watching.
    if (started() && ::waitpid(pid_, nullptr, WNOHANG) != 0) pid_ = -1;
    return started();
}

void LaunchedProgram::stop() {
    if (!started()) return;
    ::kill(pid_, SIGTERM);
    // Up to 50 waits of 100 ms, five seconds, before SIGKILL and a blocking wait.
    for (int wait = 0; wait < 50; ++wait) {
        if (::waitpid(pid_, nullptr, WNOHANG) != 0) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

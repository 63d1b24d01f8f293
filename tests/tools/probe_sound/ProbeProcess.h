#pragma once

// Runs tessaly-probe as a separate process, as scripts do.

#include <cstdio>
#include <string>
#include <utility>

#include <sys/wait.h>

namespace probe_process {

inline std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// Runs a shell command line; returns its exit status and what it wrote to standard output.
inline std::pair<int, std::string> run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[512];
    while (pipe && fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    const int status = pipe ? pclose(pipe) : -1;
    return {WEXITSTATUS(status), out};
}

} // namespace probe_process

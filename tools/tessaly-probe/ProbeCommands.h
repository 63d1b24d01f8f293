#pragma once

#include <functional>
#include <string>
#include <vector>

// One command of tessaly-probe: its name, its argument synopsis, and what it does. A command
// writes its answer to standard output and returns the process exit status.
struct ProbeCommand {
    std::string name;
    std::string arguments;
    std::function<int(const std::vector<std::string>& arguments)> run;
};

// Every command, in the order the usage text lists them. To add a command, add a row here.
const std::vector<ProbeCommand>& probeCommands();

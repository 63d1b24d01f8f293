// tessaly-probe: runs one of the system's own functions and prints its answer for scripts.
// TESSALY_HOME and TESSALY_BUNDLE choose the Documents/config root and the resources folder.

#include <iostream>

#include "ProbeCommands.h"

namespace {

void printUsage() {
    std::cerr << "usage: tessaly-probe COMMAND [ARGUMENTS]\n";
    for (const auto& command : probeCommands())
        std::cerr << "  " << command.name << (command.arguments.empty() ? "" : " " + command.arguments)
                  << '\n';
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        printUsage();
        return 2;
    }
    std::string name = argv[1];
    for (const auto& command : probeCommands()) {
        if (command.name != name) continue;
        int status = command.run(std::vector<std::string>(argv + 2, argv + argc));
        if (status == 2) printUsage();
        return status;
    }
    std::cerr << "tessaly-probe: unknown command \"" << name << "\"\n";
    printUsage();
    return 2;
}

/*
 * Imports each path as the application does and reports on each item. A failed import, or an
 * instrument import that then will not open, goes to standard error and sets the status to 1,
 * while the remaining paths are still tried.
 */
#include "ImportCommand.h"

#include "Screens/App/OpenedFiles.h"
#include "Sound/Instrument.h"

#include <iostream>

int importCommand(const std::vector<std::string>& args) {
    // Giving no paths at all is a usage error.
    if (args.empty()) return 2;
    int status = 0;
    for (const auto& path : args) {
        const auto import = tessaly::importOpenedItem(path);
        std::optional<std::string> failure = tessaly::importFailureMessage(import);
        if (!failure && import.kind == tessaly::OpenedItemKind::instrument &&
            !tessaly::Instrument::fromPath(import.destination))
            failure = tessaly::noInstrumentMessage(import);
        if (failure) {
            std::cerr << "tessaly-probe import: " << *failure << "\n";
            status = 1;
        } else {
            std::cout << "imported " << path << " -> " << import.destination << "\n";
        }
    }
    return status;
}

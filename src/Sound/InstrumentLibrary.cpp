#include "Sound/InstrumentLibrary.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "Support/SystemUtils.h"
#include "Sound/FileUtils.h"
#include "foundation/Bundle.h"
#include "foundation/Path.h"

namespace tessaly {

namespace {

namespace path = foundation::path;

using Instruments = std::vector<std::shared_ptr<Instrument>>;

// Stable sort by title in plain byte order, then the first of each title kept.
Instruments sortedUniqueByTitle(Instruments instruments) {
    std::stable_sort(instruments.begin(), instruments.end(),
                     [](const auto& a, const auto& b) { return a->title < b->title; });
    Instruments result;
    std::set<std::string> kept;
    for (auto& instrument : instruments)
        if (kept.insert(instrument->title).second) result.push_back(std::move(instrument));
    return result;
}

bool isRealFolder(const std::string& entry) {
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::symlink_status(entry, ec));
}

void scan(const std::string& folder, bool recursive, Instruments& found) {
    for (const auto& entry : FileUtils::contentsOfDirectory(folder)) {
        // Prepared copies of sampler instruments and deleted items are not instruments to offer.
        if (entry.find("/.Trash") != std::string::npos || entry.find("/FixedPath") != std::string::npos)
            continue;
        if (auto instrument = Instrument::fromPath(entry)) {
            bool prepared =
                (instrument->instrumentDataPath &&
                 path::lastPathComponent(*instrument->instrumentDataPath) == "FixedPathInstrument.exs") ||
                path::lastPathComponent(instrument->directory) == "FixedPathSamples";
            if (!prepared) {
                found.push_back(instrument);
                if (instrument->type == InstrumentType::samples || instrument->type == InstrumentType::exs24)
                    continue;
            }
        }
        if (recursive && isRealFolder(entry)) scan(entry, true, found);
    }
}

} // namespace

Instruments scanInstrumentFolder(const std::string& folder, bool recursive) {
    Instruments found;
    scan(folder, recursive, found);
    return sortedUniqueByTitle(std::move(found));
}

Instruments availableInstruments() {
    auto instruments = scanInstrumentFolder(
        path::appendingPathComponent(foundation::Bundle::bundlePath(), "Instruments"), false);
    auto user = scanInstrumentFolder(documentsPath(), true);
    instruments.insert(instruments.end(), user.begin(), user.end());
    return sortedUniqueByTitle(std::move(instruments));
}

} // namespace tessaly

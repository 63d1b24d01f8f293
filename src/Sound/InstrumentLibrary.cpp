#include "Sound/InstrumentLibrary.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "Sound/FolderSnapshot.h"
#include "Support/SystemUtils.h"
#include "foundation/Bundle.h"
#include "foundation/ItemCopy.h"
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

bool isPreparedCopy(const Instrument& instrument) {
    return (instrument.instrumentDataPath &&
            path::lastPathComponent(*instrument.instrumentDataPath) == "FixedPathInstrument.exs") ||
           path::lastPathComponent(instrument.directory) == "FixedPathSamples";
}

// Prepared copies of sampler instruments and deleted items are not instruments to offer: nothing
// whose path holds "/.Trash" or "/FixedPath".
constexpr std::string_view leftOutComponents[] = {"/.Trash", "/FixedPath"};

bool isLeftOut(std::string_view path) {
    return std::any_of(std::begin(leftOutComponents), std::end(leftOutComponents),
                       [&](std::string_view component) { return path.find(component) != path.npos; });
}

// Goes through the snapshot's entries in its order (each sub-folder's finds right after its own),
// jumping over what lies below an entry that is not looked into.
void scan(const FolderSnapshot& snapshot, bool recursive, Instruments& found) {
    using Kind = FolderSnapshot::Kind;
    // The left-out texts hold no slash after their first character, so in an entry's path they
    // can only begin in the root or at the entry's own name: folders above it that held one were
    // jumped over. Looking at the name alone keeps this step short however deep the entry lies.
    if (isLeftOut(snapshot.root())) return;
    const auto& entries = snapshot.entries();
    for (std::size_t i = 0; i < entries.size();) {
        const auto& entry = entries[i];
        const std::size_t after = entry.end;
        // A link to a folder may lead anywhere, up to the root of the file system.
        // Nor is a copy still being made (or one cut short) under its temporary name.
        if (isLeftOut(std::string_view(entry.path).substr(entry.path.rfind('/'))) ||
            foundation::files::isPartialCopyName(path::lastPathComponent(entry.path)) ||
            entry.kind == Kind::folderLink) {
            i = after;
            continue;
        }
        if (auto instrument = Instrument::fromPath(entry.path, snapshot);
            instrument && !isPreparedCopy(*instrument)) {
            found.push_back(instrument);
            if (instrument->type == InstrumentType::samples || instrument->type == InstrumentType::exs24) {
                i = after;
                continue;
            }
        }
        i = recursive && entry.kind == Kind::folder ? i + 1 : after;
    }
}

} // namespace

Instruments findInstruments(const std::string& folder, bool recursive) {
    Instruments found;
    scan(FolderSnapshot(folder), recursive, found);
    return found;
}

Instruments scanInstrumentFolder(const std::string& folder, bool recursive) {
    return sortedUniqueByTitle(findInstruments(folder, recursive));
}

Instruments availableInstruments() {
    auto instruments = scanInstrumentFolder(
        path::appendingPathComponent(foundation::Bundle::bundlePath(), "Instruments"), false);
    auto user = scanInstrumentFolder(documentsPath(), true);
    instruments.insert(instruments.end(), user.begin(), user.end());
    return sortedUniqueByTitle(std::move(instruments));
}

} // namespace tessaly

#include "Sound/InstrumentLibrary.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "Sound/FileUtils.h"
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

enum class EntryKind { folder, folderLink, other };

EntryKind kindOf(const std::string& entry) {
    std::error_code ec;
    auto status = std::filesystem::symlink_status(entry, ec);
    if (ec) return EntryKind::other;
    if (std::filesystem::is_directory(status)) return EntryKind::folder;
    if (std::filesystem::is_symlink(status) &&
        std::filesystem::is_directory(std::filesystem::status(entry, ec)))
        return EntryKind::folderLink;
    return EntryKind::other;
}

bool isPreparedCopy(const Instrument& instrument) {
    return (instrument.instrumentDataPath &&
            path::lastPathComponent(*instrument.instrumentDataPath) == "FixedPathInstrument.exs") ||
           path::lastPathComponent(instrument.directory) == "FixedPathSamples";
}

// Folders are walked with an explicit stack, not by recursion, so that no depth of folders can
// exhaust the stack; the order is a recursion's: each sub-folder's finds right after its own.
void scan(const std::string& root, bool recursive, const FolderSearch& search, Instruments& found) {
    struct Folder {
        std::vector<std::string> entries;
        std::size_t next = 0;
    };
    std::vector<Folder> open{{FileUtils::contentsOfDirectory(root)}};
    while (!open.empty()) {
        if (open.back().next == open.back().entries.size()) {
            open.pop_back();
            continue;
        }
        const std::string entry = open.back().entries[open.back().next++];
        // Prepared copies of sampler instruments and deleted items are not instruments to offer.
        if (entry.find("/.Trash") != std::string::npos || entry.find("/FixedPath") != std::string::npos)
            continue;
        // Nor is a copy still being made (or one cut short) under its temporary name.
        if (foundation::files::isPartialCopyName(path::lastPathComponent(entry))) continue;
        // A link to a folder may lead anywhere, up to the root of the file system.
        const EntryKind kind = kindOf(entry);
        if (kind == EntryKind::folderLink) continue;
        if (auto instrument = Instrument::fromPath(entry, search);
            instrument && !isPreparedCopy(*instrument)) {
            found.push_back(instrument);
            if (instrument->type == InstrumentType::samples || instrument->type == InstrumentType::exs24)
                continue;
        }
        if (recursive && kind == EntryKind::folder) open.push_back({FileUtils::contentsOfDirectory(entry)});
    }
}

} // namespace

Instruments scanInstrumentFolder(const std::string& folder, bool recursive) {
    Instruments found;
    FolderSnapshot snapshot(folder);
    scan(folder, recursive, snapshot, found);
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

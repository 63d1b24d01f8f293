/*
 * Walks a folder tree once in the constructor and answers FolderSearch queries from that walk.
 * indexOf maps a path to its entry, and runOf turns a folder into the index range of everything
 * below it. Per-extension tables and per-folder audio answers are built on first use and cached.
 * One mutex guards the caches and the last-lookup memo. A query about a path outside the walk
 * releases the mutex before asking the file system directly.
 */
#include "Sound/FolderSnapshot.h"

#include <algorithm>

#include "Sound/SampleFiles.h"
#include "foundation/Path.h"
#include "foundation/TextCase.h"

namespace tessaly {

namespace path = foundation::path;

namespace {

// The extension as pathExtension gives it for a name: after its last dot, empty without one.
std::string extensionOf(std::string_view name) {
    auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

bool isAudioExtension(const std::string& extension) {
    return std::find(audioExtensions.begin(), audioExtensions.end(), extension) != audioExtensions.end();
}

} // namespace

FolderSnapshot::FolderSnapshot(const std::string& root) : root_(path::standardized(root)) {
    auto tree = foundation::files::folderTree(root_);
    if (!tree) return;
    entries_.reserve(tree->size());
    lowercasedExtensions_.reserve(tree->size());
    // The root "/" already ends in a slash, so the slash is not doubled when each entry's relative
    // path is joined on.
    const std::string prefix = root_ == "/" ? root_ : root_ + "/";
    for (const auto& entry : *tree) {
        std::string extension = extensionOf(entry.name());
        lowercasedExtensions_.push_back(foundation::lowercased(extension));
        entries_.push_back({prefix + entry.path, std::move(extension), entry.kind, entry.end});
    }
    // The index_ keys view the strings in entries_, so entries_ must not change after this point.
    // The root maps to one past the last entry.
    index_.reserve(entries_.size() + 1);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        index_.emplace(entries_[i].path, i);
    index_.emplace(root_, entries_.size());
}

std::optional<std::size_t> FolderSnapshot::indexOf(const std::string& path) const {
    // The optional is tested rather than its value, because index 0 is a valid hit.
    if (lastIndex_ && path == lastPath_) return lastIndex_;
    auto found = index_.find(path);
    if (found == index_.end()) found = index_.find(path::standardized(path));
    if (found == index_.end()) return std::nullopt;
    lastPath_ = path;
    lastIndex_ = found->second;
    return lastIndex_;
}

std::optional<FolderSnapshot::Run> FolderSnapshot::runOf(const std::string& folder) const {
    auto index = indexOf(folder);
    if (!index) return std::nullopt;
    if (*index == entries_.size()) return Run{0, entries_.size()};
    const Entry& entry = entries_[*index];
    // A link may lead anywhere: what lies behind it is not part of the walk.
    if (entry.kind == Kind::folderLink) return std::nullopt;
    // A folder at index 3 whose contents are entries 4 to 6 has end 7, which gives Run{4, 7}.
    return Run{*index + 1, entry.end};
}

const std::vector<std::size_t>& FolderSnapshot::nextWithExtension(const std::string& extension) const {
    auto [it, added] = nextWithExtension_.try_emplace(extension);
    if (added) {
        auto& next = it->second;
        // The table is filled backward: next[i] is the first index at or after i with the
        // extension, or entries_.size() if there is none. The extra slot serves an empty run at
        // the end. For extension a, the extensions a, b, a give 0, 2, 2, 3.
        next.assign(entries_.size() + 1, entries_.size());
        for (std::size_t i = entries_.size(); i-- > 0;)
            next[i] = lowercasedExtensions_[i] == extension ? i : next[i + 1];
    }
    return it->second;
}

bool FolderSnapshot::fileExists(const std::string& path, bool* isFolder) const {
    std::unique_lock lock(mutex_);
    auto index = indexOf(path);
    if (!index) {
        lock.unlock();
        return FolderSearch::fileExists(path, isFolder);
    }
    Kind kind = *index == entries_.size() ? Kind::folder : entries_[*index].kind;
    if (isFolder) *isFolder = kind == Kind::folder || kind == Kind::folderLink;
    return kind != Kind::missing;
}

std::optional<std::string> FolderSnapshot::firstFile(const std::string& folder,
                                                     const std::string& extension) const {
    std::unique_lock lock(mutex_);
    auto run = runOf(folder);
    if (!run) {
        lock.unlock();
        return FolderSearch::firstFile(folder, extension);
    }
    std::size_t first = nextWithExtension(foundation::lowercased(extension))[run->begin];
    // The next match may lie past the folder, so only one before the run's end counts.
    if (first >= run->end) return std::nullopt;
    return entries_[first].path;
}

bool FolderSnapshot::hasAudioFiles(const std::string& folder) const {
    std::unique_lock lock(mutex_);
    auto run = runOf(folder);
    if (!run) {
        lock.unlock();
        return FolderSearch::hasAudioFiles(folder);
    }
    // Keyed by run start, which is unique per folder: 0 for the root, and the index plus one for
    // any other folder.
    auto [it, added] = hasAudioFiles_.try_emplace(run->begin, false);
    if (added) {
        // The folder's own entries, each run below a sub-folder jumped over.
        for (std::size_t i = run->begin; i < run->end && !it->second; i = entries_[i].end)
            it->second = isAudioExtension(entries_[i].extension);
    }
    return it->second;
}

nlohmann::json FolderSnapshot::descriptor(const std::string& file) const {
    {
        std::lock_guard lock(mutex_);
        if (auto found = descriptors_.find(file); found != descriptors_.end()) return found->second;
    }
    // Parsing runs unlocked so that a slow read blocks no other query. If two threads parse the
    // same file, the first stored result is the one both return.
    auto parsed = FolderSearch::descriptor(file);
    std::lock_guard lock(mutex_);
    return descriptors_.try_emplace(file, std::move(parsed)).first->second;
}

} // namespace tessaly

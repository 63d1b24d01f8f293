#include "Sound/FolderSnapshot.h"

#include <algorithm>

#include "Sound/SampleFiles.h"
#include "foundation/FileManager.h"
#include "foundation/Path.h"
#include "foundation/TextCase.h"

namespace tessaly {

namespace path = foundation::path;

namespace {

bool isAudioFile(const std::string& file) {
    auto extension = path::pathExtension(file);
    return std::find(audioExtensions.begin(), audioExtensions.end(), extension) != audioExtensions.end();
}

} // namespace

FolderSnapshot::FolderSnapshot(const std::string& root) : root_(path::standardized(root)) {
    auto relative = foundation::files::subpathsOfDirectory(root_);
    if (!relative) return;
    paths_.reserve(relative->size());
    for (const auto& entry : *relative) {
        paths_.push_back(path::appendingPathComponent(root_, entry));
        extensions_.push_back(foundation::lowercased(path::pathExtension(entry)));
        indexOf_.emplace(paths_.back(), paths_.size() - 1);
    }
    // The walk lists a folder right before everything below it, so the run below an entry
    // ends at the first later entry that does not start with its path and a slash.
    runEnds_.assign(paths_.size(), paths_.size());
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        while (!open.empty()) {
            const std::string& parent = paths_[open.back()];
            bool below = paths_[i].size() > parent.size() && paths_[i][parent.size()] == '/' &&
                         paths_[i].compare(0, parent.size(), parent) == 0;
            if (below) break;
            runEnds_[open.back()] = i;
            open.pop_back();
        }
        open.push_back(i);
    }
}

std::optional<FolderSnapshot::Run> FolderSnapshot::runOf(const std::string& folder) const {
    std::string standardized = path::standardized(folder);
    if (standardized == root_) return Run{0, paths_.size()};
    auto found = indexOf_.find(standardized);
    if (found == indexOf_.end()) return std::nullopt;
    return Run{found->second + 1, runEnds_[found->second]};
}

const std::vector<std::size_t>& FolderSnapshot::nextWithExtension(const std::string& extension) const {
    auto [it, added] = nextWithExtension_.try_emplace(extension);
    if (added) {
        auto& next = it->second;
        next.assign(paths_.size() + 1, paths_.size());
        for (std::size_t i = paths_.size(); i-- > 0;)
            next[i] = extensions_[i] == extension ? i : next[i + 1];
    }
    return it->second;
}

std::optional<std::string> FolderSnapshot::firstFile(const std::string& folder,
                                                     const std::string& extension) const {
    auto run = runOf(folder);
    if (!run) return FolderSearch::firstFile(folder, extension);
    std::lock_guard lock(mutex_);
    std::size_t first = nextWithExtension(foundation::lowercased(extension))[run->begin];
    if (first >= run->end) return std::nullopt;
    return paths_[first];
}

bool FolderSnapshot::hasAudioFiles(const std::string& folder) const {
    auto run = runOf(folder);
    if (!run) return FolderSearch::hasAudioFiles(folder);
    std::lock_guard lock(mutex_);
    auto [it, added] = hasAudioFiles_.try_emplace(path::standardized(folder), false);
    if (added) {
        // The folder's own entries, each run below a sub-folder jumped over.
        for (std::size_t i = run->begin; i < run->end && !it->second; i = runEnds_[i])
            it->second = isAudioFile(paths_[i]);
    }
    return it->second;
}

nlohmann::json FolderSnapshot::descriptor(const std::string& file) const {
    {
        std::lock_guard lock(mutex_);
        if (auto found = descriptors_.find(file); found != descriptors_.end()) return found->second;
    }
    auto parsed = FolderSearch::descriptor(file);
    std::lock_guard lock(mutex_);
    return descriptors_.try_emplace(file, std::move(parsed)).first->second;
}

} // namespace tessaly

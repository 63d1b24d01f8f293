#pragma once

#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "Sound/FolderSearch.h"

namespace tessaly {

// One walk of a folder tree (folder links not entered, unreadable folders skipped), answering
// the searches of every instrument below it without walking again: each folder's entries are
// one run of the walk's order, and the first entry of an extension from any point on is
// looked up in a table built once per extension. Folders outside the tree are searched directly.
class FolderSnapshot final : public FolderSearch {
public:
    explicit FolderSnapshot(const std::string& root);

    std::optional<std::string> firstFile(const std::string& folder,
                                         const std::string& extension) const override;
    bool hasAudioFiles(const std::string& folder) const override;
    nlohmann::json descriptor(const std::string& file) const override;

private:
    struct Run {
        std::size_t begin, end; // entries below the folder, in walk order
    };
    std::optional<Run> runOf(const std::string& folder) const;
    const std::vector<std::size_t>& nextWithExtension(const std::string& extension) const;

    std::string root_;
    std::vector<std::string> paths_;      // full paths in walk order
    std::vector<std::string> extensions_; // lower-cased
    std::vector<std::size_t> runEnds_;    // for each entry, the end of the run below it
    std::unordered_map<std::string, std::size_t> indexOf_;

    mutable std::mutex mutex_;
    mutable std::map<std::string, std::vector<std::size_t>> nextWithExtension_;
    mutable std::unordered_map<std::string, bool> hasAudioFiles_;
    mutable std::unordered_map<std::string, nlohmann::json> descriptors_;
};

} // namespace tessaly

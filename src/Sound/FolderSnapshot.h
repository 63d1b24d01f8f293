#pragma once

#include <map>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Sound/FolderSearch.h"
#include "foundation/FolderTree.h"

namespace tessaly {

// One walk of a folder tree (folder links not entered, unreadable folders skipped), answering
// the searches of every instrument below it without touching the file system again: each
// folder's entries are one run of the walk's order, and the first entry of an extension from any
// point on is looked up in a table built once per extension. Nothing here costs more than the
// length of the path asked about, so a scan stays linear in the number of entries however deep
// the folders go. Paths outside the tree are searched directly.
class FolderSnapshot final : public FolderSearch {
public:
    using Kind = foundation::files::FolderTreeEntry::Kind;
    struct Entry {
        std::string path;      // full path
        std::string extension; // as written
        Kind kind;
        std::size_t end; // index right after the last entry below this one
    };

    explicit FolderSnapshot(const std::string& root);

    const std::string& root() const { return root_; }
    // Every entry below the root in walk order: each folder right before its contents, each
    // folder's entries sorted bytewise.
    const std::vector<Entry>& entries() const { return entries_; }

    bool fileExists(const std::string& path, bool* isFolder) const override;
    std::optional<std::string> firstFile(const std::string& folder,
                                         const std::string& extension) const override;
    bool hasAudioFiles(const std::string& folder) const override;
    nlohmann::json descriptor(const std::string& file) const override;

private:
    struct Run {
        std::size_t begin, end; // entries below the folder, in walk order
    };
    // The entry at the path (entries_.size() for the root itself); none outside the tree.
    // The caller holds the mutex.
    std::optional<std::size_t> indexOf(const std::string& path) const;
    std::optional<Run> runOf(const std::string& folder) const;
    const std::vector<std::size_t>& nextWithExtension(const std::string& extension) const;

    std::string root_;
    std::vector<Entry> entries_;
    std::vector<std::string> lowercasedExtensions_;
    // Keyed by views of the entries' own paths (and of root_), which never move once made.
    std::unordered_map<std::string_view, std::size_t> index_;

    mutable std::mutex mutex_;
    // The instrument being made asks about the same folder several times in a row.
    mutable std::string lastPath_;
    mutable std::optional<std::size_t> lastIndex_;
    mutable std::map<std::string, std::vector<std::size_t>> nextWithExtension_;
    mutable std::unordered_map<std::size_t, bool> hasAudioFiles_;
    mutable std::unordered_map<std::string, nlohmann::json> descriptors_;
};

} // namespace tessaly

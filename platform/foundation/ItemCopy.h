#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Error.h"

// Copying a user's file or folder in: only regular files and folders are taken, and a copy is
// either whole at its destination or not there at all.
namespace foundation::files {

// What a copy of an item would write: the bytes of its regular files, its entries below the item
// itself (links, pipes and devices included, though never copied) and how deep its folders nest
// (0 for a file or a folder without sub-folders).
struct ItemMeasure {
    std::uint64_t bytes = 0;
    std::uint64_t entries = 0;
    int depth = 0;
    // The count stopped early: more than maximumEntries entries or folders deeper than maximumDepth.
    bool stoppedEarly = false;
};

// Measures the file or the folder at `path` (a link at `path` itself is followed, links inside are
// not). None, with the reason in *error, when it is neither a file nor a folder or cannot be read.
std::optional<ItemMeasure> measureItem(const std::string& path, std::uint64_t maximumEntries,
                                       int maximumDepth, Error* error = nullptr);

// Copies the regular file or the folder at `from` (a link at `from` itself is followed) to `to`,
// which must not exist. Inside a folder, only regular files and folders are copied: symbolic links
// (which would point elsewhere or nowhere), pipes, sockets and devices are left out. The copy is
// made under a hidden temporary name beside `to` and renamed into place once complete, never over
// an item that appeared meanwhile; a failed copy removes what it wrote.
std::optional<Error> copyItem(const std::string& from, const std::string& to);

// The temporary name a copy to `name` is made under, and whether a name is one (a copy still
// being made, or one cut short when the process ended).
std::string partialCopyName(const std::string& name);
bool isPartialCopyName(const std::string& name);

} // namespace foundation::files

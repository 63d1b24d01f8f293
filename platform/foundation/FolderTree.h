#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// A whole folder tree listed in one walk whose cost follows the number of entries, however deep
// the folders go: every folder is opened relative to its parent, never by its full path, and only
// one or two folders are open at any time.
namespace foundation::files {

struct FolderTreeEntry {
    enum class Kind {
        folder,     // a folder, whose contents follow it
        folderLink, // a symbolic link to a folder: listed, not entered
        file,       // anything else that exists, links to files included
        missing,    // a dangling link, or an entry that cannot be examined
    };
    std::string path; // relative to the root of the walk
    Kind kind = Kind::file;
    std::size_t end = 0; // index right after the last entry below this one

    // The entry's own name: the last component of its path.
    std::string_view name() const;
};

// Every entry below the folder (symbolic links followed for the folder itself), each folder's
// entries sorted bytewise and each folder right before its contents. A folder that cannot be read
// is listed, its contents skipped and the skip logged. None when the folder itself cannot be listed.
std::optional<std::vector<FolderTreeEntry>> folderTree(const std::string& root);

} // namespace foundation::files

#pragma once

#include <string>
#include <vector>

namespace tessaly {

// File-system queries shared by the instrument library, the import and the takes list.
// Listings never report errors: a missing or unreadable folder gives an empty list.
class FileUtils {
public:
    FileUtils() = delete;

    // The user's Documents folder, looked up on first use and kept.
    static std::string documentsDirectory();
    // Full paths of every entry at any depth below the folder (folders too) whose extension
    // equals `extension` without regard to case. Folder symlinks are not entered.
    static std::vector<std::string> files(const std::string& folder, const std::string& extension);
    // Full paths of the folder's direct entries.
    static std::vector<std::string> contentsOfDirectory(const std::string& folder);
};

} // namespace tessaly

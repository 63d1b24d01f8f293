#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tessaly {

// The searches that make an instrument of a folder: its data file, its descriptor, its
// picture and its sample files. This one asks the file system each time; a library scan uses a
// snapshot taken once (FolderSnapshot), so that scanning stays linear in the number of entries.
class FolderSearch {
public:
    virtual ~FolderSearch() = default;

    // Whether something exists at the path (links followed), and whether it is a folder.
    virtual bool fileExists(const std::string& path, bool* isFolder) const;

    // The first entry at any depth below the folder whose extension equals `extension` without
    // regard to case, in the order of FileUtils::files.
    virtual std::optional<std::string> firstFile(const std::string& folder,
                                                 const std::string& extension) const;
    // Whether the folder holds an audio file directly.
    virtual bool hasAudioFiles(const std::string& folder) const;
    // The parsed descriptor file; an empty object when it cannot be read, is too large or too
    // deeply nested, or is not JSON.
    virtual nlohmann::json descriptor(const std::string& file) const;

    // The search that asks the file system.
    static const FolderSearch& direct();
};

// Descriptors are a few hundred bytes; these bounds only keep a hostile one harmless.
inline constexpr std::size_t maximumDescriptorBytes = 256 * 1024;
inline constexpr int maximumDescriptorDepth = 32;

} // namespace tessaly

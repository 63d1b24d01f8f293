/*
 * Answers each instrument-folder question by asking the file system on every call. FolderSnapshot
 * overrides these methods and falls back to them for paths outside its walk.
 */
#include "Sound/FolderSearch.h"

#include "Sound/FileUtils.h"
#include "Sound/SampleFiles.h"
#include "foundation/FileManager.h"
#include "foundation/JsonFile.h"

namespace tessaly {

bool FolderSearch::fileExists(const std::string& path, bool* isFolder) const {
    return foundation::files::fileExists(path, isFolder);
}

std::optional<std::string> FolderSearch::firstFile(const std::string& folder,
                                                   const std::string& extension) const {
    auto found = FileUtils::files(folder, extension);
    if (found.empty()) return std::nullopt;
    return found.front();
}

bool FolderSearch::hasAudioFiles(const std::string& folder) const {
    return !audioFiles(folder, false).empty();
}

nlohmann::json FolderSearch::descriptor(const std::string& file) const {
    auto parsed = foundation::json::readFile(file, {maximumDescriptorBytes, maximumDescriptorDepth});
    // A failed read becomes an empty object, including one that goes past the size or depth bound
    // passed here.
    return parsed ? std::move(*parsed) : nlohmann::json::object();
}

const FolderSearch& FolderSearch::direct() {
    // A function-local static, built once on the first call and shared after that.
    static const FolderSearch search;
    return search;
}

} // namespace tessaly

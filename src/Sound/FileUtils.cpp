/*
 * Wraps the foundation file-manager listings so they return full paths. Each name or relative
 * subpath that is returned is joined onto the folder. A listing that fails gives an empty vector
 * instead of an error.
 */
#include "Sound/FileUtils.h"

#include "Support/SystemUtils.h"
#include "foundation/FileManager.h"
#include "foundation/Path.h"
#include "foundation/TextCase.h"

namespace tessaly {

std::string FileUtils::documentsDirectory() {
    return documentsPath();
}

std::vector<std::string> FileUtils::files(const std::string& folder, const std::string& extension) {
    std::vector<std::string> result;
    auto subpaths = foundation::files::subpathsOfDirectory(folder);
    if (!subpaths) return result;
    std::string wanted = foundation::lowercased(extension);
    // Both sides are lowercased, so an extension of "WAV" finds "take.wav" and "take.Wav" alike.
    for (const auto& relative : *subpaths) {
        if (foundation::lowercased(foundation::path::pathExtension(relative)) == wanted)
            result.push_back(foundation::path::appendingPathComponent(folder, relative));
    }
    return result;
}

std::vector<std::string> FileUtils::contentsOfDirectory(const std::string& folder) {
    std::vector<std::string> result;
    auto names = foundation::files::contentsOfDirectory(folder);
    if (!names) return result;
    for (const auto& name : *names)
        result.push_back(foundation::path::appendingPathComponent(folder, name));
    return result;
}

} // namespace tessaly

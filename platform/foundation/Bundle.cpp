/*
 * Locates read-only resources: the bundle root comes from a non-empty TESSALY_BUNDLE or sits next
 * to the executable's folder. pathForResource joins a subdirectory and file name under it and
 * refuses names that climb out.
 */
#include "foundation/Bundle.h"

#include <cstdlib>

#include "foundation/Directories.h"
#include "foundation/FileManager.h"
#include "foundation/Path.h"

namespace foundation {

std::string Bundle::bundlePath() {
    const char* overridden = std::getenv("TESSALY_BUNDLE");
    if (overridden && *overridden) return path::standardized(overridden);
    // An executable in /opt/app/bin gives /opt/app/resources.
    return path::appendingPathComponent(path::deletingLastPathComponent(executableDirectory()), "resources");
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& type,
                                                   const std::string& subdirectory) {
    std::string file = type.empty() ? name : name + "." + type;
    std::string dir = path::appendingPathComponent(bundlePath(), subdirectory);
    std::string full = path::appendingPathComponent(dir, file);
    // A name must not climb out of the bundle.
    for (std::string_view part : {std::string_view(subdirectory), std::string_view(file)}) {
        std::string p(part);
        // Each '/'-separated part is checked, and only a part that is exactly ".." (as in
        // "a/../b") rejects; "..x" and empty parts pass.
        for (size_t start = 0; start <= p.size();) {
            auto end = p.find('/', start);
            if (end == std::string::npos) end = p.size();
            if (p.compare(start, end - start, "..") == 0 && end - start == 2) return std::nullopt;
            start = end + 1;
        }
    }
    bool directory = false;
    // A directory at that path counts as missing.
    if (!files::fileExists(full, &directory) || directory) return std::nullopt;
    return full;
}

} // namespace foundation

#include "audio/units/ExsSampleLocator.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "foundation/Log.h"
#include "foundation/TextCase.h"

namespace audio {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view preparedMarker = "FixedPath/Sounds/";

bool isFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The shallowest file of that name (without regard to case) below the folder, searched level by
// level. Hidden folders and folder links are not entered; a folder that cannot be read is
// skipped and logged.
std::optional<std::string> searchBelow(const fs::path& folder, const std::string& fileName) {
    const std::string wanted = foundation::lowercased(fileName);
    std::vector<fs::path> level{folder};
    while (!level.empty()) {
        std::vector<fs::path> next;
        std::optional<std::string> found;
        for (const auto& current : level) {
            std::error_code ec;
            fs::directory_iterator it(current, ec);
            for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
                const std::string name = it->path().filename().string();
                std::error_code kindError;
                if (it->is_directory(kindError) && !it->is_symlink(kindError)) {
                    if (!name.empty() && name[0] != '.') next.push_back(it->path());
                } else if (!found && foundation::lowercased(name) == wanted) {
                    found = it->path().string();
                }
            }
            if (ec)
                foundation::log("Skipping the folder " + current.string() + " while looking for " + fileName +
                                ": " + ec.message());
        }
        if (found) return found;
        std::sort(next.begin(), next.end());
        level = std::move(next);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> locateExsSample(const ExsSample& sample, const std::string& exsPath,
                                           const std::string& documentsPath) {
    if (sample.fileName.empty() || sample.fileName.find('/') != std::string::npos) return std::nullopt;

    // Only an absolute folder names a place; a relative one would resolve against whatever
    // the process's working folder happens to be.
    if (fs::path(sample.folder).is_absolute()) {
        const fs::path stored = fs::path(sample.folder) / sample.fileName;
        if (isFile(stored)) return stored.string();
    }
    if (const auto marker = sample.folder.find(preparedMarker);
        marker != std::string::npos && !documentsPath.empty()) {
        const std::string rest = sample.folder.substr(marker + std::string_view("FixedPath/").size());
        const fs::path prepared = fs::path(documentsPath) / rest / sample.fileName;
        const bool staysInside = fs::path(rest).lexically_normal().string().rfind("..", 0) != 0;
        if (staysInside && isFile(prepared)) return prepared.string();
    }
    const fs::path exsFolder = fs::path(exsPath).parent_path();
    if (isFile(exsFolder / sample.fileName)) return (exsFolder / sample.fileName).string();
    return searchBelow(exsFolder.empty() ? fs::path(".") : exsFolder, sample.fileName);
}

} // namespace audio

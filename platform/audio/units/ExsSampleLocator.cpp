#include "audio/units/ExsSampleLocator.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace audio {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view preparedMarker = "FixedPath/Sounds/";

bool isFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::optional<std::string> searchBelow(const fs::path& folder, const std::string& fileName) {
    const std::string wanted = lowered(fileName);
    std::optional<std::string> best;
    int bestDepth = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (it->is_directory(ec)) {
            if (!name.empty() && name[0] == '.') it.disable_recursion_pending();
            continue;
        }
        if (lowered(name) != wanted) continue;
        if (!best || it.depth() < bestDepth) {
            best = it->path().string();
            bestDepth = it.depth();
        }
    }
    return best;
}

} // namespace

std::optional<std::string> locateExsSample(const ExsSample& sample, const std::string& exsPath,
                                           const std::string& documentsPath) {
    if (sample.fileName.empty() || sample.fileName.find('/') != std::string::npos) return std::nullopt;

    if (!sample.folder.empty()) {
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

#include "Players/FixedPathInstrument.h"

#include "Sound/FileUtils.h"
#include "audio/units/ExsChunks.h"
#include "audio/units/ExsFolderRewrite.h"
#include "audio/units/ExsInstrument.h"
#include "audio/units/ExsSampleLocator.h"

#include <filesystem>
#include <fstream>

namespace tessaly {

namespace fs = std::filesystem;

namespace {

// Whether path lies strictly inside folder, judged on the normalised texts.
bool liesInside(const fs::path& path, const fs::path& folder) {
    const fs::path p = path.lexically_normal();
    const fs::path f = folder.lexically_normal();
    auto [end, at] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
    return end == f.end() && at != p.end();
}

std::optional<std::vector<uint8_t>> readAll(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size > audio::exsMaximumFileSize) return std::nullopt;
    std::vector<uint8_t> bytes(size);
    std::ifstream in(path, std::ios::binary);
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) return std::nullopt;
    return bytes;
}

// The samples to copy: every wav, caf, aif and aiff below the instrument's folder; for an
// exs lying directly in Documents only the samples it names.
std::vector<std::string> samplesToCopy(const Instrument& instrument, const std::vector<uint8_t>& exs,
                                       const std::string& documents) {
    std::vector<std::string> samples;
    if (fs::path(instrument.directory).lexically_normal() == fs::path(documents).lexically_normal()) {
        if (const auto parsed = audio::ExsInstrument::parse(exs))
            for (const auto& sample : parsed->samples)
                if (auto found = audio::locateExsSample(sample, *instrument.instrumentDataPath, documents))
                    samples.push_back(*found);
        return samples;
    }
    for (const char* extension : {"wav", "caf", "aif", "aiff"})
        for (auto& file : FileUtils::files(instrument.directory, extension))
            if (fs::is_regular_file(file)) samples.push_back(std::move(file));
    return samples;
}

bool copySamples(const std::vector<std::string>& samples, const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (const auto& sample : samples) {
        if (liesInside(sample, folder)) continue; // already a prepared copy
        const fs::path destination = folder / fs::path(sample).filename();
        if (!liesInside(destination, folder)) return false;
        fs::remove(destination, ec);
        if (!fs::copy_file(sample, destination, ec)) return false;
    }
    return true;
}

// Writes through a temporary file, so the target is either whole or absent.
bool writeAll(const fs::path& target, const std::vector<uint8_t>& bytes) {
    const fs::path temporary = target.string() + ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out || !out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size())))
            return false;
    }
    std::error_code ec;
    fs::rename(temporary, target, ec);
    if (ec) fs::remove(temporary, ec);
    return !ec;
}

} // namespace

std::optional<std::string> fixedPathFolderName(const std::string& title) {
    if (title.empty() || title == "." || title == "..") return std::nullopt;
    std::string name = title;
    for (char& c : name)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    return name;
}

std::optional<std::string> prepareFixedPathInstrument(const Instrument& instrument,
                                                      const std::string& documents) {
    const auto folderName = fixedPathFolderName(instrument.title);
    if (!folderName || !instrument.instrumentDataPath || documents.empty()) return std::nullopt;
    const fs::path sounds = fs::path(documents) / fixedPathSoundsFolder;
    const fs::path folder = sounds / *folderName;
    const fs::path target = folder / fixedPathInstrumentName;
    if (!liesInside(target, sounds)) return std::nullopt;

    std::error_code ec;
    if (fs::is_regular_file(target, ec)) return target.string();

    auto bytes = readAll(*instrument.instrumentDataPath);
    if (!bytes) return std::nullopt;
    const auto samples = samplesToCopy(instrument, *bytes, documents);
    const std::string reference =
        std::string("FixedPath/") + fixedPathSoundsFolder + "/" + *folderName + "/" + fixedPathSamplesFolder;
    if (audio::rewriteExsSampleFolders(*bytes, reference)) return std::nullopt;

    if (!copySamples(samples, folder / fixedPathSamplesFolder)) return std::nullopt;
    if (!writeAll(target, *bytes)) return std::nullopt;
    return target.string();
}

} // namespace tessaly

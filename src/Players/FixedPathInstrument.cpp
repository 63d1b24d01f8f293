#include "Players/FixedPathInstrument.h"

#include "Sound/FileUtils.h"
#include "audio/AudioFile.h"
#include "audio/units/ExsChunks.h"
#include "audio/units/ExsFolderRewrite.h"
#include "audio/units/ExsInstrument.h"
#include "audio/units/ExsSampleLocator.h"
#include "foundation/ConfinedFolder.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/Path.h"
#include "foundation/TextCase.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace tessaly {

namespace fs = std::filesystem;
namespace path = foundation::path;
using foundation::files::ConfinedFolder;

namespace {

// The kinds of sample file a prepared copy takes along.
constexpr const char* copiedSampleExtensions[] = {"wav", "caf", "aif", "aiff"};
constexpr std::size_t maximumSourceRecordBytes = 16 * 1024;

// Only a sample file that opens as audio is copied: an exs file may name any file at all.
bool isCopiableSample(const std::string& file) {
    const std::string extension = foundation::lowercased(path::pathExtension(file));
    if (std::none_of(std::begin(copiedSampleExtensions), std::end(copiedSampleExtensions),
                     [&](const char* kind) { return extension == kind; }))
        return false;
    foundation::Error error;
    if (audio::AudioFile::open(file, &error)) return true;
    foundation::log("Not copying " + file + " into a prepared instrument: " + error.localizedDescription);
    return false;
}

// What the copy was made from: the source file's path, size and time of change. A different
// file of the same title, or the same file changed, gives another record.
std::optional<std::string> sourceRecord(const std::string& source) {
    struct stat info {};
    if (::stat(source.c_str(), &info) != 0) return std::nullopt;
    return foundation::files::absolutePath(source) + "\n" + std::to_string(info.st_size) + "\n" +
           std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + "\n";
}

// The samples to copy: every wav, caf, aif and aiff below the instrument's folder; for an
// exs lying directly in Documents only the samples it names.
std::vector<std::string> samplesToCopy(const Instrument& instrument, const std::vector<uint8_t>& exs,
                                       const std::string& documents) {
    std::vector<std::string> samples;
    if (path::standardized(instrument.directory) == path::standardized(documents)) {
        if (const auto parsed = audio::ExsInstrument::parse(exs))
            for (const auto& sample : parsed->samples)
                if (auto found = audio::locateExsSample(sample, *instrument.instrumentDataPath, documents))
                    samples.push_back(*found);
    } else {
        for (const char* extension : copiedSampleExtensions)
            for (auto& file : FileUtils::files(instrument.directory, extension))
                samples.push_back(std::move(file));
    }
    std::erase_if(samples, [](const std::string& file) { return !isCopiableSample(file); });
    return samples;
}

std::optional<std::vector<uint8_t>> readSource(const std::string& source) {
    foundation::Error error;
    auto content = foundation::files::readFile(source, &error, audio::exsMaximumFileSize);
    if (!content) {
        foundation::log("Error preparing EXS instrument at " + source + ":\n" + error.localizedDescription);
        return std::nullopt;
    }
    return std::vector<uint8_t>(content->begin(), content->end());
}

std::span<const uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Writes the copy into its folder: the samples first, then the exs file, then the record of
// its source, so that an interrupted preparation is never taken for a finished one.
bool writeCopy(const ConfinedFolder& folder, const std::vector<std::string>& samples,
               const std::vector<uint8_t>& exs, const std::string& record) {
    for (const char* stale : {fixedPathSourceName, fixedPathInstrumentName, fixedPathSamplesFolder})
        if (auto error = folder.removeItem(stale)) {
            foundation::log("Error preparing EXS instrument: " + error->localizedDescription);
            return false;
        }
    foundation::Error error;
    auto samplesFolder = folder.subfolder(fixedPathSamplesFolder, true, &error);
    std::optional<foundation::Error> failure;
    if (!samplesFolder) failure = error;
    for (const auto& sample : samples) {
        if (failure) break;
        failure = samplesFolder->copyFile(sample, path::lastPathComponent(sample));
    }
    if (!failure) failure = folder.writeFile(fixedPathInstrumentName, exs);
    if (!failure) failure = folder.writeFile(fixedPathSourceName, bytesOf(record));
    if (failure) foundation::log("Error preparing EXS instrument: " + failure->localizedDescription);
    return !failure;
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
    const std::string& source = *instrument.instrumentDataPath;
    const auto record = sourceRecord(source);
    if (!record) return std::nullopt;

    const std::vector<std::string> components{fixedPathSoundsFolder, *folderName};
    if (auto existing = ConfinedFolder::open(documents, components, false)) {
        if (existing->holdsFile(fixedPathInstrumentName) &&
            existing->readFile(fixedPathSourceName, maximumSourceRecordBytes) == *record)
            return path::appendingPathComponent(existing->path(), fixedPathInstrumentName);
    }

    auto bytes = readSource(source);
    if (!bytes) return std::nullopt;
    const std::string reference =
        std::string("FixedPath/") + fixedPathSoundsFolder + "/" + *folderName + "/" + fixedPathSamplesFolder;
    auto samples = samplesToCopy(instrument, *bytes, documents);
    if (audio::rewriteExsSampleFolders(*bytes, reference)) return std::nullopt;

    foundation::Error error;
    const auto folder = ConfinedFolder::open(documents, components, true, &error);
    if (!folder) {
        foundation::log("Error preparing EXS instrument at " + source + ":\n" + error.localizedDescription);
        return std::nullopt;
    }
    // Samples of the copy being replaced cannot be copied into it.
    std::erase_if(samples, [&](const std::string& sample) {
        return path::standardized(sample).rfind(folder->path() + "/", 0) == 0;
    });
    if (!writeCopy(*folder, samples, *bytes, *record)) return std::nullopt;
    return path::appendingPathComponent(folder->path(), fixedPathInstrumentName);
}

} // namespace tessaly

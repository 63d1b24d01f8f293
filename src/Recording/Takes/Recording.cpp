/*
 * Implements a take's naming and its file. Names become paths in the Documents folder, and
 * uniqueName probes that folder for a free one. setName, moveFile and deleteFile act on the file
 * only while ownsFile_ says the take's own file is there. currentTime starts the take's clock and
 * sets its date on the first call. duration reads the first and last events as they stand in the
 * list.
 */
#include "Recording/Takes/Recording.h"

#include "Recording/Takes/TakeName.h"
#include "Sound/FileUtils.h"
#include "foundation/Clock.h"
#include "foundation/FileManager.h"
#include "foundation/Path.h"

#include <filesystem>
#include <random>

namespace tessaly {

namespace {

std::string takeURL(const std::string& name) {
    return foundation::path::appendingPathComponent(FileUtils::documentsDirectory(),
                                                    name + takeFileExtension);
}

bool somethingExists(const std::string& path) {
    std::error_code ec;
    // symlink_status makes a link count as taken even when its target is gone.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// Six random letters: one of 300 million.
std::string randomLetters() {
    // Seeded once per process from random_device and kept for later calls.
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string letters(6, ' ');
    for (char& c : letters)
        c = static_cast<char>(letter(generator));
    return letters;
}

} // namespace

std::shared_ptr<Recording> Recording::create() {
    std::shared_ptr<Recording> take(new Recording());
    take->url = takeURL(uniqueName(defaultTakeName));
    return take;
}

std::string Recording::uniqueName(const std::string& name) {
    std::string candidate = name;
    // Each step tries the next name of the series; if the file for "Recording 1" exists, the name
    // that nextTakeName gives is tried next.
    for (int step = 0; step < takeNameSeriesSearch; ++step) {
        if (!somethingExists(takeURL(candidate))) return candidate;
        candidate = nextTakeName(candidate);
    }
    // The series is used up or goes round in a circle: random letters end the search. The first
    // such name is free in any real folder; even a taken one is never written over.
    for (int attempt = 0; attempt < takeNameSeriesSearch; ++attempt) {
        candidate = suffixedTakeName(name, randomLetters());
        if (!somethingExists(takeURL(candidate))) break;
    }
    return candidate;
}

std::string Recording::name() const {
    return foundation::path::deletingPathExtension(foundation::path::lastPathComponent(url));
}

std::error_code Recording::setName(const std::string& newName) {
    // A name equal to the current one moves nothing; any other passes through safeTakeName and
    // uniqueName, so a name already in use becomes the next free one of its series.
    if (newName == name()) return {};
    const auto safe = safeTakeName(newName);
    if (!safe) return std::make_error_code(std::errc::invalid_argument);
    const std::string oldURL = url;
    url = takeURL(uniqueName(*safe));
    const std::error_code moved = moveFile(oldURL);
    // On a failed move the take goes back to its old path, matching where its file still is.
    if (moved) url = oldURL;
    return moved;
}

std::error_code Recording::moveFile(const std::string& oldURL) {
    if (!ownsFile_) return {};
    // With the file gone, the take stops claiming one, so a later file at that path is never moved
    // or removed by it.
    if (!somethingExists(oldURL)) {
        ownsFile_ = false;
        return {};
    }
    return foundation::files::renameWithoutReplacing(oldURL, url);
}

std::error_code Recording::deleteFile() {
    if (!ownsFile_) return {};
    std::error_code ec;
    std::filesystem::remove(url, ec);
    // ownsFile_ clears only once nothing is left at the path; removing a missing file reports no
    // error.
    if (!somethingExists(url)) ownsFile_ = false;
    return ec;
}

double Recording::currentTime() {
    // The first call sets both the clock start and the take's date; later calls only read the
    // clock.
    if (!recordingStartTime) {
        recordingStartTime = foundation::now();
        date = std::chrono::system_clock::now();
    }
    return foundation::now() - *recordingStartTime;
}

double Recording::duration() const {
    return events.empty() ? 0.0 : events.back().timestamp - events.front().timestamp;
}

} // namespace tessaly

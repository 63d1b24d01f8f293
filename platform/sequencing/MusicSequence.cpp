#include "sequencing/MusicSequence.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "foundation/FileManager.h"
#include "sequencing/StandardMidiFile.h"

namespace sequencing {

std::shared_ptr<MusicTrack> MusicSequence::newTrack() {
    return tracks_.emplace_back(std::make_shared<MusicTrack>());
}

std::shared_ptr<MusicTrack> MusicSequence::track(std::size_t index) const {
    return index < tracks_.size() ? tracks_[index] : nullptr;
}

bool MusicSequence::disposeTrack(const std::shared_ptr<MusicTrack>& track) {
    const auto found = std::find(tracks_.begin(), tracks_.end(), track);
    if (found == tracks_.end()) return false;
    tracks_.erase(found);
    return true;
}

bool MusicSequence::loadMIDIData(std::string_view bytes) {
    tempoTrack_ = std::make_shared<MusicTrack>();
    tracks_.clear();
    auto file = smf::read(bytes);
    if (!file) return false;
    tempoTrack_ = std::move(file->tempoTrack);
    tracks_ = std::move(file->tracks);
    return true;
}

bool MusicSequence::loadMIDIFile(const std::string& path, foundation::Error* error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > maximumMIDIFileSize) {
        if (error)
            *error = {foundation::files::errorDomain, EFBIG, {{"path", path}}, "The file is too large."};
        return loadMIDIData({});
    }
    const auto bytes = foundation::files::readFile(path, error);
    return loadMIDIData(bytes ? std::string_view(*bytes) : std::string_view());
}

std::optional<std::string> MusicSequence::createMIDIFileData(int resolution) const {
    if (resolution < 1 || resolution > 0x7FFF) return std::nullopt;
    return smf::write(*tempoTrack_, tracks_, resolution);
}

} // namespace sequencing

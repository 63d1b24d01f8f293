/*
 * Keeps the tempo track and the other tracks as shared pointers and hands them to the Standard
 * MIDI File reader and writer, refusing data above maximumMIDIFileSize in either direction.
 */
#include "sequencing/MusicSequence.h"

#include <algorithm>
#include <iterator>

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
    // From the back: disposing the newest first then costs nothing per track.
    const auto found = std::find(tracks_.rbegin(), tracks_.rend(), track);
    if (found == tracks_.rend()) return false;
    // std::next(found).base() is the forward iterator to the same element that the reverse
    // iterator found.
    tracks_.erase(std::next(found).base());
    return true;
}

bool MusicSequence::loadMIDIData(std::string_view bytes, std::size_t trackLimit) {
    // The sequence is reset before reading, so a failed read leaves an empty tempo track and no
    // tracks.
    tempoTrack_ = std::make_shared<MusicTrack>();
    tracks_.clear();
    auto file = smf::read(bytes, trackLimit);
    if (!file) return false;
    tempoTrack_ = std::move(file->tempoTrack);
    tracks_ = std::move(file->tracks);
    return true;
}

bool MusicSequence::loadMIDIFile(const std::string& path, foundation::Error* error, std::size_t trackLimit) {
    const auto bytes = foundation::files::readFile(path, error, maximumMIDIFileSize);
    // A file that cannot be read gives empty data, which has no header, so the sequence is emptied
    // and false is returned.
    return loadMIDIData(bytes ? std::string_view(*bytes) : std::string_view(), trackLimit);
}

std::optional<std::string> MusicSequence::createMIDIFileData(int resolution) const {
    if (resolution < 1 || resolution > 0x7FFF) return std::nullopt;
    auto data = smf::write(*tempoTrack_, tracks_, resolution);
    if (data.size() > maximumMIDIFileSize) return std::nullopt;
    return data;
}

} // namespace sequencing

#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Error.h"
#include "sequencing/MusicTrack.h"

namespace sequencing {

// A tempo track and any number of further tracks, which can be written to and read from
// Standard MIDI File data.
class MusicSequence {
public:
    // Files larger than this are neither read nor written, so that what is written can be read.
    // About seven million notes fit, days of dense playing; reading costs about ten bytes of
    // memory per byte of notes.
    static constexpr std::size_t maximumMIDIFileSize = std::size_t{64} << 20;
    static constexpr std::size_t allTracks = std::numeric_limits<std::size_t>::max();

    MusicSequence() : tempoTrack_(std::make_shared<MusicTrack>()) {}

    std::shared_ptr<MusicTrack> newTrack();
    std::size_t trackCount() const { return tracks_.size(); }
    // None past the last track.
    std::shared_ptr<MusicTrack> track(std::size_t index) const;
    const std::shared_ptr<MusicTrack>& tempoTrack() const { return tempoTrack_; }
    // Takes the track out of the sequence; false when it is not one of its tracks.
    bool disposeTrack(const std::shared_ptr<MusicTrack>& track);

    // Replaces the tracks with those of a Standard MIDI File, at most `trackLimit` of them: later
    // tracks are checked and give their tempo events, nothing more. Data that is not a
    // well-formed file leaves the sequence empty and returns false.
    bool loadMIDIData(std::string_view bytes, std::size_t trackLimit = allTracks);
    bool loadMIDIFile(const std::string& path, foundation::Error* error = nullptr,
                      std::size_t trackLimit = allTracks);
    // A format 1 Standard MIDI File: the tempo track, then each track. Resolution in ticks per
    // quarter note, 1-32767; none outside that range, or when the data would be larger than a
    // file that is read.
    std::optional<std::string> createMIDIFileData(int resolution) const;

private:
    std::shared_ptr<MusicTrack> tempoTrack_;
    std::vector<std::shared_ptr<MusicTrack>> tracks_;
};

} // namespace sequencing

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sequencing/Duration.h"
#include "sequencing/MusicPlayer.h"
#include "sequencing/MusicSequence.h"

namespace tessaly {

class TSMusicTrack;

// One music sequence with its wrapped tracks and a player, for building a take's MIDI file
// and for reading one. The player is never started.
class TSSequencerLegacy {
public:
    TSSequencerLegacy();
    // Loads a MIDI file, wrapping at most `trackLimit` of its tracks (later tracks are checked
    // and give their tempo events, but are not kept); a file that does not load leaves the
    // sequence without tracks.
    explicit TSSequencerLegacy(const std::string& midiFileURL,
                               std::size_t trackLimit = sequencing::MusicSequence::allTracks);
    ~TSSequencerLegacy();
    TSSequencerLegacy(const TSSequencerLegacy&) = delete;
    TSSequencerLegacy& operator=(const TSSequencerLegacy&) = delete;

    std::shared_ptr<sequencing::MusicSequence> sequence;
    // The sequence's tracks, in order; the tempo track is not among them.
    std::vector<std::shared_ptr<TSMusicTrack>> tracks;
    std::shared_ptr<sequencing::MusicPlayer> musicPlayer;
    bool loopEnabled = false;

    // Every track and the tempo track get this length.
    void setLength(const sequencing::Duration& length);
    // The longest track's length at the sequencer's tempo.
    sequencing::Duration length() const;
    // Replaces the tempo track's events by one tempo at beat 0, held to 10-280 BPM.
    void setTempo(double bpm);
    // The tempo in effect at the current position: 120 without a tempo event before it.
    double tempo() const;
    // (beats, BPM) of every tempo event, in track order.
    std::vector<std::pair<double, double>> tempoEvents() const;
    bool isPlaying() const;
    sequencing::Duration currentPosition() const;
    // A new track with a name event at beat 0; the last track, or none when there is none.
    std::shared_ptr<TSMusicTrack> addTrack(const std::string& name);
    // The sequence as a Standard MIDI File with 480 ticks per quarter note.
    std::optional<std::string> genData() const;
};

} // namespace tessaly

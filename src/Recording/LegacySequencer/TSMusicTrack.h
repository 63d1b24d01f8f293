#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sequencing/Duration.h"
#include "sequencing/MusicTrack.h"

namespace tessaly {

class TSSequencerLegacy;

// One track of a sequence, named by a track-name event at beat 0, with a copy of its events
// as they were when it was wrapped.
class TSMusicTrack {
public:
    // One note event of the track.
    struct TSMIDINoteMessage {
        double eventTime = 0; // beats
        std::uint8_t channel = 0;
        std::uint8_t note = 0;
        std::uint8_t velocity = 0;
        float duration = 0; // beats
        bool operator==(const TSMIDINoteMessage&) const = default;
    };

    TSMusicTrack(std::shared_ptr<sequencing::MusicTrack> musicTrack, std::string name);
    ~TSMusicTrack();
    TSMusicTrack(const TSMusicTrack&) = delete;
    TSMusicTrack& operator=(const TSMusicTrack&) = delete;

    std::shared_ptr<sequencing::MusicTrack> internalMusicTrack;
    // Kept in the private sequencer's sequence.
    std::shared_ptr<sequencing::MusicTrack> initMusicTrack;
    std::string name = "Unnamed";
    // Holds the copy track; not the sequencer that owns the wrapped track.
    std::unique_ptr<TSSequencerLegacy> sequencer;

    bool isNotEmpty() const { return !isEmpty(); }
    // Beats.
    double length() const;
    // Sets the length and shortens the notes that would sound past it.
    void setLength(const sequencing::Duration& length);
    // Deletes every meta event, then every event up to the length.
    void clear();
    void clearMetaEvents();
    // Deletes every event of the type.
    void clearHelper(sequencing::MusicEventType type);
    bool isEmpty() const;
    void add(std::uint8_t noteNumber, std::uint8_t velocity, const sequencing::Duration& position,
             const sequencing::Duration& duration, std::uint8_t channel);
    // The note events, in track order.
    std::vector<TSMIDINoteMessage> noteMessages() const;
};

} // namespace tessaly

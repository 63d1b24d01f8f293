#pragma once

#include <cstdint>
#include <variant>
#include <vector>

namespace sequencing {

// A position in a sequence, in beats (quarter notes).
using MusicTimeStamp = double;

// One note with its length: the sequence keeps a note as one event, not as a start and an end.
struct MIDINoteMessage {
    std::uint8_t channel = 0;
    std::uint8_t note = 0;
    std::uint8_t velocity = 0;
    std::uint8_t releaseVelocity = 0;
    float duration = 0; // beats
    bool operator==(const MIDINoteMessage&) const = default;
};

// A meta event of a Standard MIDI File (track name is type 3), its data without terminator.
struct MIDIMetaEvent {
    std::uint8_t metaEventType = 0;
    std::vector<std::uint8_t> data;
    bool operator==(const MIDIMetaEvent&) const = default;
};

struct ExtendedTempoEvent {
    double bpm = 120;
    bool operator==(const ExtendedTempoEvent&) const = default;
};

enum class MusicEventType { midiNoteMessage, meta, extendedTempo };

struct MusicEvent {
    using Data = std::variant<MIDINoteMessage, MIDIMetaEvent, ExtendedTempoEvent>;

    MusicTimeStamp time = 0;
    Data data;

    MusicEventType type() const { return static_cast<MusicEventType>(data.index()); }
    // Where the event stops sounding: a note's end, the time of anything else.
    MusicTimeStamp endTime() const {
        const auto* note = std::get_if<MIDINoteMessage>(&data);
        return note ? time + note->duration : time;
    }
    bool operator==(const MusicEvent&) const = default;
};

} // namespace sequencing

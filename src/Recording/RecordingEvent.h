#pragma once

#include <vector>

namespace tessaly {

// One captured event of a take, stamped in seconds from the take's clock start.
struct RecordingEvent {
    enum class Kind { noteOn, noteOff, pedalDown, pedalUp };

    Kind kind = Kind::noteOn;
    double timestamp = 0;
    int note = 0;        // noteOn, noteOff
    double velocity = 0; // noteOn, 0-1

    static RecordingEvent noteOn(double timestamp, int note, double velocity) {
        return {Kind::noteOn, timestamp, note, velocity};
    }
    static RecordingEvent noteOff(double timestamp, int note) { return {Kind::noteOff, timestamp, note, 0}; }

    // Notes compare kind, time and note, never velocity; pedal events kind and time.
    bool operator==(const RecordingEvent& other) const;
};

// In time order, stable; at one time the starts before the ends, except that the end of an
// earlier note comes before its key is struck again at that time, so the re-struck note keeps
// sounding. A zero-length note still starts before it stops.
void sortRecordingEvents(std::vector<RecordingEvent>& events);

// Sorts as sortRecordingEvents does a list of notes as a loaded take first holds them: each
// note's noteOn followed at once by its noteOff, the notes in order of their starts, none ending
// before it starts. Moves the events in place, in O(n log p) time for p notes sounding at once.
void sortNoteEventPairs(std::vector<RecordingEvent>& events);

} // namespace tessaly

#pragma once

#include <cstddef>
#include <cstdint>
#include <queue>
#include <vector>

namespace tessaly {

// One captured event of a take, stamped in seconds from the take's clock start.
struct RecordingEvent {
    enum class Kind : std::uint8_t { noteOn, noteOff, pedalDown, pedalUp };

    // In this order the event takes 24 bytes: a loaded take of a million notes holds two million.
    Kind kind = Kind::noteOn;
    int note = 0; // noteOn, noteOff
    double timestamp = 0;
    double velocity = 0; // noteOn, 0-1

    static RecordingEvent noteOn(double timestamp, int note, double velocity) {
        return {Kind::noteOn, note, timestamp, velocity};
    }
    static RecordingEvent noteOff(double timestamp, int note) { return {Kind::noteOff, note, timestamp, 0}; }

    // Notes compare kind, time and note, never velocity; pedal events kind and time.
    bool operator==(const RecordingEvent& other) const;
};

// In time order, stable; at one time the starts before the ends, except that the end of an
// earlier note comes before its key is struck again at that time, so the re-struck note keeps
// sounding. A zero-length note still starts before it stops.
void sortRecordingEvents(std::vector<RecordingEvent>& events);

// A note of a loaded take: start and end in seconds, the end not before the start.
struct TimedNote {
    double start = 0;
    double end = 0;
    int note = 0;
    double velocity = 0;
};

// Makes each note's noteOn and noteOff, given the notes in order of their starts, in the order
// sortRecordingEvents gives the list of every note's noteOn followed by its noteOff. Takes
// O(n log p) time for p notes sounding at once and holds little besides the result.
class NoteEventsInOrder {
public:
    explicit NoteEventsInOrder(std::size_t noteCount);
    void add(const TimedNote& note);
    std::vector<RecordingEvent> finish();

private:
    // A note still sounding: the earliest end comes first and, at one time, the earliest note.
    struct Ending {
        double time;
        std::size_t index;
        int note;
        bool operator>(const Ending& other) const {
            return time != other.time ? time > other.time : index > other.index;
        }
    };
    void end(const Ending& ending);
    // Sounds the notes that start at one time, after the ends before it.
    void addGroup();

    std::vector<RecordingEvent> events_;
    std::priority_queue<Ending, std::vector<Ending>, std::greater<>> sounding_;
    std::vector<TimedNote> group_; // notes that start at one time, not yet added
    std::size_t added_ = 0;        // notes added before the group
    std::vector<int> struck_;      // keys struck by the group
    std::vector<Ending> endsLast_; // ends at the group's time that come after its starts
};

} // namespace tessaly

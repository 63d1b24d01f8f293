#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "sequencing/MusicEvent.h"

namespace sequencing {

// The events of one track in time order; events at the same time keep the order they were
// added in. Ranges given to clear, merge and copy include both ends. A copy of a track, and a
// whole track merged into an empty one, share the events until either of them changes.
class MusicTrack {
public:
    // A deque: a track of a million events grows and takes an event at its start without moving
    // the others to new memory.
    using Events = std::deque<MusicEvent>;

    MusicTrack() = default;
    // A track of events already in time order (as a file gives them), `length` covering them.
    MusicTrack(Events eventsInTimeOrder, MusicTimeStamp length);

    const Events& events() const { return *events_; }

    void add(MusicEvent event);
    void newMIDINoteEvent(MusicTimeStamp time, const MIDINoteMessage& message);
    void newMetaEvent(MusicTimeStamp time, MIDIMetaEvent meta);
    void newExtendedTempoEvent(MusicTimeStamp time, double bpm);

    // Removes the events that start within [start, end]; later events keep their times.
    void clear(MusicTimeStamp start, MusicTimeStamp end);
    // Adds the events that start within [start, end] to `destination`, moved to begin at
    // `destinationTime`; the destination's own events stay where they are.
    void merge(MusicTimeStamp start, MusicTimeStamp end, MusicTrack& destination,
               MusicTimeStamp destinationTime) const;
    // As merge, but first moves the destination's events at or after `destinationTime` later
    // by the length of the range, making room for the copy.
    void copyInsert(MusicTimeStamp start, MusicTimeStamp end, MusicTrack& destination,
                    MusicTimeStamp destinationTime) const;

    // The track's length in beats: grows to cover every event added, can be set to any value.
    MusicTimeStamp length() const { return length_; }
    void setLength(MusicTimeStamp beats) { length_ = beats; }

private:
    friend class MusicEventIterator;
    // The events, made this track's own first when they are shared.
    Events& mutableEvents();
    std::vector<MusicEvent> eventsWithin(MusicTimeStamp start, MusicTimeStamp end) const;

    std::shared_ptr<Events> events_ = std::make_shared<Events>();
    MusicTimeStamp length_ = 0;
};

} // namespace sequencing

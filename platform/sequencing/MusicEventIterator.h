#pragma once

#include <cstddef>
#include <memory>

#include "sequencing/MusicTrack.h"

namespace sequencing {

// Walks the events of one track, first to last. Starts on the first event.
class MusicEventIterator {
public:
    // None without a track.
    static std::unique_ptr<MusicEventIterator> create(std::shared_ptr<MusicTrack> track);

    // Moves to the first event at or after `time` (past the end when there is none).
    void seek(MusicTimeStamp time);
    bool hasCurrentEvent() const { return index_ < track_->events().size(); }
    bool hasPreviousEvent() const { return index_ > 0; }
    void nextEvent();
    void previousEvent();

    // The event under the iterator; null past the end.
    const MusicEvent* currentEvent() const;
    // Replaces the current event's data; its time stays. False past the end.
    bool setEventInfo(MusicEvent::Data data);
    // Deletes the current event; the iterator then stands on the event that followed it.
    bool deleteEvent();

private:
    explicit MusicEventIterator(std::shared_ptr<MusicTrack> track) : track_(std::move(track)) {}

    std::shared_ptr<MusicTrack> track_;
    std::size_t index_ = 0;
};

} // namespace sequencing

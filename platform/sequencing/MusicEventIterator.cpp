/*
 * Steps an index through one track's events, which stay in time order. Seek finds its place by
 * binary search. Edits go through the track's own copy of its events, so other tracks sharing
 * those events stay unchanged.
 */
#include "sequencing/MusicEventIterator.h"

#include <algorithm>

namespace sequencing {

std::unique_ptr<MusicEventIterator> MusicEventIterator::create(std::shared_ptr<MusicTrack> track) {
    if (!track) return nullptr;
    return std::unique_ptr<MusicEventIterator>(new MusicEventIterator(std::move(track)));
}

void MusicEventIterator::seek(MusicTimeStamp time) {
    const auto& events = track_->events();
    // With event times 0, 1, 1, 2, seeking 1 gives index 1, the first of the two events at 1.
    const auto at = std::lower_bound(events.begin(), events.end(), time,
                                     [](const MusicEvent& e, MusicTimeStamp t) { return e.time < t; });
    index_ = static_cast<std::size_t>(at - events.begin());
}

void MusicEventIterator::nextEvent() {
    if (hasCurrentEvent()) ++index_;
}

void MusicEventIterator::previousEvent() {
    if (hasPreviousEvent()) --index_;
}

const MusicEvent* MusicEventIterator::currentEvent() const {
    return hasCurrentEvent() ? &track_->events()[index_] : nullptr;
}

bool MusicEventIterator::setEventInfo(MusicEvent::Data data) {
    if (!hasCurrentEvent()) return false;
    auto& event = track_->mutableEvents()[index_];
    event.data = std::move(data);
    // The time is kept, so the events stay in order; only a longer note can make the length grow.
    track_->length_ = std::max(track_->length_, event.endTime());
    return true;
}

bool MusicEventIterator::deleteEvent() {
    if (!hasCurrentEvent()) return false;
    auto& events = track_->mutableEvents();
    events.erase(events.begin() + static_cast<std::ptrdiff_t>(index_));
    return true;
}

} // namespace sequencing

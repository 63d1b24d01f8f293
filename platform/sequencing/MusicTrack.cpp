/*
 * Keeps a track's events behind a shared pointer so that copies and whole-track merges can share
 * them. Every change goes through mutableEvents, which first copies the events while they are
 * shared. Each insertion keeps the events in time order.
 */
#include "sequencing/MusicTrack.h"

#include <algorithm>

namespace sequencing {

namespace {

// The latest end of the events, or `length` when it is later.
MusicTimeStamp covering(const MusicTrack::Events& events, MusicTimeStamp length) {
    for (const auto& event : events)
        length = std::max(length, event.endTime());
    return length;
}

} // namespace

MusicTrack::MusicTrack(Events eventsInTimeOrder, MusicTimeStamp length)
    : events_(std::make_shared<Events>(std::move(eventsInTimeOrder))), length_(covering(*events_, length)) {}

MusicTrack::Events& MusicTrack::mutableEvents() {
    // Another track shares these events, and copying them here leaves that track unchanged.
    if (events_.use_count() > 1) events_ = std::make_shared<Events>(*events_);
    return *events_;
}

void MusicTrack::add(MusicEvent event) {
    // The length grows even when the event lands before others: a note at 2 lasting 3 beats lifts
    // a length of 4 to 5.
    length_ = std::max(length_, event.endTime());
    auto& events = mutableEvents();
    // After every event of the same time, so events added in time order append in O(1).
    const auto at = std::upper_bound(events.begin(), events.end(), event.time,
                                     [](MusicTimeStamp time, const MusicEvent& e) { return time < e.time; });
    events.insert(at, std::move(event));
}

void MusicTrack::newMIDINoteEvent(MusicTimeStamp time, const MIDINoteMessage& message) {
    add({time, message});
}

void MusicTrack::newMetaEvent(MusicTimeStamp time, MIDIMetaEvent meta) {
    add({time, std::move(meta)});
}

void MusicTrack::newExtendedTempoEvent(MusicTimeStamp time, double bpm) {
    add({time, ExtendedTempoEvent{bpm}});
}

void MusicTrack::clear(MusicTimeStamp start, MusicTimeStamp end) {
    // Both ends count, so clearing [1, 2] removes events at 1 and at 2; the length stays as it
    // was.
    std::erase_if(mutableEvents(), [&](const MusicEvent& e) { return e.time >= start && e.time <= end; });
}

std::vector<MusicEvent> MusicTrack::eventsWithin(MusicTimeStamp start, MusicTimeStamp end) const {
    std::vector<MusicEvent> within;
    for (const auto& event : *events_)
        if (event.time >= start && event.time <= end) within.push_back(event);
    return within;
}

void MusicTrack::merge(MusicTimeStamp start, MusicTimeStamp end, MusicTrack& destination,
                       MusicTimeStamp destinationTime) const {
    const auto& events = *events_;
    const bool whole = events.empty() || (events.front().time >= start && events.back().time <= end);
    // Sharing is allowed only for a whole, unshifted track merged into an empty one, since the
    // destination then holds exactly the source's events at their own times.
    if (whole && start == 0 && destinationTime == 0 && destination.events_->empty()) {
        destination.events_ = events_;
        destination.length_ = covering(events, destination.length_);
        return;
    }
    for (auto event : eventsWithin(start, end)) {
        // Each time shifts by destinationTime - start: the range [2, 4] merged to 10 puts an event
        // at 3 at 11.
        event.time = event.time - start + destinationTime;
        destination.add(std::move(event));
    }
}

void MusicTrack::copyInsert(MusicTimeStamp start, MusicTimeStamp end, MusicTrack& destination,
                            MusicTimeStamp destinationTime) const {
    // The events are collected before the destination moves, so a track copied into itself copies
    // its events as they were.
    auto copied = eventsWithin(start, end);
    const MusicTimeStamp room = std::max(0.0, end - start);
    for (auto& event : destination.mutableEvents()) {
        // Every event at or after destinationTime moves by the same room, so time order holds;
        // with [2, 4] and destinationTime 8, an event at 9 moves to 11.
        if (event.time < destinationTime) continue;
        event.time += room;
        destination.length_ = std::max(destination.length_, event.endTime());
    }
    for (auto& event : copied) {
        event.time = event.time - start + destinationTime;
        destination.add(std::move(event));
    }
}

} // namespace sequencing

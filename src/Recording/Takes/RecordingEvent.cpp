#include "Recording/Takes/RecordingEvent.h"

#include <algorithm>
#include <deque>
#include <numeric>
#include <set>
#include <unordered_map>

namespace tessaly {

bool RecordingEvent::operator==(const RecordingEvent& other) const {
    if (kind != other.kind) return false;
    const bool isNote = kind == Kind::noteOn || kind == Kind::noteOff;
    return timestamp == other.timestamp && (!isNote || note == other.note);
}

namespace {

// Rank of an event among those of the same time: starts before ends, except that the end of
// an earlier note goes first when its key is struck again at that very time.
enum class Rank { endBeforeRestrike, start, end };

// Pairs each noteOff with the earliest unpaired noteOn of its note before it in the list, and
// tells for each noteOff whether that start is earlier than the end.
std::vector<bool> endsOfEarlierNotes(const std::vector<RecordingEvent>& events) {
    std::vector<bool> result(events.size(), false);
    std::unordered_map<int, std::deque<double>> startsByNote;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& event = events[i];
        if (event.kind == RecordingEvent::Kind::noteOn) {
            startsByNote[event.note].push_back(event.timestamp);
        } else if (event.kind == RecordingEvent::Kind::noteOff) {
            auto& starts = startsByNote[event.note];
            if (starts.empty()) continue;
            result[i] = starts.front() < event.timestamp;
            starts.pop_front();
        }
    }
    return result;
}

std::vector<Rank> ranks(const std::vector<RecordingEvent>& events) {
    const auto endsEarlier = endsOfEarlierNotes(events);
    std::set<std::pair<double, int>> strikes; // (time, note) of every noteOn
    for (const auto& event : events)
        if (event.kind == RecordingEvent::Kind::noteOn) strikes.emplace(event.timestamp, event.note);
    std::vector<Rank> result;
    result.reserve(events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& event = events[i];
        if (event.kind != RecordingEvent::Kind::noteOff)
            result.push_back(Rank::start);
        else if (endsEarlier[i] && strikes.contains({event.timestamp, event.note}))
            result.push_back(Rank::endBeforeRestrike);
        else
            result.push_back(Rank::end);
    }
    return result;
}

// Puts the event at order[k] in place k, for every k, moving each event once.
void applyOrder(std::vector<RecordingEvent>& events, std::vector<std::size_t>& order) {
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start) continue;
        const RecordingEvent held = events[start];
        std::size_t place = start;
        while (order[place] != start) {
            const std::size_t from = order[place];
            events[place] = events[from];
            order[place] = place;
            place = from;
        }
        events[place] = held;
        order[place] = place;
    }
}

} // namespace

void sortRecordingEvents(std::vector<RecordingEvent>& events) {
    const auto rank = ranks(events);
    std::vector<std::size_t> order(events.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (events[a].timestamp != events[b].timestamp) return events[a].timestamp < events[b].timestamp;
        return rank[a] < rank[b];
    });
    applyOrder(events, order);
}

NoteEventsInOrder::NoteEventsInOrder(std::size_t noteCount) {
    events_.reserve(2 * noteCount);
}

void NoteEventsInOrder::add(const TimedNote& note) {
    if (!group_.empty() && note.start != group_.front().start) addGroup();
    group_.push_back(note);
}

std::vector<RecordingEvent> NoteEventsInOrder::finish() {
    if (!group_.empty()) addGroup();
    for (; !sounding_.empty(); sounding_.pop())
        end(sounding_.top());
    return std::move(events_);
}

void NoteEventsInOrder::end(const Ending& ending) {
    events_.push_back(RecordingEvent::noteOff(ending.time, ending.note));
}

void NoteEventsInOrder::addGroup() {
    const double time = group_.front().start;
    for (; !sounding_.empty() && sounding_.top().time < time; sounding_.pop())
        end(sounding_.top());
    // Earlier notes ending now: before the starts when their key is struck again now.
    if (!sounding_.empty() && sounding_.top().time == time) {
        struck_.clear();
        for (const auto& note : group_)
            struck_.push_back(note.note);
        std::sort(struck_.begin(), struck_.end());
    }
    endsLast_.clear();
    for (; !sounding_.empty() && sounding_.top().time == time; sounding_.pop()) {
        if (std::binary_search(struck_.begin(), struck_.end(), sounding_.top().note))
            end(sounding_.top());
        else
            endsLast_.push_back(sounding_.top());
    }
    for (const auto& note : group_)
        events_.push_back(RecordingEvent::noteOn(time, note.note, note.velocity));
    for (const auto& ending : endsLast_)
        end(ending);
    // Notes of no length end after every start of their time; the others wait for their end.
    for (std::size_t i = 0; i < group_.size(); ++i) {
        const Ending ending{group_[i].end, added_ + i, group_[i].note};
        if (ending.time == time)
            end(ending);
        else
            sounding_.push(ending);
    }
    added_ += group_.size();
    group_.clear();
}

} // namespace tessaly

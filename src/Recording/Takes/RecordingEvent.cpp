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

} // namespace

void sortRecordingEvents(std::vector<RecordingEvent>& events) {
    const auto rank = ranks(events);
    std::vector<std::size_t> order(events.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (events[a].timestamp != events[b].timestamp) return events[a].timestamp < events[b].timestamp;
        return rank[a] < rank[b];
    });
    std::vector<RecordingEvent> sorted;
    sorted.reserve(events.size());
    for (const std::size_t index : order)
        sorted.push_back(events[index]);
    events = std::move(sorted);
}

} // namespace tessaly

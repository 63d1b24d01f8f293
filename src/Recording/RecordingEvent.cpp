#include "Recording/RecordingEvent.h"

#include <algorithm>
#include <deque>
#include <numeric>
#include <unordered_map>

namespace tessaly {

bool RecordingEvent::operator==(const RecordingEvent& other) const {
    if (kind != other.kind) return false;
    const bool isNote = kind == Kind::noteOn || kind == Kind::noteOff;
    return timestamp == other.timestamp && (!isNote || note == other.note);
}

namespace {

// Rank of an event among those of the same time.
enum class Rank { closingNoteOff, start, zeroLengthNoteOff };

// Pairs each noteOff with the earliest unpaired noteOn of its note before it in the list.
std::vector<Rank> ranks(const std::vector<RecordingEvent>& events) {
    std::vector<Rank> result;
    result.reserve(events.size());
    std::unordered_map<int, std::deque<double>> startsByNote;
    for (const auto& event : events) {
        if (event.kind == RecordingEvent::Kind::noteOn) {
            startsByNote[event.note].push_back(event.timestamp);
            result.push_back(Rank::start);
        } else if (event.kind == RecordingEvent::Kind::noteOff) {
            auto& starts = startsByNote[event.note];
            const bool closesEarlier = !starts.empty() && starts.front() < event.timestamp;
            if (!starts.empty()) starts.pop_front();
            result.push_back(closesEarlier ? Rank::closingNoteOff : Rank::zeroLengthNoteOff);
        } else {
            result.push_back(Rank::start);
        }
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

#include "Recording/RecordingEvent.h"

#include <algorithm>
#include <deque>
#include <numeric>
#include <queue>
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

void sortNoteEventPairs(std::vector<RecordingEvent>& events) {
    const std::size_t noteCount = events.size() / 2;
    const auto start = [&](std::size_t note) -> const RecordingEvent& { return events[2 * note]; };
    const auto end = [&](std::size_t note) -> const RecordingEvent& { return events[2 * note + 1]; };
    std::vector<std::size_t> order; // the event that goes to each place
    order.reserve(events.size());
    // The notes still sounding, the earliest end first and, at one time, the earliest note.
    using Ending = std::pair<double, std::size_t>;
    std::priority_queue<Ending, std::vector<Ending>, std::greater<>> sounding;
    std::vector<int> struck;           // the keys struck at the time in hand
    std::vector<std::size_t> endsLast; // ends at that time that come after its starts
    for (std::size_t first = 0, last = 0; first < noteCount; first = last) {
        const double time = start(first).timestamp;
        while (last < noteCount && start(last).timestamp == time)
            ++last;
        for (; !sounding.empty() && sounding.top().first < time; sounding.pop())
            order.push_back(2 * sounding.top().second + 1);
        struck.clear();
        for (std::size_t note = first; note < last; ++note)
            struck.push_back(start(note).note);
        std::sort(struck.begin(), struck.end());
        // Earlier notes ending now: before the starts when their key is struck again now.
        endsLast.clear();
        for (; !sounding.empty() && sounding.top().first == time; sounding.pop()) {
            const std::size_t note = sounding.top().second;
            const bool restruck = std::binary_search(struck.begin(), struck.end(), end(note).note);
            (restruck ? order : endsLast).push_back(2 * note + 1);
        }
        for (std::size_t note = first; note < last; ++note)
            order.push_back(2 * note);
        order.insert(order.end(), endsLast.begin(), endsLast.end());
        // Notes of no length end after every start of their time; the others wait for their end.
        for (std::size_t note = first; note < last; ++note) {
            if (end(note).timestamp == time)
                order.push_back(2 * note + 1);
            else
                sounding.emplace(end(note).timestamp, note);
        }
    }
    for (; !sounding.empty(); sounding.pop())
        order.push_back(2 * sounding.top().second + 1);
    applyOrder(events, order);
}

} // namespace tessaly

/*
 * Wraps one sequencing track. The constructor writes a track-name meta event at beat 0 and merges
 * the track's events into a track of its own private sequencer. Length, emptiness, clearing,
 * adding and reading notes all act on the wrapped track, and most of them log and do nothing when
 * there is none. setLength trims by copying the events within the new length out and back, then
 * shortens notes that would sound past it.
 */
#include "Recording/LegacySequencer/TSMusicTrack.h"

#include "Recording/LegacySequencer/IterateMusicTrack.h"
#include "Recording/LegacySequencer/TSSequencerLegacy.h"
#include "audio/Log.h"
#include "sequencing/MusicEventIterator.h"

#include <algorithm>

namespace tessaly {

namespace {
// Meta event type of the name event the constructor writes.
constexpr std::uint8_t trackNameMetaType = 3;
constexpr const char* noTrackMessage = "internalMusicTrack does not exist";
} // namespace

TSMusicTrack::TSMusicTrack(std::shared_ptr<sequencing::MusicTrack> musicTrack, std::string name)
    : internalMusicTrack(std::move(musicTrack)), name(std::move(name)),
      sequencer(std::make_unique<TSSequencerLegacy>()) {
    // With no wrapped track, the private sequencer and its copy track are still made; only naming
    // and merging are skipped.
    if (internalMusicTrack)
        internalMusicTrack->newMetaEvent(0, {trackNameMetaType, {this->name.begin(), this->name.end()}});
    else
        audio::log("Unable to name Track");
    // The copy track belongs to the private sequencer's sequence, which this object owns.
    initMusicTrack = sequencer->sequence->newTrack();
    // Merges the wrapped track's events from beat 0 up to its length into the copy track, starting
    // at beat 0.
    if (internalMusicTrack) internalMusicTrack->merge(0, length(), *initMusicTrack, 0);
}

TSMusicTrack::~TSMusicTrack() = default;

double TSMusicTrack::length() const {
    return internalMusicTrack ? internalMusicTrack->length() : 0;
}

bool TSMusicTrack::isEmpty() const {
    // A missing track is logged and counted as empty, so isNotEmpty is false for it.
    if (!internalMusicTrack) {
        audio::log(noTrackMessage);
        return true;
    }
    return internalMusicTrack->events().empty();
}

void TSMusicTrack::clear() {
    // Meta events are removed by type wherever they are, the name event included, and the range
    // clear then removes the rest from 0 to the length.
    clearMetaEvents();
    // An empty track skips the range clear.
    if (internalMusicTrack && isNotEmpty()) internalMusicTrack->clear(0, length());
}

void TSMusicTrack::clearMetaEvents() {
    clearHelper(sequencing::MusicEventType::meta);
}

void TSMusicTrack::clearHelper(sequencing::MusicEventType type) {
    if (!internalMusicTrack) {
        audio::log(noTrackMessage);
        return;
    }
    // Matching events are deleted and the rest stepped past, so one walk removes every event of
    // the type.
    iterateMusicTrack(internalMusicTrack, [type](double, sequencing::MusicEventType eventType, const auto&) {
        return eventType == type ? MusicEventIteratorAction::deleteEvent
                                 : MusicEventIteratorAction::nextEvent;
    });
}

void TSMusicTrack::setLength(const sequencing::Duration& duration) {
    if (!internalMusicTrack) {
        audio::log(noTrackMessage);
        return;
    }
    // Only the duration's beats are used here.
    const double length = duration.beats;
    internalMusicTrack->setLength(length);
    // An empty track needs nothing more than its new length.
    if (!isNotEmpty()) return;

    // Out to a scratch track and back, so only the events within the new length remain.
    sequencing::MusicSequence scratchSequence;
    // The scratch track belongs to a local sequence, so it is gone when this method returns.
    const auto scratch = scratchSequence.newTrack();
    // Events from beat 0 up to the new length go to the scratch track; clear() below then also
    // removes the meta events before the copy comes back.
    internalMusicTrack->copyInsert(0, length, *scratch, 0);
    clear();
    internalMusicTrack->setLength(length);
    scratch->copyInsert(0, length, *internalMusicTrack, 0);

    auto iterator = sequencing::MusicEventIterator::create(internalMusicTrack);
    for (; iterator->hasCurrentEvent(); iterator->nextEvent()) {
        const auto& event = *iterator->currentEvent();
        const auto* note = std::get_if<sequencing::MIDINoteMessage>(&event.data);
        // Non-note events and notes that end by the new length are skipped. With length 4, a note
        // at beat 3 lasting 2 ends at 5 and is cut to 1.
        if (!note || event.time + note->duration <= length) continue;
        // The note keeps its channel, number and velocity; its fourth field is written as 0 and
        // its duration runs up to the length.
        iterator->setEventInfo(sequencing::MIDINoteMessage{note->channel, note->note, note->velocity, 0,
                                                           float(length - event.time)});
    }
    // Notes copied back may have grown the length before they were shortened.
    internalMusicTrack->setLength(length);
}

void TSMusicTrack::add(std::uint8_t noteNumber, std::uint8_t velocity, const sequencing::Duration& position,
                       const sequencing::Duration& duration, std::uint8_t channel) {
    if (!internalMusicTrack) {
        audio::log(noTrackMessage);
        return;
    }
    // The note goes in at the position's beats, with its duration in beats as a float and a fourth
    // field of 0.
    internalMusicTrack->newMIDINoteEvent(position.beats,
                                         {channel, noteNumber, velocity, 0, float(duration.beats)});
}

std::vector<TSMusicTrack::TSMIDINoteMessage> TSMusicTrack::noteMessages() const {
    std::vector<TSMIDINoteMessage> notes;
    // With no wrapped track, the list is empty and nothing is logged, unlike the other methods.
    if (!internalMusicTrack) return notes;
    const auto& events = internalMusicTrack->events();
    // Note events are counted first, so the vector is sized only once.
    notes.reserve(
        std::size_t(std::count_if(events.begin(), events.end(), [](const sequencing::MusicEvent& e) {
            return e.type() == sequencing::MusicEventType::midiNoteMessage;
        })));
    // Only events whose data holds a note message are kept, in track order, each with its event
    // time.
    for (const auto& event : events)
        if (const auto* note = std::get_if<sequencing::MIDINoteMessage>(&event.data))
            notes.push_back({event.time, note->channel, note->note, note->velocity, note->duration});
    return notes;
}

} // namespace tessaly

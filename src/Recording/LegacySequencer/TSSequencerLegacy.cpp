/*
 * Owns one sequence, a player attached to it and a TSMusicTrack wrapper for each track it loads or
 * adds. Its length is the longest wrapped track at the current tempo. The tempo comes from the
 * tempo-track event just before the player's position, and setTempo rewrites the tempo track to a
 * single tempo event. The destructor releases the player before disposing of the wrapped tracks.
 */
#include "Recording/LegacySequencer/TSSequencerLegacy.h"

#include <algorithm>

#include "Recording/LegacySequencer/IterateMusicTrack.h"
#include "Recording/LegacySequencer/TSMusicTrack.h"
#include "audio/Log.h"
#include "sequencing/MusicEventIterator.h"

namespace tessaly {

namespace {
// Tempo bounds in BPM: setTempo clamps to 10-280, so 300 becomes 280 and 5 becomes 10.
constexpr double minimumTempo = 10;
constexpr double maximumTempo = 280;
// tempo() reports this when no event comes before the position.
constexpr double defaultTempo = 120;
constexpr int ticksPerQuarterNote = 480;
} // namespace

TSSequencerLegacy::TSSequencerLegacy()
    : sequence(std::make_shared<sequencing::MusicSequence>()),
      musicPlayer(std::make_shared<sequencing::MusicPlayer>()) {
    // The player is attached to the sequence here, and nothing in this file starts it.
    musicPlayer->setSequence(sequence);
}

TSSequencerLegacy::TSSequencerLegacy(const std::string& midiFileURL, std::size_t trackLimit)
    : TSSequencerLegacy() {
    // The load's result is not checked; whatever tracks the sequence holds afterwards are wrapped.
    sequence->loadMIDIFile(midiFileURL, nullptr, trackLimit);
    tracks.clear();
    for (std::size_t index = 0; index < sequence->trackCount(); ++index)
        tracks.push_back(std::make_shared<TSMusicTrack>(sequence->track(index), "InitializedTrack"));
}

TSSequencerLegacy::~TSSequencerLegacy() {
    audio::log("deinit:");
    // The player is released before any of the tracks it was attached to is disposed of.
    musicPlayer.reset();
    // Newest first, which keeps a file of thousands of tracks quick to let go of.
    for (auto track = tracks.rbegin(); track != tracks.rend(); ++track)
        sequence->disposeTrack((*track)->internalMusicTrack);
}

void TSSequencerLegacy::setLength(const sequencing::Duration& length) {
    // Each wrapper trims its own notes, while the tempo track only has its length set.
    for (const auto& track : tracks)
        track->setLength(length);
    sequence->tempoTrack()->setLength(length.beats);
}

sequencing::Duration TSSequencerLegacy::length() const {
    // Starts at 0, so a sequencer without tracks has length 0.
    double longest = 0;
    for (const auto& track : tracks)
        longest = std::max(longest, track->length());
    // Uses the default duration's sample rate and the tempo at the current position.
    return {longest, sequencing::Duration{}.sampleRate, tempo()};
}

void TSSequencerLegacy::setTempo(double bpm) {
    const double clamped = std::clamp(bpm, minimumTempo, maximumTempo);
    const auto& tempoTrack = sequence->tempoTrack();
    // Clears the range up to the longest track's length, then deletes any tempo event still left
    // beyond it. After the add, exactly one tempo event remains.
    tempoTrack->clear(0, length().beats);
    iterateMusicTrack(tempoTrack, [](double, sequencing::MusicEventType type, const auto&) {
        return type == sequencing::MusicEventType::extendedTempo ? MusicEventIteratorAction::deleteEvent
                                                                 : MusicEventIteratorAction::nextEvent;
    });
    tempoTrack->newExtendedTempoEvent(0, clamped);
}

double TSSequencerLegacy::tempo() const {
    auto iterator = sequencing::MusicEventIterator::create(sequence->tempoTrack());
    // With no iterator the result is 0, not the 120 default.
    if (!iterator) return 0;
    // After the seek, the event just before the player's position is the one in effect.
    iterator->seek(currentPosition().beats);
    if (!iterator->hasPreviousEvent()) return defaultTempo;
    iterator->previousEvent();
    const auto* tempo = std::get_if<sequencing::ExtendedTempoEvent>(&iterator->currentEvent()->data);
    // When that preceding event holds no tempo, 120 is reported.
    return tempo ? tempo->bpm : defaultTempo;
}

std::vector<std::pair<double, double>> TSSequencerLegacy::tempoEvents() const {
    std::vector<std::pair<double, double>> events;
    // The handler always steps on, so the walk only reads, collecting (beats, BPM) for tempo
    // events.
    iterateMusicTrack(sequence->tempoTrack(), [&](double time, sequencing::MusicEventType, const auto& data) {
        if (const auto* tempo = std::get_if<sequencing::ExtendedTempoEvent>(&data))
            events.emplace_back(time, tempo->bpm);
        return MusicEventIteratorAction::nextEvent;
    });
    return events;
}

bool TSSequencerLegacy::isPlaying() const {
    return musicPlayer && musicPlayer->isPlaying();
}

sequencing::Duration TSSequencerLegacy::currentPosition() const {
    // The position is 0 when there is no player.
    return {musicPlayer ? musicPlayer->time() : 0};
}

std::shared_ptr<TSMusicTrack> TSSequencerLegacy::addTrack(const std::string& name) {
    // New tracks are appended, so back() is the one just made, with its name event written by the
    // wrapper.
    tracks.push_back(std::make_shared<TSMusicTrack>(sequence->newTrack(), name));
    return tracks.back();
}

std::optional<std::string> TSSequencerLegacy::genData() const {
    // A failure is logged and the empty result is still returned.
    auto data = sequence->createMIDIFileData(ticksPerQuarterNote);
    if (!data) audio::log("error creating MusicSequence Data");
    return data;
}

} // namespace tessaly

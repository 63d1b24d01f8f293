// Playback of a take: one work item on the main queue per event, each timed by the gap to
// the next event.

#include "Recording/Takes/Recording.h"

#include "Sound/Sampler/Sampler.h"
#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"

#include <algorithm>

namespace tessaly {

namespace {

void post(const char* name, const Recording* take) {
    foundation::NotificationCenter::defaultCenter().post(name, take);
}

// Pedal events make no sound here; only note starts and stops reach the shared sampler.
void sound(const RecordingEvent& event) {
    if (event.kind == RecordingEvent::Kind::noteOn)
        Sampler::shared().playNote(event.note, event.velocity);
    else if (event.kind == RecordingEvent::Kind::noteOff)
        Sampler::shared().stopNote(event.note);
}

} // namespace

void Recording::startPlayback() {
    if (events.empty()) return;
    // The take's own shared pointer in `playing` keeps it alive while playback runs, until
    // stopSteps clears it.
    playing = shared_from_this();
    isPlaying = true;
    post(recordingStartedPlaying, this);
    playEvent(0);
}

void Recording::playEvent(std::size_t index) {
    // Stopped playback or an index past the end ends the chain of steps.
    if (!isPlaying || index >= events.size()) return;
    // A copy: the take may be the one being recorded, and sounding the event appends to it.
    const RecordingEvent event = events[index];
    sound(event);
    currentEventPlayTimestamp = foundation::now();
    currentEvent = event;
    if (index + 1 >= events.size()) {
        // Holds the take alive through stopSteps, which drops `playing`, which may be its last
        // other owner.
        const auto keep = shared_from_this();
        post(recordingDidPlayToEnd, this);
        stopSteps();
        post(recordingStoppedPlaying, this);
        return;
    }
    // Each step owns the take and is kept in nextPlaybackAction so that stopping or seeking can
    // cancel it.
    auto step = std::make_shared<foundation::DispatchWorkItem>(
        [take = shared_from_this(), index] { take->playEvent(index + 1); });
    nextPlaybackAction = step;
    // The delay is the gap between timestamps: events at 1.0 and 1.25 seconds put 0.25 between
    // their steps.
    foundation::DispatchQueue::main().asyncAfter(events[index + 1].timestamp - event.timestamp,
                                                 [step] { step->perform(); });
}

void Recording::stopPlayback() {
    const auto keep = shared_from_this();
    stopSteps();
    post(recordingStoppedPlaying, this);
}

void Recording::seek(double seconds) {
    const auto keep = shared_from_this();
    if (nextPlaybackAction) nextPlaybackAction->cancel();
    // Notes from the old position are silenced before playing on from the first event at or after
    // `seconds`.
    stopSoundingNotes();
    const auto next = std::find_if(events.begin(), events.end(),
                                   [seconds](const RecordingEvent& e) { return e.timestamp >= seconds; });
    if (next != events.end()) {
        playEvent(static_cast<std::size_t>(next - events.begin()));
        return;
    }
    stopSteps();
    post(recordingStoppedPlaying, this);
}

void Recording::stopSteps() {
    playing = nullptr;
    isPlaying = false;
    if (nextPlaybackAction) nextPlaybackAction->cancel();
    currentEvent.reset();
    stopSoundingNotes();
}

void Recording::stopSoundingNotes() {
    Sampler& sampler = Sampler::shared();
    // All 128 notes the sampler marks as playing are stopped, not only those this take started.
    for (int note = 0; note < 128; ++note)
        if (sampler.currentlyPlayedNote[std::size_t(note)]) sampler.stopNote(note);
}

} // namespace tessaly

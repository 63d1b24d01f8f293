/*
 * Appends note starts and stops to the current take, if there is one, each stamped with that
 * take's clock, and can set both of these functions as the sampler's note hooks.
 */
#include "Recording/Takes/RecordingCapture.h"

#include "Recording/Takes/Recording.h"
#include "Sound/Sampler/Sampler.h"

namespace tessaly {

void captureNoteOn(int note, double velocity) {
    if (const auto& take = Recording::current)
        take->events.push_back(RecordingEvent::noteOn(take->currentTime(), note, velocity));
}

void captureNoteOff(int note) {
    if (const auto& take = Recording::current)
        take->events.push_back(RecordingEvent::noteOff(take->currentTime(), note));
}

void captureNotesIntoCurrentRecording(Sampler& sampler) {
    // Assigning replaces whatever hooks were set before.
    sampler.hooks.recordNoteOn = captureNoteOn;
    sampler.hooks.recordNoteOff = captureNoteOff;
}

} // namespace tessaly

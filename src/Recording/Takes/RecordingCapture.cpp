#include "Recording/Takes/RecordingCapture.h"

#include "Recording/Takes/Recording.h"
#include "Sound/Sampler/Sampler.h"

namespace tessaly {

void captureNotesIntoCurrentRecording(Sampler& sampler) {
    sampler.hooks.recordNoteOn = [](int note, double velocity) {
        if (const auto& take = Recording::current)
            take->events.push_back(RecordingEvent::noteOn(take->currentTime(), note, velocity));
    };
    sampler.hooks.recordNoteOff = [](int note) {
        if (const auto& take = Recording::current)
            take->events.push_back(RecordingEvent::noteOff(take->currentTime(), note));
    };
}

} // namespace tessaly

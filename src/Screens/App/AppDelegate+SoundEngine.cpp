// The delegate ties the sound engine to the parts above it.
#include "Screens/App/AppDelegate.h"

#include "Recording/Takes/RecordingCapture.h"
#include "Screens/MainViewController.h"
#include "Sound/Sampler/Sampler.h"

namespace tessaly {

// The sound engine's calls into the later parts: audio back after an idle stop, the take being
// recorded and the idle timer's sense of activity. The keyboard's instrument is tied in by
// MainView::make.
void AppDelegate::connectSoundEngine() {
    auto& hooks = Sampler::shared().hooks;
    hooks.restoreAudio = [] {
        if (auto* controller = currentViewController()) controller->restoreAudio();
    };
    captureNotesIntoCurrentRecording(Sampler::shared());
    hooks.recordNoteOn = [capture = hooks.recordNoteOn](int note, double velocity) {
        if (auto* controller = currentViewController()) controller->noteWasPlayed();
        if (capture) capture(note, velocity);
    };
}

} // namespace tessaly

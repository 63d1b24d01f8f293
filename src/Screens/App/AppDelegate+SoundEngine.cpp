// The one place where the application ties the sound engine to the parts above it.
#include "Screens/App/AppDelegate.h"

#include "Keyboard/MainView.h"
#include "Recording/Takes/RecordingCapture.h"
#include "Screens/MainViewController.h"
#include "Sound/Sampler/Sampler.h"

namespace tessaly {

// Every hook of the sampler front, set together: audio back after an idle stop, the keyboard's
// instrument while no player is loaded, and each note into the take being recorded, a note start
// also being activity for the idle timer.
void AppDelegate::connectSoundEngine() {
    auto& hooks = Sampler::shared().hooks;
    hooks.restoreAudio = [] {
        if (auto* controller = currentViewController()) controller->restoreAudio();
    };
    hooks.mainViewInstrument = []() -> std::shared_ptr<Instrument> {
        auto mainView = MainView::shared();
        return mainView ? mainView->instrument() : nullptr;
    };
    hooks.recordNoteOn = [](int note, double velocity) {
        if (auto* controller = currentViewController()) controller->noteWasPlayed();
        captureNoteOn(note, velocity);
    };
    hooks.recordNoteOff = captureNoteOff;
}

} // namespace tessaly

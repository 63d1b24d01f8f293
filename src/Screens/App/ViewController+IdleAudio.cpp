// The controller stops the sound after long idleness and brings it back before the next note.
#include "Screens/App/ViewController.h"

#include "Keyboard/MainView.h"
#include "Sound/MIDIListener.h"
#include "Sound/Sampler/Sampler.h"

#include "audio/io/EngineManager.h"
#include "foundation/Timer.h"
#include "ui/Time.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tessaly {

namespace {

constexpr double sleepTimerInterval = 600;
constexpr double idleLimit = 540;
// Tests of the whole application shorten the idle period (in seconds) through this variable;
// the limit keeps its share of the period.
constexpr const char* idlePeriodVariable = "TESSALY_IDLE_PERIOD_SECONDS";

double idleScale() {
    static const double scale = [] {
        const char* text = std::getenv(idlePeriodVariable);
        char* end = nullptr;
        const double seconds = text ? std::strtod(text, &end) : 0;
        return text && end != text && seconds > 0 && std::isfinite(seconds) ? seconds / sleepTimerInterval
                                                                            : 1.0;
    }();
    return scale;
}

} // namespace

void ViewController::startSleepTimer() {
    if (sleepTimeoutTimer) return;
    std::weak_ptr<ViewController> weak = sharedAs<ViewController>();
    sleepTimeoutTimer =
        foundation::Timer::scheduledTimer(sleepTimerInterval * idleScale(), true, [weak](foundation::Timer&) {
            if (auto self = weak.lock()) self->sleepTimerFired();
        });
}

void ViewController::noteWasPlayed() {
    lastNoteTime_ = ui::absoluteTime();
}

double ViewController::lastActivityTime() const {
    return std::max(mainView ? mainView->lastTouchTime : 0.0, lastNoteTime_);
}

void ViewController::sleepTimerFired() {
    if (!mainView) return;
    if (!(ui::absoluteTime() - lastActivityTime() > idleLimit * idleScale())) return;
    if (engineHasOutput()) {
        stopAudioForIdle();
    } else if (!applicationIsActive()) {
        if (sleepTimeoutTimer) sleepTimeoutTimer->invalidate();
        sleepTimeoutTimer = nullptr;
    }
}

// The player stays with its sound, so the next note brings the same instrument back at once.
void ViewController::stopAudioForIdle() {
    Sampler::shared().stopOutput();
    closeMIDIService();
    if (sleepTimeoutTimer) sleepTimeoutTimer->invalidate();
    sleepTimeoutTimer = nullptr;
}

void ViewController::restoreAudio() {
    if (!engineHasOutput()) Sampler::shared().restoreOutput();
    audio::EngineManager::start();
    if (midiListener && !midiListener->midi) midiListener->start();
    startSleepTimer();
}

} // namespace tessaly

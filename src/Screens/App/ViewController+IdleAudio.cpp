// The controller stops the sound after long idleness and brings it back before the next note.
#include "Screens/App/ViewController.h"

#include "Keyboard/MainView.h"
#include "Players/Player.h"
#include "Sound/MIDIListener.h"
#include "Sound/Sampler/Sampler.h"

#include "audio/io/EngineManager.h"
#include "foundation/Timer.h"
#include "ui/Time.h"

#include <algorithm>

namespace tessaly {

namespace {

constexpr double sleepTimerInterval = 600;
constexpr double idleLimit = 540;

} // namespace

void ViewController::startSleepTimer() {
    if (sleepTimeoutTimer) return;
    std::weak_ptr<ViewController> weak = sharedAs<ViewController>();
    sleepTimeoutTimer =
        foundation::Timer::scheduledTimer(sleepTimerInterval, true, [weak](foundation::Timer&) {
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
    if (!(ui::absoluteTime() - lastActivityTime() > idleLimit)) return;
    if (engineHasOutput()) {
        stopAudioForIdle();
    } else if (!applicationIsActive()) {
        if (sleepTimeoutTimer) sleepTimeoutTimer->invalidate();
        sleepTimeoutTimer = nullptr;
    }
}

// The player stays, so the next note brings the same instrument back.
void ViewController::stopAudioForIdle() {
    audio::EngineManager::stop();
    audio::EngineManager::setOutput(nullptr);
    closeMIDIService();
    if (sleepTimeoutTimer) sleepTimeoutTimer->invalidate();
    sleepTimeoutTimer = nullptr;
}

void ViewController::restoreAudio() {
    auto& sampler = Sampler::shared();
    if (!engineHasOutput()) {
        if (auto instrument = sampler.currentInstrument()) {
            sampler.currentPlayer = playerForInstrument(*instrument);
            audio::EngineManager::setOutput(
                sampler.currentPlayer->loadInstrument(sampler.currentInstrument()));
            sampler.currentPlayer->setTranspose(sampler.transpose);
        }
    }
    audio::EngineManager::start();
    if (midiListener && !midiListener->midi) midiListener->start();
    startSleepTimer();
}

} // namespace tessaly

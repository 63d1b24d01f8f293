// The controller's answers to the application's life cycle: background, foreground and becoming
// active, each acted on once however many times it is reported.
#include "Screens/App/ViewController.h"

#include "Keyboard/MainView.h"
#include "Screens/Toast.h"
#include "Sound/MIDIListener.h"
#include "Sound/Sampler/Sampler.h"
#include "Support/SystemUtils.h"

#include "audio/io/AudioSession.h"
#include "audio/io/EngineManager.h"
#include "foundation/DispatchQueue.h"
#include "ui/Application.h"
#include "ui/Time.h"

#include <cmath>

namespace tessaly {

namespace {

constexpr double repeatGuardSeconds = 0.1;
constexpr double audioSessionRetryDelay = 1.0;
constexpr double statusToastDelay = 0.4;

const std::string mutedToastText = "Audio is muted";
const std::string transposeToastPrefix = "Transpose: ";

// One guard per handler: a repeat within 0.1 s (the application and the delegate report the
// same change) is ignored.
struct RepeatGuard {
    std::optional<double> lastActed;
    bool pass() {
        double now = ui::absoluteTime();
        if (lastActed && !(now - *lastActed > repeatGuardSeconds)) return false;
        lastActed = now;
        return true;
    }
};
RepeatGuard backgroundGuard, foregroundGuard, activeGuard;

bool setUpAudioSession() {
    auto& session = audio::AudioSession::sharedInstance();
    bool category =
        session.setCategory(audio::AudioSession::Category::playback, audio::AudioSession::Mode::defaultMode,
                            audio::AudioSession::mixWithOthers);
    return session.setActive(true) && category;
}

} // namespace

void resetLifeCycleRepeatGuards() {
    backgroundGuard = foregroundGuard = activeGuard = {};
}

bool ViewController::engineHasOutput() {
    return audio::EngineManager::output() != nullptr;
}

bool ViewController::applicationIsActive() {
    return ui::Application::shared().applicationState() == ui::ApplicationState::active;
}

void ViewController::handleDidEnterBackground() {
    if (!backgroundGuard.pass()) return;
    if (!isMIDIConnected()) {
        // The instrument stays loaded, so coming back reopens the output at once and reads nothing.
        Sampler::shared().stopOutput();
        closeMIDIService();
    }
}

void ViewController::handleWillEnterForeground() {
    if (!foregroundGuard.pass()) return;
    if (setUpAudioSession()) return;
    std::weak_ptr<ViewController> weak = sharedAs<ViewController>();
    delay(audioSessionRetryDelay, foundation::DispatchQueue::main(), [weak] {
        if (auto self = weak.lock()) self->retryAudioSession();
    });
}

void ViewController::retryAudioSession() {
    // A second failure leaves the application without an active session; the output device
    // does not depend on it on a desktop, so sound still goes on.
    setUpAudioSession();
}

void ViewController::handleDidBecomeActive() {
    if (!activeGuard.pass()) return;
    if (!engineHasOutput() || !audio::EngineManager::isRunning()) bringSoundBack();
    if (midiListener && !midiListener->midi) midiListener->start();
    std::weak_ptr<ViewController> weak = sharedAs<ViewController>();
    delay(statusToastDelay, foundation::DispatchQueue::main(), [weak] {
        if (auto self = weak.lock()) self->showAudioStatusToast();
    });
    startSleepTimer();
}

// The output reopens once, now: the instrument that plays (or is about to load) comes back at once,
// so a key pressed meanwhile sounds as soon as the output is open. Only at launch, when nothing is
// loaded yet, does the start instrument load.
void ViewController::bringSoundBack() {
    auto instrument = mainView ? mainView->instrument() : startInstrument();
    if (!instrument) return;
    if (Sampler::shared().holdsInstrument(*instrument))
        restoreAudio();
    else
        Sampler::shared().loadInstrument(instrument, startInstrumentLoaded());
}

std::optional<std::string> audioStatusText(double outputVolume, double transpose) {
    if (outputVolume == 0) return mutedToastText;
    if (transpose == 0) return std::nullopt;
    long long whole = (long long)std::trunc(transpose);
    return transposeToastPrefix + (transpose > 0 ? "+" : "") + std::to_string(whole);
}

void ViewController::showAudioStatusToast() {
    if (auto text = audioStatusText(audio::AudioSession::sharedInstance().outputVolume(),
                                    Sampler::shared().transposeSemitones()))
        Toast::showOnMain(*text);
}

} // namespace tessaly

// The controller's life-cycle, audio, input and take handling.
#include "Screens/App/ViewController.h"

#include "Keyboard/KeyView.h"
#include "Keyboard/KeyboardView.h"
#include "Keyboard/MainView.h"
#include "Keyboard/Scrollbar.h"
#include "Keyboard/SustainPedalView.h"
#include "Players/Player.h"
#include "Recording/RecordIndicator.h"
#include "Recording/Takes/Recording.h"
#include "Screens/App/HardwareKeys.h"
#include "Screens/Toast.h"
#include "Screens/Utilities/ViewUtilities.h"
#include "Sound/MIDIListener.h"
#include "Sound/Sampler/Sampler.h"
#include "Sound/Settings.h"
#include "Support/SystemUtils.h"

#include "audio/io/AudioSession.h"
#include "audio/io/EngineManager.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Timer.h"
#include "ui/Application.h"
#include "ui/TextField.h"
#include "ui/Time.h"

#include <cmath>

namespace tessaly {

namespace {

// Every spacing below is in seconds; the sleep timer fires every 600 s and stops audio once no
// activity is seen for more than 540 s, so one idle firing normally suffices.
constexpr double repeatGuardSeconds = 0.1;
constexpr double audioSessionRetryDelay = 1.0;
constexpr double statusToastDelay = 0.4;
constexpr double sleepTimerInterval = 600;
constexpr double idleLimit = 540;
constexpr double screenEdgesTimerInterval = 0.2;
constexpr double keyboardInUseSeconds = 1.2;
constexpr double indicatorFadeDuration = 0.2;
constexpr double shortTakeSeconds = 4.0;

const std::string mutedToastText = "Audio is muted";
const std::string transposeToastPrefix = "Transpose: ";
const std::string recordingTitlePlaceholder = "Recording title";
const std::string saveTitle = "Save";
const std::string deleteTitle = "Delete";
const std::string cancelTitle = "Cancel";
const std::string deleteRecordingQuestion = "Delete recording?";

// One guard per handler: a repeat within 0.1 s (the application and the delegate report the
// same change) is ignored.
struct RepeatGuard {
    // Empty until the first pass; calls that are turned away leave it unchanged, so the window
    // runs from the last call that acted.
    std::optional<double> lastActed;
    bool pass() {
        double now = ui::absoluteTime();
        // A repeat exactly 0.1 s after is also ignored. Example: an act at 10.00 s blocks a call
        // at 10.05 s (0.05 is not above 0.1); a call at 10.20 s passes and becomes the new
        // reference.
        if (lastActed && !(now - *lastActed > repeatGuardSeconds)) return false;
        lastActed = now;
        return true;
    }
};
// Shared by every controller in the process, which is why tests reset them.
RepeatGuard backgroundGuard, foregroundGuard, activeGuard;

bool engineHasOutput() {
    return audio::EngineManager::output() != nullptr;
}

bool applicationIsActive() {
    return ui::Application::shared().applicationState() == ui::ApplicationState::active;
}

// Asks for playback that mixes with other audio, then activates the session.
bool setUpAudioSession() {
    auto& session = audio::AudioSession::sharedInstance();
    bool category =
        session.setCategory(audio::AudioSession::Category::playback, audio::AudioSession::Mode::defaultMode,
                            audio::AudioSession::mixWithOthers);
    // Activation is tried even when the category could not be set; the result is true only if both
    // calls succeeded.
    return session.setActive(true) && category;
}

} // namespace

void resetLifeCycleRepeatGuards() {
    // Assigning empty guards clears each remembered time, so the next event of every kind passes.
    backgroundGuard = foregroundGuard = activeGuard = {};
}

// ---- life cycle

void ViewController::handleDidEnterBackground() {
    // With a MIDI device connected, the engine and the MIDI service stay up; otherwise both are
    // stopped.
    if (!backgroundGuard.pass()) return;
    if (!isMIDIConnected()) {
        Sampler::shared().stopEngine();
        closeMIDIService();
    }
    // The timer is cleared as well as invalidated, because startScreenEdgesTimer does nothing
    // while one is set.
    if (updateOfScreenEdgesTimer) updateOfScreenEdgesTimer->invalidate();
    updateOfScreenEdgesTimer = nullptr;
}

void ViewController::handleWillEnterForeground() {
    if (!foregroundGuard.pass()) return;
    // A session set up at the first try needs no retry; otherwise one more attempt follows after a
    // second.
    if (setUpAudioSession()) return;
    // The block holds the controller only weakly: if the controller is gone by then, no retry
    // runs.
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
    // With no output or a stopped engine, the sound engine is rebuilt from the initial instrument,
    // either the stored one or the grand piano.
    if (!engineHasOutput() || !audio::EngineManager::isRunning())
        if (auto instrument = initialInstrument()) Sampler::shared().loadInstrument(instrument);
    // A listener whose MIDI service was closed (its midi is null) is started again.
    if (midiListener && !midiListener->midi) midiListener->start();
    std::weak_ptr<ViewController> weak = sharedAs<ViewController>();
    // The toast follows 0.4 s after activation.
    delay(statusToastDelay, foundation::DispatchQueue::main(), [weak] {
        if (auto self = weak.lock()) self->showAudioStatusToast();
    });
    // Both starters return early when their timer already exists, so repeated activations do not
    // stack timers.
    startScreenEdgesTimer();
    startSleepTimer();
}

// Keys held while the window loses focus never come up here: their notes end now.
void ViewController::handleWillResignActive() {
    releaseHardwareKeyNotes();
}

void ViewController::releaseHardwareKeyNotes() {
    // The set is emptied before any note stops; clear leaves the moved-from set in a known empty
    // state.
    auto held = std::move(heldHardwareKeys_);
    heldHardwareKeys_.clear();
    for (int key : held)
        if (auto note = noteForHardwareKey(key)) Sampler::shared().stopNote(*note);
}

// Examples: volume 0 gives "Audio is muted" whatever the transposition; transpose 3.7 truncates to
// 3, giving "Transpose: +3"; transpose -2.5 gives "Transpose: -2", the minus sign coming from
// to_string.
std::optional<std::string> audioStatusText(double outputVolume, double transpose) {
    if (outputVolume == 0) return mutedToastText;
    if (transpose == 0) return std::nullopt;
    long long whole = (long long)std::trunc(transpose);
    return transposeToastPrefix + (transpose > 0 ? "+" : "") + std::to_string(whole);
}

void ViewController::showAudioStatusToast() {
    if (auto text =
            audioStatusText(audio::AudioSession::sharedInstance().outputVolume(), Settings::transpose()))
        Toast::showOnMain(*text);
}

// ---- MIDI

void ViewController::startMIDIListener() {
    // The delegate is set before start so that input changes reach midiInputsDidChange.
    midiListener = MIDIListener::create();
    midiListener->delegate = std::static_pointer_cast<MIDIListenerDelegate>(sharedAs<ViewController>());
    midiListener->start();
}

// False with no listener at all.
bool ViewController::isMIDIConnected() const {
    return midiListener && midiListener->isConnected();
}

void ViewController::closeMIDIService() {
    // Setting midi to null is what handleDidBecomeActive and restoreAudio look for to restart the
    // listener.
    if (!midiListener || !midiListener->midi) return;
    midiListener->midi->closeAllInputs();
    midiListener->midi->removeAllListeners();
    midiListener->midi = nullptr;
}

// Once no input is left, the engine stops only while the application is not active; the MIDI
// service closes either way.
void ViewController::midiInputsDidChange() {
    if (isMIDIConnected()) return;
    if (!applicationIsActive()) Sampler::shared().stopEngine();
    closeMIDIService();
}

// ---- idle

void ViewController::startSleepTimer() {
    // At most one timer; it repeats every 600 s until stopAudioForIdle or sleepTimerFired clears
    // it.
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
    // The later of the last keyboard touch and the last played note; 0 when neither has happened.
    return std::max(mainView ? mainView->lastTouchTime : 0.0, lastNoteTime_);
}

void ViewController::sleepTimerFired() {
    if (!mainView) return;
    // Example: last touch at 100 s and a firing at 700 s gives 600 s idle, above 540, so audio
    // stops; a note at 300 s would give 400 s and nothing happens.
    if (!(ui::absoluteTime() - lastActivityTime() > idleLimit)) return;
    // With output present, audio stops, which also ends this timer. With no output and an inactive
    // application, only the timer ends; while active, it keeps running.
    if (engineHasOutput()) {
        stopAudioForIdle();
    } else if (!applicationIsActive()) {
        if (sleepTimeoutTimer) sleepTimeoutTimer->invalidate();
        sleepTimeoutTimer = nullptr;
    }
}

void ViewController::stopAudioForIdle() {
    // Dropping the output makes engineHasOutput false, so restoreAudio and handleDidBecomeActive
    // rebuild the player.
    audio::EngineManager::stop();
    audio::EngineManager::setOutput(nullptr);
    closeMIDIService();
    // Both timers are cleared so that their start functions can create them again later.
    for (auto* timer : {&updateOfScreenEdgesTimer, &sleepTimeoutTimer}) {
        if (*timer) (*timer)->invalidate();
        *timer = nullptr;
    }
}

void ViewController::restoreAudio() {
    auto& sampler = Sampler::shared();
    // Only a missing output gets a new player for the current instrument; the sampler's
    // transposition is applied to it again, since a new player starts without one.
    if (!engineHasOutput()) {
        if (auto instrument = sampler.currentInstrument()) {
            sampler.currentPlayer = playerForInstrument(*instrument);
            audio::EngineManager::setOutput(
                sampler.currentPlayer->loadInstrument(sampler.currentInstrument()));
            sampler.currentPlayer->setTranspose(sampler.transpose);
        }
    }
    // The engine starts whether or not the output was rebuilt.
    audio::EngineManager::start();
    if (midiListener && !midiListener->midi) midiListener->start();
    startSleepTimer();
    startScreenEdgesTimer();
}

// ---- screen edges

void ViewController::startScreenEdgesTimer() {
    // Runs only when the setting is on, and never twice; every 0.2 s it has the system ask
    // preferredScreenEdges again.
    if (!Settings::deferSystemGestures() || updateOfScreenEdgesTimer) return;
    std::weak_ptr<ViewController> weak = sharedAs<ViewController>();
    updateOfScreenEdgesTimer =
        foundation::Timer::scheduledTimer(screenEdgesTimerInterval, true, [weak](foundation::Timer&) {
            if (auto self = weak.lock()) self->setNeedsUpdateOfScreenEdgesDeferringSystemGestures();
        });
}

// Example: landscape, setting on, last touch 0.5 s ago, scrollbar on screen gives top, left and
// bottom; portrait or the setting off gives left only.
std::set<ScreenEdge> ViewController::preferredScreenEdges() const {
    if (!Settings::deferSystemGestures() || !Settings::isLandscape() || !MainView::shared())
        return {ScreenEdge::left};
    auto& played = Sampler::shared().currentlyPlayedNote;
    // currentlyPlayedNote holds one flag per note; any set flag counts as sounding.
    bool sounding = std::find(played.begin(), played.end(), true) != played.end();
    bool inUse = ui::absoluteTime() - MainView::shared()->lastTouchTime < keyboardInUseSeconds || sounding;
    // The scrollbar counts as shown only while it is in a view hierarchy.
    bool scrollbarShown = scrollbar && scrollbar->superview();
    if (inUse)
        return scrollbarShown ? std::set{ScreenEdge::top, ScreenEdge::left, ScreenEdge::bottom}
                              : std::set{ScreenEdge::left, ScreenEdge::bottom};
    return scrollbarShown ? std::set{ScreenEdge::top, ScreenEdge::left} : std::set{ScreenEdge::left};
}

// ---- hardware keys

namespace {

// Runs `act` with the key and its note for every press of the call on a key of the table;
// returns whether there was one.
template <class Act> bool forEachHardwareKey(const ui::PressSet& presses, Act act) {
    bool matched = false;
    for (auto& press : presses)
        if (auto note = noteForHardwareKey(press.keyCode)) {
            matched = true;
            act(press.keyCode, *note);
        }
    return matched;
}

} // namespace

// Presses off the table reach the base class only when no press in the set matched.
void ViewController::pressesBegan(const ui::PressSet& presses, ui::Event* event) {
    bool matched = forEachHardwareKey(presses, [this](int key, int note) {
        // Remembered so that release, the pedal and loss of focus can find the key's note.
        heldHardwareKeys_.insert(key);
        Sampler::shared().playNote(note, hardwareKeyVelocity);
    });
    if (!matched) ui::ViewController::pressesBegan(presses, event);
}

void ViewController::pressesEnded(const ui::PressSet& presses, ui::Event* event) {
    bool matched = forEachHardwareKey(presses, [this](int key, int note) {
        // A key that went down while the keys were elsewhere (an alert) plays nothing on release.
        if (heldHardwareKeys_.erase(key)) Sampler::shared().stopNote(note);
    });
    if (!matched) ui::ViewController::pressesEnded(presses, event);
}

// ---- pedal

void ViewController::releaseUnheldNotes() {
    // While the pedal is highlighted, every note keeps sounding.
    if (auto pedal = SustainPedalView::shared(); pedal && pedal->isHighlighted()) return;
    // One flag per MIDI note 0 to 127: a note stays if an on-screen key still has its touch or a
    // hardware key holds it.
    std::array<bool, 128> held{};
    if (mainView)
        for (auto& row : mainView->keyboardViews)
            for (auto& [note, key] : row->keyViews)
                if (note >= 0 && note < 128 && !key->touch.expired()) held[size_t(note)] = true;
    for (int key : heldHardwareKeys_)
        if (auto note = noteForHardwareKey(key)) held[size_t(*note)] = true;
    auto& sampler = Sampler::shared();
    // Only notes that are sounding and held by nothing are stopped.
    for (int note = 0; note < 128; ++note)
        if (!held[size_t(note)] && sampler.currentlyPlayedNote[size_t(note)]) sampler.stopNote(note);
}

// ---- takes

void ViewController::startRecording() {
    // A take still current is saved before the new one replaces it.
    if (Recording::current) Recording::current->save();
    Recording::current = Recording::create();
    if (recordIndicator) recordIndicator->startBlinking();
}

void ViewController::stopRecording() {
    Recording::stopSoundingNotes();
    releaseHardwareKeyNotes();
    if (recordIndicator) {
        recordIndicator->isBlinking = false;
        recordIndicator->setEnabled(false);
        recordIndicator->removeAllLayerAnimations();
        // The copy keeps the indicator alive for the animation block even if the member changes.
        auto indicator = recordIndicator;
        ui::View::animate(indicatorFadeDuration, 0, ui::allowUserInteraction | ui::beginFromCurrentState,
                          [indicator] { indicator->clearColor(); });
    }
    auto take = Recording::current;
    if (!take) return;
    // A take with no events is dropped without any question.
    if (take->events.empty()) {
        Recording::current = nullptr;
        return;
    }
    askWhatToDoWithTake();
}

// The save-or-delete alert. A save that fails (the take reports why in an alert of its own)
// keeps the take current and asks again.
void ViewController::askWhatToDoWithTake() {
    auto take = Recording::current;
    if (!take) return;
    auto alert = ui::AlertController::make("", std::nullopt, ui::AlertControllerStyle::alert);
    std::weak_ptr<ui::TextField> nameField;
    alert->addTextField([&](ui::TextField& field) {
        field.setText(take->name());
        field.setPlaceholder(recordingTitlePlaceholder);
        field.setAutocapitalizationType(ui::TextAutocapitalization::sentences);
        field.setClearButtonMode(ui::TextFieldViewMode::always);
    });
    // Only one field was added, so the first is the name field; held weakly, it gives an empty
    // name once gone.
    nameField = alert->textFields().front();
    std::weak_ptr<ViewController> weak = sharedAs<ViewController>();
    // Names the take from the field and saves it; on failure the alert comes back.
    auto saveNamed = [weak, nameField, take]() -> bool {
        auto field = nameField.lock();
        take->setName(field ? field->text() : "");
        if (take->save()) return true;
        if (auto self = weak.lock()) self->askWhatToDoWithTake();
        return false;
    };
    alert->addAction(
        {saveTitle, ui::AlertActionStyle::defaultStyle, [take, saveNamed](const ui::AlertAction&) {
             // The take stays current unless the save succeeded; a failed save has already brought
             // the alert back.
             if (saveNamed()) Recording::current = nullptr;
         }});
    alert->addAction(
        {deleteTitle, ui::AlertActionStyle::destructive, [weak, take, saveNamed](const ui::AlertAction&) {
             // Example: 4.0 s is not above 4, so the take is dropped straight away; at 4.1 s it is
             // first saved under the field's name and then confirmed.
             if (!(take->duration() > shortTakeSeconds)) {
                 Recording::current = nullptr;
                 return;
             }
             if (!saveNamed()) return;
             auto top = topViewController();
             showActionSheet(deleteRecordingQuestion, top ? top->view() : nullptr,
                             {cancelTitle, ui::AlertActionStyle::cancel,
                              [weak](const ui::AlertAction&) {
                                  // Cancel runs stopRecording again; the saved take is still
                                  // current and has events, so the alert is shown once more.
                                  if (auto self = weak.lock()) self->stopRecording();
                              }},
                             {deleteTitle, ui::AlertActionStyle::destructive, [take](const ui::AlertAction&) {
                                  // Confirmed deletion removes the saved file and leaves no take
                                  // current.
                                  take->deleteFile();
                                  Recording::current = nullptr;
                              }});
         }});
    present(alert, true);
}

} // namespace tessaly

#pragma once

#include "Screens/MainViewController.h"
#include "Sound/MIDIListenerDelegate.h"
#include "Sound/Sampler/Sampler.h"

#include "ui/Geometry.h"

#include <memory>
#include <optional>
#include <set>
#include <string>

namespace foundation {
class Timer;
}

namespace tessaly {

class Instrument;
class MainView;
class MenuView;
class MIDIListener;
class RecordIndicatorView;
class Scrollbar;
class SustainPedalView;

// The application's one view controller: it builds the keyboard screen (scrollbar, keyboard,
// pedal, record indicator) whenever its view's size changes, and its behaviours live in files
// named after them: the life cycle, MIDI inputs, the idle stop and audio restore, the side menu,
// the hardware keys, the sustain pedal and the takes (ViewController+<Behaviour>.cpp).
// Main thread only.
class ViewController : public MainViewController, public MIDIListenerDelegate {
public:
    ViewController();

    std::shared_ptr<MainView> mainView;
    std::shared_ptr<Scrollbar> scrollbar;
    std::shared_ptr<MenuView> menuView;
    std::shared_ptr<RecordIndicatorView> recordIndicator;
    std::shared_ptr<SustainPedalView> sustainPedalView;
    std::shared_ptr<MIDIListener> midiListener;
    std::shared_ptr<foundation::Timer> sleepTimeoutTimer;
    ui::Rect layedOutFrame;

    // ---- building the screen (ViewController.cpp)
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void mainViewChanged();
    void updateScrollbar() override;
    void layoutControls() override;
    // The stored instrument, else the grand piano of the resources.
    static std::shared_ptr<Instrument> initialInstrument();
    static std::shared_ptr<Instrument> storedInstrument();
    static std::shared_ptr<Instrument> grandPiano();
    ui::Rect scrollbarFrame() const;
    ui::Rect mainViewFrame() const;
    // A window resize rebuilds the screen once the size has stayed put this long.
    static constexpr double rebuildDebounce = 0.15;

    // ---- life cycle (ViewController+LifeCycle.cpp)
    void handleDidEnterBackground() override;
    void handleWillEnterForeground() override;
    void handleDidBecomeActive() override;
    void showAudioStatusToast();

    // ---- the side menu (ViewController+Menu.cpp)
    // Replaces the side menu with a new one, closed off the left edge, then sets up the record
    // indicator on the next turn of the main queue.
    void setupMenuView();
    // 0.27 of the view's width, at least 200 points, and 44 more on a notched phone in landscape.
    double menuWidth() const;

    // ---- MIDI inputs (ViewController+MIDIInputs.cpp)
    void midiInputsDidChange() override;

    // ---- the idle stop and audio restore (ViewController+IdleAudio.cpp)
    void restoreAudio() override;
    void startSleepTimer();
    void sleepTimerFired();
    // A note went through the sound engine (keys, hardware keys, take playback): activity for
    // the idle timer.
    void noteWasPlayed() override;
    double lastActivityTime() const;

    // ---- hardware keys (ViewController+HardwareKeys.cpp)
    bool canBecomeFirstResponder() const override { return true; }
    void pressesBegan(const ui::PressSet& presses, ui::Event* event) override;
    void pressesEnded(const ui::PressSet& presses, ui::Event* event) override;
    // Keys held while the window loses focus never come up here: their notes end then.
    void handleWillResignActive();

    // ---- sustain pedal (ViewController+SustainPedal.cpp)
    void releaseUnheldNotes();

    // ---- takes (ViewController+Recording.cpp)
    void startRecording() override;
    void stopRecording() override;

private:
    void buildViews();
    std::shared_ptr<Instrument> startInstrument();
    // Told how the start instrument's load went: a failure falls back to the grand piano.
    Sampler::LoadCompletion startInstrumentLoaded();
    void startInstrumentFailed(const InstrumentLoadFailure& failure);
    void showStartInstrumentToast(const InstrumentLoadFailure& failure);
    void scheduleRebuildCheck(ui::Rect seen);
    void rebuildIfSettled(ui::Rect seen);
    void setupRecordIndicator();
    void retryAudioSession();
    void bringSoundBack();
    void startMIDIListener();
    void closeMIDIService();
    bool isMIDIConnected() const;
    void stopAudioForIdle();
    void releaseHardwareKeyNotes();
    void askWhatToDoWithTake();
    void beginTake();
    // The stopped take is saved or dropped: none is current, and a take asked for meanwhile starts.
    void takeSettled();
    static bool engineHasOutput();
    static bool applicationIsActive();

    std::shared_ptr<Instrument> startInstrument_;
    std::optional<ui::Rect> pendingBounds_;
    double lastNoteTime_ = 0;
    bool startTakeWhenSettled_ = false;
    std::set<int> heldHardwareKeys_;
};

// What the audio status toast says: "Audio is muted" at volume 0, else the transposition in
// whole semitones ("Transpose: +3"); nothing when neither applies.
std::optional<std::string> audioStatusText(double outputVolume, double transpose);

// Tests start from no remembered life-cycle event.
void resetLifeCycleRepeatGuards();

} // namespace tessaly

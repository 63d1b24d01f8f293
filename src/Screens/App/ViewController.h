#pragma once

#include "Sound/MIDIListenerDelegate.h"

#include "ui/Geometry.h"
#include "ui/ViewController.h"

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
class MIDIListener;
class RecordIndicatorView;
class Scrollbar;
class SustainPedalView;

enum class ScreenEdge { top, left, bottom, right };

// The application's one view controller: it builds the keyboard screen (scrollbar, keyboard,
// pedal, record indicator) whenever its view's size changes, ties the sound engine to the
// application's life cycle, plays notes from the hardware keyboard and runs the start and stop
// of a take. Main thread only.
class ViewController : public ui::ViewController, public MIDIListenerDelegate {
public:
    ViewController();
    ~ViewController() override;

    std::shared_ptr<MainView> mainView;
    std::shared_ptr<Scrollbar> scrollbar;
    std::shared_ptr<RecordIndicatorView> recordIndicator;
    std::shared_ptr<SustainPedalView> sustainPedalView;
    std::shared_ptr<MIDIListener> midiListener;
    std::shared_ptr<foundation::Timer> updateOfScreenEdgesTimer;
    std::shared_ptr<foundation::Timer> sleepTimeoutTimer;
    ui::Rect layedOutFrame;
    bool scrollbarVisible;

    // ---- building the screen
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void mainViewChanged();
    void updateScrollbar();
    void layoutControls();
    static std::shared_ptr<Instrument> initialInstrument();
    ui::Rect scrollbarFrame() const;
    ui::Rect mainViewFrame() const;

    // ---- life cycle and audio
    void handleDidEnterBackground();
    void handleWillEnterForeground();
    void handleDidBecomeActive();
    void handleWillResignActive();
    void midiInputsDidChange() override;
    void restoreAudio();
    void startScreenEdgesTimer();
    void startSleepTimer();
    void sleepTimerFired();
    void showAudioStatusToast();
    std::set<ScreenEdge> preferredScreenEdges() const;
    // A note went through the sound engine (keys, hardware keys, take playback): activity for
    // the idle timer.
    void noteWasPlayed();
    double lastActivityTime() const;

    // ---- input
    bool canBecomeFirstResponder() const override { return true; }
    void pressesBegan(const ui::PressSet& presses, ui::Event* event) override;
    void pressesEnded(const ui::PressSet& presses, ui::Event* event) override;
    void releaseUnheldNotes();

    // ---- takes
    void startRecording();
    void stopRecording();

    // A window resize rebuilds the screen once the size has stayed put this long.
    static constexpr double rebuildDebounce = 0.15;

private:
    void buildViews();
    void scheduleRebuildCheck(ui::Rect seen);
    void rebuildIfSettled(ui::Rect seen);
    void setupRecordIndicator();
    void startMIDIListener();
    void closeMIDIService();
    bool isMIDIConnected() const;
    void stopAudioForIdle();
    void retryAudioSession();
    void releaseHardwareKeyNotes();
    void askWhatToDoWithTake();

    std::optional<ui::Rect> pendingBounds_;
    double lastNoteTime_ = 0;
    std::set<int> heldHardwareKeys_;
};

// What the audio status toast says: "Audio is muted" at volume 0, else the transposition in
// whole semitones ("Transpose: +3"); nothing when neither applies.
std::optional<std::string> audioStatusText(double outputVolume, double transpose);

// The one view controller, set when its view loads; null before.
ViewController* currentViewController();
// Tests start from no controller and no remembered life-cycle event.
void resetCurrentViewController();
void resetLifeCycleRepeatGuards();

} // namespace tessaly

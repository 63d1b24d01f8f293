/*
 * Test fixture that starts the piano application in-process on the manual clock, with a counting
 * offline sound driver and a fake MIDI service put in place before launch. SetUp installs these
 * replacements and clears process-wide singletons, and TearDown clears them again so one test's
 * state never reaches the next. launch builds the application, delegate and window, activates it
 * and steps 0.3 s. step then drives time in 50 ms slices, each running the main queue, animations
 * and display links. The query helpers read back sounding notes, toasts, alerts and rendered audio
 * for the assertions.
 */
#pragma once

#include "Keyboard/MainView.h"
#include "Keyboard/PianoApplication.h"
#include "Keyboard/Scrollbar.h"
#include "Keyboard/SustainPedalView.h"
#include "Players/SamplePlayer.h"
#include "Recording/RecordIndicator.h"
#include "Recording/Takes/Recording.h"
#include "Screens/App/AppDelegate.h"
#include "Screens/App/ViewController.h"
#include "Screens/Toast.h"
#include "Sound/MIDIListener.h"
#include "Sound/SampleFiles.h"

#include "tests/TestSupport/Sampler/SoundTestEnvironment.h"

#include "foundation/NotificationCenter.h"
#include "midi/MIDIService.h"
#include "ui/AlertController.h"
#include "ui/Animator.h"
#include "ui/Appearance.h"
#include "ui/DisplayLink.h"
#include "ui/KeyframeAnimation.h"
#include "ui/Screen.h"
#include "ui/TextField.h"
#include "ui/Time.h"
#include "ui/Window.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <vector>

namespace tessaly {

// HID usage codes: noteForHardwareKey maps 14 to note 60, the thirteenth of its nineteen keys (48
// + 12), and maps 29 to no note.
constexpr int keyK = 14, keyZ = 29;

// A MIDI service whose inputs a test sets.
class FakeMIDIService : public midi::MIDIService {
public:
    // Returned unchanged by inputNames; a test assigns it before launch to choose how many inputs
    // the application sees.
    std::vector<std::string> names;
    std::vector<std::string> inputNames() override { return names; }
    void openInput(const std::string&) override {}
    void closeAllInputs() override {}
    void addListener(std::weak_ptr<midi::MIDIServiceListener>) override {}
    void removeAllListeners() override {}
};

// The offline sound card, counting how often the output (re)opens.
class CountingDriver : public audio::OfflineDriver {
public:
    // Raised on every start before handing over to the offline driver, so a test compares it
    // before and after a state change to tell whether the output reopened.
    int starts = 0;
    bool start(audio::AudioEngine& engine, const audio::AudioFormat& format,
               foundation::Error* error) override {
        ++starts;
        return OfflineDriver::start(engine, format, error);
    }
};

// The application as the binary starts it, on the manual clock, the offline sound driver and a
// 1024 × 768 screen.
class AppTest : public SoundTestEnvironment {
protected:
    // The base sound environment is set up first; the counting driver then replaces its driver on
    // the shared engine, and the MIDI factory hands out the one fake for the whole test.
    void SetUp() override {
        SoundTestEnvironment::SetUp();
        // counting keeps the concrete type so tests can read starts; driver points to the same
        // object.
        counting = std::make_shared<CountingDriver>();
        driver = counting;
        audio::EngineManager::engine().setDriver(driver);
        midiService = std::make_shared<FakeMIDIService>();
        midi::MIDIService::setFactory([this] { return midiService; });
        ui::Animator::shared().reset();
        // Globals that a previous test's application may have left behind are cleared before
        // anything launches.
        resetCurrentViewController();
        resetLifeCycleRepeatGuards();
        SustainPedalView::resetShared();
        Recording::current = nullptr;
        ui::Screen::main().configure({1024, 768}, 1);
    }
    // Every global that SetUp or the launched application touched is cleared before the base tears
    // the sound environment down last.
    void TearDown() override {
        Recording::current = nullptr;
        ui::Application::setShared(nullptr);
        ui::DisplayLink::removeAll();
        ui::Animator::shared().reset();
        midi::MIDIService::setFactory(nullptr);
        resetCurrentViewController();
        SamplePlayer::shared()->setSampleAddedObserver(nullptr);
        SoundTestEnvironment::TearDown();
    }
    // Launches, and waits until the piano's notes are all in (they load on background queues).
    void launchWithThePianoLoaded() {
        // Shared ownership captured by value keeps the counter alive for the observer, which may
        // run on background loading queues.
        auto added = std::make_shared<std::atomic<int>>(0);
        SamplePlayer::shared()->setSampleAddedObserver([added](int, const std::string&) { ++*added; });
        launch();
        const auto piano = ViewController::grandPiano();
        // One observer call is expected per audio file in the piano's directory; the ASSERT ends
        // the test if waitFor gives up before they have all arrived.
        const auto samples = int(audioFiles(piano->directory, false).size());
        ASSERT_TRUE(waitFor([&] { return added->load() == samples; }));
        // Removed so later sample loads no longer reach the counter.
        SamplePlayer::shared()->setSampleAddedObserver(nullptr);
    }
    void launch() {
        // A fresh application on every call, so a test that calls setShared(nullptr) can launch
        // again in a loop.
        ui::Application::setShared(std::make_shared<PianoApplication>());
        delegate = std::make_shared<AppDelegate>();
        app().setDelegate(delegate);
        app().finishLaunching();
        window = app().keyWindow();
        window->layoutIfNeeded();
        // Not owned; null if the current view controller is not a ViewController.
        controller = dynamic_cast<ViewController*>(currentViewController());
        app().setApplicationState(ui::ApplicationState::active);
        // Activation time, the base from which the idle tests place their timer firings.
        activatedAt = ui::absoluteTime();
        step(0.3); // MIDI listener, the record indicator, the piano's load
    }
    ui::Application& app() { return ui::Application::shared(); }
    // Example: step(0.12) advances 0.05, 0.05, then 0.02. The 1e-9 tolerance stops summed slices
    // that land a hair below the target, such as six 0.05 steps toward 0.3, from adding one more
    // near-zero slice.
    void step(double seconds) {
        const double slice = 0.05;
        for (double done = 0; done < seconds - 1e-9; done += slice) {
            advance(std::min(slice, seconds - done));
            foundation::DispatchQueue::main().runDue();
            // Each slice moves the clock first, then runs due main-queue work, then animations and
            // display links at the new time, and lays out last so the layout sees what they
            // changed.
            ui::Animator::shared().step(clock->now());
            ui::DisplayLink::tickAll(clock->now(), 1.0 / 60);
            if (window) window->layoutIfNeeded();
        }
    }
    void key(ui::PressPhase phase, int code) { app().deliverPress({phase, code, "", ui::uptime()}); }
    bool sounding(int note) { return Sampler::shared().currentlyPlayedNote[size_t(note)]; }
    // Null when nothing is presented or the presented controller is not an alert.
    std::shared_ptr<ui::AlertController> shownAlert() {
        return std::dynamic_pointer_cast<ui::AlertController>(controller->presentedViewController());
    }
    // Only direct subviews of the window that are Toast views are counted.
    std::vector<std::string> toastTexts() {
        std::vector<std::string> texts;
        for (auto& view : window->subviews())
            if (auto toast = std::dynamic_pointer_cast<Toast::View>(view)) texts.push_back(toast->text());
        return texts;
    }
    // The messages of the alerts shown, bottom to top.
    std::vector<std::string> alertMessages() {
        std::vector<std::string> messages;
        // Follows the chain of presented controllers to its end, passing through any that are not
        // alerts; an alert without a message adds an empty string.
        for (auto shown = controller->presentedViewController(); shown;
             shown = shown->presentedViewController())
            if (auto alert = std::dynamic_pointer_cast<ui::AlertController>(shown))
                messages.push_back(alert->message().value_or(""));
        return messages;
    }
    // The left channel of the next frames the sound card plays.
    std::vector<float> played(int64_t frames) { return driver->render(frames)[0]; }
    int bufferFrames() const { return audio::EngineManager::engine().format().bufferFrames; }
    void resize(double w, double h) {
        // The origin stays at 0,0; only the size changes.
        window->setFrame({0, 0, w, h});
        window->layoutIfNeeded();
    }

    std::shared_ptr<CountingDriver> counting;
    std::shared_ptr<FakeMIDIService> midiService;
    std::shared_ptr<AppDelegate> delegate;
    std::shared_ptr<ui::Window> window;
    ViewController* controller = nullptr;
    double activatedAt = 0;
};

} // namespace tessaly

/*
 * End-to-end tests of the launched piano application through AppTest, covering launch and use
 * counting with review requests, the Inbox import, orientation notifications, layout and the
 * debounced rebuild, life-cycle handling of the audio output, idle sleep, hardware keys,
 * instrument fallbacks, and audio continuity across resizing and backgrounding. Time moves only
 * through advance or step, so each timer is checked at exact edges, such as 0.49 s against 0.5 s.
 * Tests that loop over cases clear the shared application and the life-cycle guards and advance a
 * second between launches, so each case starts fresh.
 */
#include "tests/Screens/App/AppFixture.h"
#include "tests/TestSupport/PitchMeasure.h"

#include "Screens/App/ImportQueue.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <future>

namespace tessaly {
namespace {

TEST_F(AppTest, LaunchPreparesTheProcessAndCountsAfterHalfASecond) {
    // The defaults are reset so the launch count of 2 set next is the only stored value.
    foundation::UserDefaults::resetStandard();
    foundation::UserDefaults::standard().setInteger(launchCountKey, 2);
    // The launch steps are done by hand rather than through launch(), so the count can be read
    // before finishLaunching and while it is still unchanged at 0.49 s.
    ui::Application::setShared(std::make_shared<PianoApplication>());
    delegate = std::make_shared<AppDelegate>();
    EXPECT_EQ(delegate->launchCount, 2);
    app().setDelegate(delegate);
    app().finishLaunching();
    app().setApplicationState(ui::ApplicationState::active);
    EXPECT_EQ(ui::Appearance::tintColor(), ui::Color::systemPink());
    EXPECT_TRUE(foundation::UserDefaults::standard().objectForKey("showScrollbar").has_value());
    EXPECT_EQ(audio::AudioSession::sharedInstance().category(), audio::AudioSession::Category::playback);
    EXPECT_EQ(app().keyWindow(), delegate->window);
    app().keyWindow()->layoutIfNeeded();
    EXPECT_NE(currentViewController(), nullptr);
    advance(0.49);
    EXPECT_EQ(delegate->launchCount, 2);
    // The count goes from 2 to 3 exactly 0.5 s after activation and is written to the defaults at
    // the same time.
    advance(0.01);
    EXPECT_EQ(delegate->launchCount, 3);
    EXPECT_EQ(foundation::UserDefaults::standard().integerForKey(launchCountKey), 3);
    EXPECT_EQ(delegate->reviewRequestCount(), 0u); // the third launch

    // Uses: 0.3 s after each return to the foreground; the fifth makes a review due.
    delegate->useCount = 4;
    // A background and active round trip starts the 0.3 s use timer; useCount goes from 4 to 5 at
    // 0.3 s, and reaching 5 requests one review.
    app().setApplicationState(ui::ApplicationState::background);
    app().setApplicationState(ui::ApplicationState::active);
    advance(0.29);
    EXPECT_EQ(delegate->useCount, 4);
    advance(0.01);
    EXPECT_EQ(delegate->useCount, 5);
    EXPECT_EQ(foundation::UserDefaults::standard().integerForKey(useCountKey), 5);
    EXPECT_EQ(delegate->reviewRequestCount(), 1u);
}

TEST_F(AppTest, FourthLaunchIsDueForAReview) {
    // A stored 3 becomes 4 at this launch and requests one review, while the 2 to 3 launch above
    // requested none.
    foundation::UserDefaults::standard().setInteger(launchCountKey, 3);
    launch();
    step(0.3);
    EXPECT_EQ(delegate->launchCount, 4);
    EXPECT_EQ(delegate->reviewRequestCount(), 1u);
}

// The Inbox holds a MIDI file and a text file. After the deferred step, Take.midi appears in
// Documents as Take.mid, while notes.txt stays where it was and is named in exactly one toast.
TEST_F(AppTest, InboxFilesAreTakenInAtTheDeferredStep) {
    std::filesystem::create_directories(documents() + "/Inbox");
    std::ofstream(documents() + "/Inbox/Take.midi") << "MThd";
    std::ofstream(documents() + "/Inbox/notes.txt") << "x";
    launch();
    step(0.3);
    // The copies are made off the main thread; what they report comes back on the main queue.
    std::promise<void> imported;
    delegate->imports().afterImports([&] { imported.set_value(); });
    // Blocks until the background copies are done; step(0.05) then runs the reports they posted to
    // the main queue.
    imported.get_future().wait();
    step(0.05);
    EXPECT_TRUE(std::filesystem::exists(documents() + "/Take.mid"));
    EXPECT_TRUE(std::filesystem::exists(documents() + "/Inbox/notes.txt"));
    // What stays in the Inbox is named.
    std::vector<std::string> toasts;
    for (const auto& view : window->subviews())
        if (auto toast = std::dynamic_pointer_cast<Toast::View>(view)) toasts.push_back(toast->text());
    EXPECT_EQ(std::count_if(toasts.begin(), toasts.end(),
                            [](const std::string& text) {
                                return text.rfind("\u201cnotes.txt\u201d was not imported", 0) == 0;
                            }),
              1);
    // A file that already lies inside Documents is refused and yields false.
    EXPECT_FALSE(delegate->openImportedFile(documents() + "/Take.mid")); // inside Documents
}

TEST_F(AppTest, ATurnedDisplayPostsBothOrientationNotificationsInOrder) {
    launch();
    std::vector<std::string> posted;
    auto& center = foundation::NotificationCenter::defaultCenter();
    for (const auto* name :
         {&willChangeStatusBarOrientationNotification, &didChangeStatusBarOrientationNotification})
        center.addObserver(*name, nullptr, [&](const foundation::Notification& n) {
            // The expected strings carry no suffix, so neither notification may carry an object.
            posted.push_back(n.name + (n.object ? " with object" : ""));
        });
    // The two orientation changes together must produce exactly one will/did pair, in that order.
    app().setStatusBarOrientation(ui::InterfaceOrientation::landscapeRight);
    app().setStatusBarOrientation(ui::InterfaceOrientation::landscapeLeft);
    EXPECT_EQ(posted,
              (std::vector<std::string>{"willChangeStatusBarOrientation", "didChangeStatusBarOrientation"}));
}

TEST_F(AppTest, ScreenFramesFollowTheWindowSize) {
    Settings::setShowScrollbar(true);
    launch();
    struct Case {
        double w, h;
        ui::Rect bar, keyboard;
    };
    // Example: at 1024×768 the bar is 90 high and the keyboard starts at 97, filling 768 − 97 =
    // 671; at 667×375 the bar is 64 high and the keyboard starts at 68, filling 375 − 68 = 307.
    for (auto c : {Case{1024, 768, {0, 0, 1024, 90}, {0, 97, 1024, 671}},
                   Case{667, 375, {0, 0, 667, 64}, {0, 68, 667, 307}}}) {
        resize(c.w, c.h);
        // Waits just past the debounce so the rebuild for the new size has run.
        step(ViewController::rebuildDebounce + 0.1);
        ASSERT_TRUE(controller->scrollbar);
        EXPECT_EQ(controller->scrollbar->frame(), c.bar) << c.w;
        EXPECT_EQ(controller->mainView->frame(), c.keyboard) << c.w;
    }
    // Hiding the scrollbar directly lets the keyboard take the whole 667×375 and removes the
    // scrollbar view.
    controller->scrollbarVisible = false;
    controller->updateScrollbar();
    controller->layoutControls();
    EXPECT_EQ(controller->mainView->frame(), ui::Rect(0, 0, 667, 375));
    EXPECT_EQ(controller->scrollbar, nullptr);
}

TEST_F(AppTest, ResizingRebuildsOnceTheSizeSettles) {
    launch();
    auto first = controller->mainView;
    // Two resizes 50 ms apart: 0.15 s after the first, the main view is still the same object;
    // after another 0.3 s it has been rebuilt once, for the last size.
    resize(900, 600);
    step(0.05);
    resize(800, 500);
    step(0.1);
    EXPECT_EQ(controller->mainView, first);
    step(0.3);
    EXPECT_NE(controller->mainView, first);
    EXPECT_EQ(controller->layedOutFrame, ui::Rect(0, 0, 800, 500));
}

TEST_F(AppTest, RecordIndicatorSitsBesideThePedalAndKeepsBlinkingAcrossARebuild) {
    Settings::setShowSustainPedal(true);
    launch();
    ASSERT_TRUE(controller->recordIndicator);
    // A 24×24 indicator 12 points from the top and right edges: x = 1024 − 24 − 12 = 988.
    EXPECT_EQ(controller->recordIndicator->frame(), ui::Rect(1024 - 24 - 12, 12, 24, 24));
    EXPECT_EQ(controller->recordIndicator->zPosition(), 10);
    // The indicator must survive the rebuild that the resize triggers, still blinking and still
    // carrying its keyframe animation.
    controller->startRecording();
    resize(800, 600);
    step(0.5);
    ASSERT_TRUE(controller->recordIndicator);
    EXPECT_TRUE(controller->recordIndicator->isBlinking);
    EXPECT_TRUE(ui::hasKeyframeAnimation(*controller->recordIndicator));
}

TEST_F(AppTest, LifeCycleHandlersIgnoreARepeatWithinATenthOfASecond) {
    launch();
    ASSERT_TRUE(audio::EngineManager::output());
    controller->handleDidEnterBackground();
    EXPECT_FALSE(audio::EngineManager::output());
    // After the output is released, the sampler's instrument must still be the main view's.
    EXPECT_EQ(Sampler::shared().currentInstrument(), controller->mainView->instrument())
        << "the front's fallback";
    controller->restoreAudio();
    advance(0.09);
    // This repeat comes 0.09 s after the handled call and is ignored. The next one comes 0.11 s
    // after the handled call but only 0.02 s after this ignored one, and it is handled, so the 0.1
    // s window counts from the last handled call.
    controller->handleDidEnterBackground(); // within 0.1 s
    EXPECT_TRUE(audio::EngineManager::output());
    advance(0.02);
    controller->handleDidEnterBackground();
    EXPECT_FALSE(audio::EngineManager::output());
}

TEST_F(AppTest, BackgroundKeepsSoundOnlyWithMoreThanOneMIDIInput) {
    // Backgrounding keeps the engine running and the listener's midi set only when there are two
    // inputs; with zero or one input both stop.
    for (size_t inputs : {0u, 1u, 2u}) {
        midiService->names.assign(inputs, "input");
        launch();
        ASSERT_TRUE(controller->midiListener);
        app().setApplicationState(ui::ApplicationState::background);
        EXPECT_EQ(audio::EngineManager::isRunning(), inputs == 2) << inputs << " inputs";
        EXPECT_EQ(controller->midiListener->midi != nullptr, inputs == 2);
        // Clearing the application and guards and advancing a second lets the next case launch
        // fresh.
        ui::Application::setShared(nullptr);
        resetLifeCycleRepeatGuards();
        advance(1);
    }
}

TEST_F(AppTest, IdleForMoreThan540SecondsStopsAudioAndTheNextNoteBringsItBack) {
    launch();
    // firing(n) is the nth idle check, 600 s apart from activation. stepTo jumps to an absolute
    // time and runs only due main-queue work, with no animations or display links.
    auto firing = [&](int n) { return activatedAt + 600.0 * n; };
    auto stepTo = [&](double t) {
        advance(t - ui::absoluteTime());
        foundation::DispatchQueue::main().runDue();
    };
    // Last touch exactly 540 s before the first check is not more than 540, so the output stays.
    controller->mainView->lastTouchTime = firing(1) - 540;
    stepTo(firing(1));
    EXPECT_TRUE(audio::EngineManager::output()) << "540 s: nothing";
    // At 541 s idle the output is released and the timer cleared, but the player is kept; the next
    // note restores the output, starts the engine and arms the timer again.
    controller->mainView->lastTouchTime = firing(2) - 541;
    stepTo(firing(2));
    EXPECT_FALSE(audio::EngineManager::output());
    EXPECT_FALSE(controller->sleepTimeoutTimer);
    EXPECT_TRUE(Sampler::shared().currentPlayer) << "the player stays for the next note";
    Sampler::shared().playNote(60, 0.9);
    EXPECT_TRUE(audio::EngineManager::output());
    EXPECT_TRUE(audio::EngineManager::isRunning());
    EXPECT_TRUE(controller->sleepTimeoutTimer);
}

TEST_F(AppTest, HardwareKeysPlayCountAsActivityAndNeverOutliveTheFocus) {
    launch();
    double before = controller->lastActivityTime();
    // Advancing 5 s makes the key's activity time strictly later than the earlier value.
    advance(5);
    key(ui::PressPhase::began, keyK);
    EXPECT_TRUE(sounding(60));
    EXPECT_GT(controller->lastActivityTime(), before);
    key(ui::PressPhase::ended, keyK);
    EXPECT_FALSE(sounding(60));
    // Z maps to no note, so no note may sound.
    key(ui::PressPhase::began, keyZ);
    EXPECT_EQ(std::count(Sampler::shared().currentlyPlayedNote.begin(),
                         Sampler::shared().currentlyPlayedNote.end(), true),
              0);

    key(ui::PressPhase::began, keyK);
    // Losing focus must silence a key that is still held down.
    app().setApplicationState(ui::ApplicationState::inactive); // focus lost
    EXPECT_FALSE(sounding(60));
}

TEST_F(AppTest, AudioStatusTexts) {
    // Zero volume takes precedence over transpose; zero transpose with sound gives no text; the
    // sign is always written; 2.75 is shown as +2, with the fraction dropped.
    EXPECT_EQ(audioStatusText(0, 3), "Audio is muted");
    EXPECT_EQ(audioStatusText(0.5, 0), std::nullopt);
    EXPECT_EQ(audioStatusText(0.5, 3), "Transpose: +3");
    EXPECT_EQ(audioStatusText(0.5, -2), "Transpose: -2");
    EXPECT_EQ(audioStatusText(0.5, 2.75), "Transpose: +2");
}

double rmsOf(const std::vector<float>& signal) {
    return pitch_measure::rms(signal);
}

TEST_F(AppTest, ResizingKeepsAHeldNoteSoundingAndLoadsNothing) {
    launchWithThePianoLoaded();
    const auto instrument = controller->mainView->instrument();
    const auto output = audio::EngineManager::output();
    const int starts = counting->starts;
    key(ui::PressPhase::began, keyK);
    // The held note's level over 4096 frames is the reference; after the rebuild it must stay
    // above 30 % of this.
    const double before = rmsOf(played(4096));
    ASSERT_GT(before, 0.01);
    resize(800, 500);
    step(ViewController::rebuildDebounce + 0.5);
    ASSERT_EQ(controller->layedOutFrame, ui::Rect(0, 0, 800, 500));
    EXPECT_EQ(controller->mainView->instrument(), instrument) << "the instrument is not read again";
    EXPECT_EQ(audio::EngineManager::output(), output) << "nothing is loaded again";
    EXPECT_EQ(counting->starts, starts) << "the output never reopens";
    EXPECT_GT(rmsOf(played(4096)), 0.3 * before) << "the held note sounds on";
    key(ui::PressPhase::ended, keyK);
}

TEST_F(AppTest, ComingBackFromTheBackgroundReopensTheOutputOnceAndAKeySoundsAtOnce) {
    launchWithThePianoLoaded();
    const auto output = audio::EngineManager::output();
    // Backgrounding stops the engine; returning must start the driver exactly once, and a key must
    // then be audible within two buffers and keep sounding through a further second with no second
    // start.
    app().setApplicationState(ui::ApplicationState::background);
    EXPECT_FALSE(audio::EngineManager::isRunning());
    step(1);
    const int starts = counting->starts;
    app().setApplicationState(ui::ApplicationState::active);
    EXPECT_EQ(counting->starts, starts + 1);
    EXPECT_EQ(audio::EngineManager::output(), output) << "the instrument stayed loaded";
    key(ui::PressPhase::began, keyK);
    EXPECT_GT(rmsOf(played(2 * bufferFrames())), 0.01) << "the key sounds as soon as the output is open";
    step(1);
    EXPECT_EQ(counting->starts, starts + 1) << "no second reopen";
    EXPECT_GT(rmsOf(played(4096)), 0.01) << "the note was not cut";
    key(ui::PressPhase::ended, keyK);
}

TEST_F(AppTest, TheFirstNoteAfterTheIdleStopIsInTheOutputWithinTwoBuffers) {
    launchWithThePianoLoaded();
    // Last touch 541 s before the first idle check at activatedAt + 600, so that check stops the
    // output.
    controller->mainView->lastTouchTime = activatedAt + 600 - 541;
    advance(activatedAt + 600 - ui::absoluteTime());
    ASSERT_FALSE(audio::EngineManager::output());
    key(ui::PressPhase::began, keyK);
    ASSERT_TRUE(audio::EngineManager::isRunning());
    const double rate = audio::EngineManager::engine().format().sampleRate;
    // The note must appear within two buffers plus 1 ms of frames; for example, with 48000 Hz and
    // 256-frame buffers that is 512 + 48 = 560 frames, with onset above 1e-3.
    const auto out = played(2 * bufferFrames() + int64_t(0.001 * rate));
    const auto onset = std::find_if(out.begin(), out.end(), [](float x) { return std::abs(x) > 1e-3f; });
    EXPECT_NE(onset, out.end()) << "the note is in the output within two buffers and a millisecond";
    key(ui::PressPhase::ended, keyK);
}

TEST_F(AppTest, AStartInstrumentThatCannotLoadFallsBackToThePianoWithOneToast) {
    struct Case {
        std::string file, content, message;
    };
    // A damaged bank, a file that is not a sound bank, and a missing file, which is not written
    // because its content is empty. Each must yield one toast with the suffix, no alert, the piano
    // in both view and sampler, the defaults rewritten to the piano's path, and a running engine.
    for (const Case& c : {Case{"Broken.sf2", "RIFF....sfbk garbage", "Broken.sf2: damaged"},
                          Case{"Notes.sf2", "my notes", "Notes.sf2: not a sound bank"},
                          Case{"Gone.sf2", "", "Gone.sf2: not found"}}) {
        std::filesystem::create_directories(documents());
        if (!c.content.empty()) std::ofstream(documents() + "/" + c.file) << c.content;
        // The stored path uses the ${documents} placeholder rather than the absolute directory.
        foundation::UserDefaults::standard().setString(instrumentDefaultsKey, "${documents}/" + c.file);
        launch();
        step(1);
        const auto piano = ViewController::grandPiano();
        EXPECT_EQ(toastTexts(), std::vector<std::string>{c.message + ". The grand piano plays instead."});
        EXPECT_TRUE(alertMessages().empty()) << c.file;
        EXPECT_EQ(controller->mainView->instrument()->directory, piano->directory) << c.file;
        EXPECT_EQ(Sampler::shared().currentInstrument()->directory, piano->directory) << c.file;
        EXPECT_EQ(foundation::UserDefaults::standard().stringForKey(instrumentDefaultsKey),
                  pathWithPlaceholders(piano->directory))
            << c.file;
        EXPECT_TRUE(audio::EngineManager::isRunning()) << c.file;
        ui::Application::setShared(nullptr);
        resetLifeCycleRepeatGuards();
        // The sampler is reset as well, since the launch loaded an instrument into it.
        Sampler::resetShared();
        advance(1);
    }
}

TEST_F(AppTest, AChosenInstrumentThatCannotLoadIsNamedInOneAlertAndThePianoPlaysOn) {
    // A broken instrument chosen after launch is reported in one titled alert, not a toast; the
    // piano, the output object and the stored default all stay as they were.
    launch();
    const auto piano = controller->mainView->instrument();
    const auto output = audio::EngineManager::output();
    std::ofstream(home + "/Broken.sf2") << "RIFF....sfbk garbage";
    controller->mainView->setInstrument(Instrument::fromPath(home + "/Broken.sf2"));
    step(1);
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"Broken.sf2: damaged"});
    EXPECT_EQ(shownAlert()->title(), "Error loading instrument");
    EXPECT_EQ(controller->mainView->instrument(), piano);
    EXPECT_EQ(audio::EngineManager::output(), output);
    EXPECT_EQ(foundation::UserDefaults::standard().stringForKey(instrumentDefaultsKey),
              pathWithPlaceholders(piano->directory));
}

} // namespace
} // namespace tessaly

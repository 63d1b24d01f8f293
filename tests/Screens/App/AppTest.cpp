#include "Keyboard/MainView.h"
#include "Keyboard/PianoApplication.h"
#include "Keyboard/Scrollbar.h"
#include "Keyboard/SustainPedalView.h"
#include "Recording/RecordIndicator.h"
#include "Recording/Takes/Recording.h"
#include "Screens/App/AppDelegate.h"
#include "Screens/App/ImportQueue.h"
#include "Screens/App/ViewController.h"
#include "Screens/Toast.h"
#include "Sound/MIDIListener.h"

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

#include <filesystem>
#include <future>

namespace tessaly {
namespace {

constexpr int keyK = 14, keyZ = 29;

// A MIDI service whose inputs a test sets.
class FakeMIDIService : public midi::MIDIService {
public:
    std::vector<std::string> names;
    std::vector<std::string> inputNames() override { return names; }
    void openInput(const std::string&) override {}
    void closeAllInputs() override {}
    void addListener(std::weak_ptr<midi::MIDIServiceListener>) override {}
    void removeAllListeners() override {}
};

// The application as the binary starts it, on the manual clock, the offline sound driver and a
// 1024 × 768 screen.
class AppTest : public SoundTestEnvironment {
protected:
    void SetUp() override {
        SoundTestEnvironment::SetUp();
        midiService = std::make_shared<FakeMIDIService>();
        midi::MIDIService::setFactory([this] { return midiService; });
        ui::Animator::shared().reset();
        resetCurrentViewController();
        resetLifeCycleRepeatGuards();
        SustainPedalView::resetShared();
        Recording::current = nullptr;
        ui::Screen::main().configure({1024, 768}, 1);
    }
    void TearDown() override {
        Recording::current = nullptr;
        ui::Application::setShared(nullptr);
        ui::DisplayLink::removeAll();
        ui::Animator::shared().reset();
        midi::MIDIService::setFactory(nullptr);
        resetCurrentViewController();
        SoundTestEnvironment::TearDown();
    }
    void launch() {
        ui::Application::setShared(std::make_shared<PianoApplication>());
        delegate = std::make_shared<AppDelegate>();
        app().setDelegate(delegate);
        app().finishLaunching();
        window = app().keyWindow();
        window->layoutIfNeeded();
        controller = dynamic_cast<ViewController*>(currentViewController());
        app().setApplicationState(ui::ApplicationState::active);
        activatedAt = ui::absoluteTime();
        step(0.3); // MIDI listener, the record indicator, the piano's load
    }
    ui::Application& app() { return ui::Application::shared(); }
    void step(double seconds) {
        const double slice = 0.05;
        for (double done = 0; done < seconds - 1e-9; done += slice) {
            advance(std::min(slice, seconds - done));
            foundation::DispatchQueue::main().runDue();
            ui::Animator::shared().step(clock->now());
            ui::DisplayLink::tickAll(clock->now(), 1.0 / 60);
            if (window) window->layoutIfNeeded();
        }
    }
    void key(ui::PressPhase phase, int code) { app().deliverPress({phase, code, "", ui::uptime()}); }
    bool sounding(int note) { return Sampler::shared().currentlyPlayedNote[size_t(note)]; }
    std::shared_ptr<ui::AlertController> shownAlert() {
        return std::dynamic_pointer_cast<ui::AlertController>(controller->presentedViewController());
    }
    void resize(double w, double h) {
        window->setFrame({0, 0, w, h});
        window->layoutIfNeeded();
    }

    std::shared_ptr<FakeMIDIService> midiService;
    std::shared_ptr<AppDelegate> delegate;
    std::shared_ptr<ui::Window> window;
    ViewController* controller = nullptr;
    double activatedAt = 0;
};

TEST_F(AppTest, LaunchPreparesTheProcessAndCountsAfterHalfASecond) {
    foundation::UserDefaults::resetStandard();
    foundation::UserDefaults::standard().setInteger(launchCountKey, 2);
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
    advance(0.01);
    EXPECT_EQ(delegate->launchCount, 3);
    EXPECT_EQ(foundation::UserDefaults::standard().integerForKey(launchCountKey), 3);
    EXPECT_EQ(delegate->reviewRequestCount(), 0u); // the third launch

    // Uses: 0.3 s after each return to the foreground; the fifth makes a review due.
    delegate->useCount = 4;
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
    foundation::UserDefaults::standard().setInteger(launchCountKey, 3);
    launch();
    step(0.3);
    EXPECT_EQ(delegate->launchCount, 4);
    EXPECT_EQ(delegate->reviewRequestCount(), 1u);
}

TEST_F(AppTest, InboxFilesAreTakenInAtTheDeferredStep) {
    std::filesystem::create_directories(documents() + "/Inbox");
    std::ofstream(documents() + "/Inbox/Take.midi") << "MThd";
    std::ofstream(documents() + "/Inbox/notes.txt") << "x";
    launch();
    step(0.3);
    // The copies are made off the main thread; what they report comes back on the main queue.
    std::promise<void> imported;
    delegate->imports().afterImports([&] { imported.set_value(); });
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
    EXPECT_FALSE(delegate->openImportedFile(documents() + "/Take.mid")); // inside Documents
}

TEST_F(AppTest, ATurnedDisplayPostsBothOrientationNotificationsInOrder) {
    launch();
    std::vector<std::string> posted;
    auto& center = foundation::NotificationCenter::defaultCenter();
    for (const auto* name :
         {&willChangeStatusBarOrientationNotification, &didChangeStatusBarOrientationNotification})
        center.addObserver(*name, nullptr, [&](const foundation::Notification& n) {
            posted.push_back(n.name + (n.object ? " with object" : ""));
        });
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
    for (auto c : {Case{1024, 768, {0, 0, 1024, 90}, {0, 97, 1024, 671}},
                   Case{667, 375, {0, 0, 667, 64}, {0, 68, 667, 307}}}) {
        resize(c.w, c.h);
        step(ViewController::rebuildDebounce + 0.1);
        ASSERT_TRUE(controller->scrollbar);
        EXPECT_EQ(controller->scrollbar->frame(), c.bar) << c.w;
        EXPECT_EQ(controller->mainView->frame(), c.keyboard) << c.w;
    }
    controller->scrollbarVisible = false;
    controller->updateScrollbar();
    controller->layoutControls();
    EXPECT_EQ(controller->mainView->frame(), ui::Rect(0, 0, 667, 375));
    EXPECT_EQ(controller->scrollbar, nullptr);
}

TEST_F(AppTest, ResizingRebuildsOnceTheSizeSettles) {
    launch();
    auto first = controller->mainView;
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
    EXPECT_EQ(controller->recordIndicator->frame(), ui::Rect(1024 - 24 - 12, 12, 24, 24));
    EXPECT_EQ(controller->recordIndicator->zPosition(), 10);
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
    controller->restoreAudio();
    advance(0.09);
    controller->handleDidEnterBackground(); // within 0.1 s
    EXPECT_TRUE(audio::EngineManager::output());
    advance(0.02);
    controller->handleDidEnterBackground();
    EXPECT_FALSE(audio::EngineManager::output());
}

TEST_F(AppTest, BackgroundKeepsSoundOnlyWithMoreThanOneMIDIInput) {
    for (size_t inputs : {0u, 1u, 2u}) {
        midiService->names.assign(inputs, "input");
        launch();
        ASSERT_TRUE(controller->midiListener);
        app().setApplicationState(ui::ApplicationState::background);
        EXPECT_EQ(audio::EngineManager::isRunning(), inputs == 2) << inputs << " inputs";
        EXPECT_EQ(controller->midiListener->midi != nullptr, inputs == 2);
        ui::Application::setShared(nullptr);
        resetLifeCycleRepeatGuards();
        advance(1);
    }
}

TEST_F(AppTest, IdleForMoreThan540SecondsStopsAudioAndTheNextNoteBringsItBack) {
    launch();
    auto firing = [&](int n) { return activatedAt + 600.0 * n; };
    auto stepTo = [&](double t) {
        advance(t - ui::absoluteTime());
        foundation::DispatchQueue::main().runDue();
    };
    controller->mainView->lastTouchTime = firing(1) - 540;
    stepTo(firing(1));
    EXPECT_TRUE(audio::EngineManager::output()) << "540 s: nothing";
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
    advance(5);
    key(ui::PressPhase::began, keyK);
    EXPECT_TRUE(sounding(60));
    EXPECT_GT(controller->lastActivityTime(), before);
    key(ui::PressPhase::ended, keyK);
    EXPECT_FALSE(sounding(60));
    key(ui::PressPhase::began, keyZ);
    EXPECT_EQ(std::count(Sampler::shared().currentlyPlayedNote.begin(),
                         Sampler::shared().currentlyPlayedNote.end(), true),
              0);

    key(ui::PressPhase::began, keyK);
    app().setApplicationState(ui::ApplicationState::inactive); // focus lost
    EXPECT_FALSE(sounding(60));
}

TEST_F(AppTest, AudioStatusTexts) {
    EXPECT_EQ(audioStatusText(0, 3), "Audio is muted");
    EXPECT_EQ(audioStatusText(0.5, 0), std::nullopt);
    EXPECT_EQ(audioStatusText(0.5, 3), "Transpose: +3");
    EXPECT_EQ(audioStatusText(0.5, -2), "Transpose: -2");
    EXPECT_EQ(audioStatusText(0.5, 2.75), "Transpose: +2");
}

class RecordFlowTest : public AppTest {
protected:
    void record(double span) {
        controller->startRecording();
        ASSERT_TRUE(Recording::current);
        Sampler::shared().playNote(60, 0.9);
        advance(span);
        Sampler::shared().stopNote(60);
    }
    void choose(const std::string& title) {
        auto alert = shownAlert();
        ASSERT_TRUE(alert);
        for (size_t i = 0; i < alert->actions().size(); ++i)
            if (alert->actions()[i].title == title) return alert->chooseAction(i);
        FAIL() << "no action " << title;
    }
    std::vector<std::string> takes() {
        std::vector<std::string> names;
        for (auto& entry : std::filesystem::directory_iterator(documents()))
            if (entry.path().extension() == ".mid") names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(RecordFlowTest, StopWithoutNotesAsksNothing) {
    launch();
    controller->startRecording();
    controller->stopRecording();
    EXPECT_FALSE(shownAlert());
    EXPECT_FALSE(Recording::current);
}

TEST_F(RecordFlowTest, SaveNamesTheTakeFromTheField) {
    launch();
    record(1.0);
    controller->stopRecording();
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    auto field = alert->textFields().at(0);
    EXPECT_EQ(field->placeholder(), "Recording title");
    EXPECT_EQ(field->clearButtonMode(), ui::TextFieldViewMode::always);
    EXPECT_FALSE(controller->recordIndicator->isBlinking);
    field->setText("Evening");
    choose("Save");
    EXPECT_FALSE(Recording::current);
    EXPECT_EQ(takes(), std::vector<std::string>{"Evening.mid"});
}

TEST_F(RecordFlowTest, DeletingATakeOfFourSecondsOrLessDropsItWithoutAsking) {
    launch();
    record(4.0);
    controller->stopRecording();
    choose("Delete");
    EXPECT_FALSE(shownAlert());
    EXPECT_FALSE(Recording::current);
    EXPECT_TRUE(takes().empty());
}

TEST_F(RecordFlowTest, DeletingALongerTakeSavesItAndAsksForConfirmation) {
    launch();
    record(4.1);
    controller->stopRecording();
    choose("Delete");
    ASSERT_EQ(takes().size(), 1u);
    auto sheet = shownAlert();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "Delete recording?");
    EXPECT_EQ(sheet->preferredStyle(), ui::AlertControllerStyle::actionSheet);

    std::string saved = std::filesystem::path(takes()[0]).stem().string();
    choose("Cancel");
    auto again = shownAlert();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->textFields().at(0)->text(), saved);
    choose("Delete");
    choose("Delete");
    EXPECT_TRUE(takes().empty());
    EXPECT_FALSE(Recording::current);
}

} // namespace
} // namespace tessaly

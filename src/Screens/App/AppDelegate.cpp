#include "Screens/App/AppDelegate.h"

#include "Keyboard/MainView.h"
#include "Recording/Takes/RecordingCapture.h"
#include "Screens/App/OpenedFiles.h"
#include "Screens/App/ViewController.h"
#include "Screens/Utilities/ViewUtilities.h"
#include "Sound/Instrument.h"
#include "Sound/Sampler/Sampler.h"
#include "Sound/Settings.h"
#include "Support/SystemUtils.h"

#include "audio/io/AudioSession.h"
#include "foundation/AlertSink.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "ui/Appearance.h"
#include "ui/Screen.h"
#include "ui/Window.h"

namespace tessaly {

namespace {

constexpr std::int64_t reviewLaunchCount = 3; // due from the fourth launch on
constexpr std::int64_t reviewUseCount = 5;

} // namespace

AppDelegate::AppDelegate()
    : launchCount(foundation::UserDefaults::standard().integerForKey(launchCountKey)),
      useCount(foundation::UserDefaults::standard().integerForKey(useCountKey)) {}

bool AppDelegate::didFinishLaunching() {
    finishLaunching();
    return true;
}

void AppDelegate::finishLaunching() {
    applyAppearance();
    Settings::registerDefaultSettings();
    documentsPath();
    audio::AudioSession::sharedInstance().setCategory(audio::AudioSession::Category::playback,
                                                      audio::AudioSession::Mode::defaultMode,
                                                      audio::AudioSession::mixWithOthers);
    connectSoundEngine();
    foundation::AlertSink::setPresenter(
        [](const foundation::Alert& alert) { showAlert(alert.message, alert.title); });
    window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
    window->setRootViewController(std::make_shared<ViewController>());
    window->makeKeyAndVisible();
    auto self = shared_from_this();
    delay(deferredLaunchDelay, foundation::DispatchQueue::main(), [self] { self->deferredLaunchSteps(); });
}

void AppDelegate::applyAppearance() {
    ui::Appearance::setTintColor(ui::Color::systemPink());
}

// The sound engine's calls into the later parts: audio back after an idle stop, the take being
// recorded and the idle timer's sense of activity. The keyboard's instrument is tied in by
// MainView::make.
void AppDelegate::connectSoundEngine() {
    auto& hooks = Sampler::shared().hooks;
    hooks.restoreAudio = [] {
        if (auto* controller = currentViewController()) controller->restoreAudio();
    };
    captureNotesIntoCurrentRecording(Sampler::shared());
    hooks.recordNoteOn = [capture = hooks.recordNoteOn](int note, double velocity) {
        if (auto* controller = currentViewController()) controller->noteWasPlayed();
        if (capture) capture(note, velocity);
    };
}

void AppDelegate::didBecomeActive() {
    if (auto* controller = currentViewController()) controller->handleDidBecomeActive();
}

void AppDelegate::didEnterBackground() {
    if (auto* controller = currentViewController()) controller->handleDidEnterBackground();
}

void AppDelegate::willEnterForeground() {
    if (auto* controller = currentViewController()) controller->handleWillEnterForeground();
    auto self = shared_from_this();
    delay(useCountDelay, foundation::DispatchQueue::main(), [self] { self->countUse(); });
}

void AppDelegate::willChangeStatusBarOrientation(ui::InterfaceOrientation, double) {
    postStatusBarOrientation(willChangeStatusBarOrientationNotification);
}

void AppDelegate::didChangeStatusBarOrientation(ui::InterfaceOrientation) {
    postStatusBarOrientation(didChangeStatusBarOrientationNotification);
}

// The orientations themselves are not passed on: observers read the layout they get.
void AppDelegate::postStatusBarOrientation(const std::string& name) {
    foundation::NotificationCenter::defaultCenter().post(name, nullptr);
}

void AppDelegate::deferredLaunchSteps() {
    for (auto& item : inboxItems())
        openImportedFile(item);
    removeInboxIfEmpty();
    launchCount += 1;
    foundation::UserDefaults::standard().setInteger(launchCountKey, launchCount);
    requestReviewIfDue();
}

void AppDelegate::countUse() {
    useCount += 1;
    foundation::UserDefaults::standard().setInteger(useCountKey, useCount);
    requestReviewIfDue();
}

bool AppDelegate::isReviewDue() const {
    return launchCount > reviewLaunchCount || useCount >= reviewUseCount;
}

void AppDelegate::requestReviewIfDue() {
    if (!isReviewDue()) return;
    if (ui::Application::shared().applicationState() != ui::ApplicationState::active) return;
    ++reviewRequests_;
}

bool AppDelegate::openImportedFile(const std::string& path) {
    auto imported = importOpenedItem(path);
    if (imported.refused) return false;
    if (imported.kind != OpenedItemKind::instrument) return true;
    auto instrument = Instrument::fromPath(imported.destination);
    if (!instrument) return true;
    if (auto mainView = MainView::shared()) {
        mainView->setInstrument(instrument);
    } else {
        // Opened before the keyboard exists (a cold start): it becomes the start instrument.
        foundation::UserDefaults::standard().setString(instrumentDefaultsKey, imported.destination);
    }
    return true;
}

} // namespace tessaly

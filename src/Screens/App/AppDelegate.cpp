/*
 * Runs the launch steps in order and passes each life-cycle callback to the current view
 * controller when there is one. After launch, and after each return to the foreground, it counts a
 * launch or a use after a short delay on the main queue and stores the count in the user defaults.
 * When the counts make a review due and the application is active, it counts a review request.
 */
#include "Screens/App/AppDelegate.h"

#include "Screens/App/ViewController.h"
#include "Screens/Utilities/ViewUtilities.h"
#include "Sound/Settings.h"
#include "Support/SystemUtils.h"

#include "audio/io/AudioSession.h"
#include "foundation/AlertSink.h"
#include "foundation/DispatchQueue.h"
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
    // The sampler's hooks are set before the window and its controller exist; each hook looks up
    // the controller or keyboard only when it runs.
    connectSoundEngine();
    foundation::AlertSink::setPresenter(
        [](const foundation::Alert& alert) { showAlert(alert.message, alert.title); });
    window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
    window->setRootViewController(std::make_shared<ViewController>());
    window->makeKeyAndVisible();
    // shared_from_this needs the delegate to be owned by a shared_ptr; the closure keeps it alive
    // until the deferred steps run.
    auto self = shared_from_this();
    delay(deferredLaunchDelay, foundation::DispatchQueue::main(), [self] { self->deferredLaunchSteps(); });
}

void AppDelegate::applyAppearance() {
    ui::Appearance::setTintColor(ui::Color::systemPink());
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

void AppDelegate::deferredLaunchSteps() {
    takeInInbox();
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
    // Either count is enough: a fourth launch, or five uses with fewer launches.
    return launchCount > reviewLaunchCount || useCount >= reviewUseCount;
}

void AppDelegate::requestReviewIfDue() {
    // Nothing caps the requests: once the counts make a review due, every later launch and
    // foregrounding while active counts one more.
    if (!isReviewDue()) return;
    if (ui::Application::shared().applicationState() != ui::ApplicationState::active) return;
    ++reviewRequests_;
}
} // namespace tessaly

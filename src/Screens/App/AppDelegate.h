#pragma once

#include "Screens/OrientationNotifications.h"

#include "ui/Application.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ui {
class Window;
}

namespace tessaly {

inline const std::string launchCountKey = "launchCount";
inline const std::string useCountKey = "useCount";

// Prepares the process at launch, takes in files other applications hand over, counts
// launches and uses, and passes the life-cycle callbacks on to the view controller. Its
// behaviours beside the launch live in files named after them (AppDelegate+<Behaviour>.cpp):
// opened files, orientation and the sound engine's ties.
class AppDelegate : public ui::ApplicationDelegate, public std::enable_shared_from_this<AppDelegate> {
public:
    // Reads both counters from the user defaults.
    AppDelegate();

    std::shared_ptr<ui::Window> window;
    std::int64_t launchCount = 0;
    std::int64_t useCount = 0;

    bool didFinishLaunching() override;
    void didBecomeActive() override;
    void didEnterBackground() override;
    void willEnterForeground() override;
    bool openFile(const std::string& path) override { return openImportedFile(path); }
    void willChangeStatusBarOrientation(ui::InterfaceOrientation, double) override;
    void didChangeStatusBarOrientation(ui::InterfaceOrientation) override;

    // Returns whether the item was of a supported kind and taken in.
    bool openImportedFile(const std::string& path);
    void deferredLaunchSteps();
    void countUse();
    bool isReviewDue() const;
    void requestReviewIfDue();
    // Desktops have no store to review in: a due request is only counted.
    unsigned reviewRequestCount() const { return reviewRequests_; }

    static constexpr double deferredLaunchDelay = 0.5;
    static constexpr double useCountDelay = 0.3;

private:
    void finishLaunching();
    void applyAppearance();
    void connectSoundEngine();
    void takeInInbox();
    static void postStatusBarOrientation(const std::string& name);

    unsigned reviewRequests_ = 0;
};

} // namespace tessaly

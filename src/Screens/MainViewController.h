#pragma once

#include "ui/ViewController.h"

namespace tessaly {

// The keyboard screen's controller as the code below the application shell reaches it: the pages,
// panels and views call it through currentViewController() and never include the shell. The
// shell's ViewController (Screens/App) is its one implementation, and becomes current when its view
// loads. Main thread only.
//
// A page that needs more of the controller adds the operation here, as a pure virtual with a line
// on who calls it, and the shell's ViewController implements it.
class MainViewController : public ui::ViewController {
public:
    ~MainViewController() override;

    // Whether the scrollbar overview is shown; the settings page writes it, then calls
    // updateScrollbar() and layoutControls().
    bool scrollbarVisible;

    // Becomes currentViewController(); an implementation's viewDidLoad calls this first.
    void viewDidLoad() override;

    // ---- the keyboard screen
    // Makes, replaces or removes the scrollbar as scrollbarVisible says.
    virtual void updateScrollbar() = 0;
    // Places the scrollbar, the keyboard, the pedal and the record indicator in the view.
    virtual void layoutControls() = 0;

    // ---- the application's life cycle, forwarded by the application delegate
    virtual void handleDidEnterBackground() = 0;
    virtual void handleWillEnterForeground() = 0;
    virtual void handleDidBecomeActive() = 0;

    // ---- audio
    // Brings audio back after an idle stop; the sampler front asks before a note when the engine
    // has no output.
    virtual void restoreAudio() = 0;
    // A note went through the sound engine: activity that holds off the idle stop.
    virtual void noteWasPlayed() = 0;

    // ---- takes
    // Starts a take, saving one that is still running; the side menu's record row.
    virtual void startRecording() = 0;
    // Stops the take and asks whether to keep it; the record row and the record indicator.
    virtual void stopRecording() = 0;

protected:
    explicit MainViewController(bool scrollbarVisible) : scrollbarVisible(scrollbarVisible) {}
};

// The one controller, set when its view loads; null before.
MainViewController* currentViewController();
// Tests start from no controller.
void resetCurrentViewController();

} // namespace tessaly

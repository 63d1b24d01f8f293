#include "ui/MainLoop.h"

#include "foundation/DispatchQueue.h"
#include "ui/Animator.h"
#include "ui/Application.h"
#include "ui/Backend.h"
#include "ui/DisplayLink.h"
#include "ui/Time.h"
#include "ui/Window.h"

#include <algorithm>
#include <limits>

namespace ui {

MainLoop::MainLoop(Backend& backend, std::shared_ptr<Window> window)
    : backend_(backend), window_(std::move(window)) {
    foundation::DispatchQueue::main().setWakeupHandler([this] { backend_.wake(); });
}

MainLoop::~MainLoop() {
    foundation::DispatchQueue::main().setWakeupHandler(nullptr);
}

bool MainLoop::wantsFrames() const {
    return Animator::shared().isAnimating() || DisplayLink::anyRunning();
}

double MainLoop::frameInterval() const {
    // The display's rate, or less when only display links run and they all ask for less.
    double rate = backend_.refreshRate();
    double asked = DisplayLink::preferredFramesPerSecond();
    if (asked > 0 && !Animator::shared().isAnimating()) rate = std::min(rate, asked);
    return 1.0 / std::max(rate, 1.0);
}

void MainLoop::run() {
    quit_ = false;
    while (!quit_ && !backend_.quitRequested())
        runOnce(true);
}

void MainLoop::runOnce(bool mayWait) {
    auto& main = foundation::DispatchQueue::main();
    if (mayWait) {
        double now = uptime();
        double deadline = std::numeric_limits<double>::infinity();
        bool frameWanted = Application::takeNeedsFrame() || wantsFrames();
        if (frameWanted) {
            Application::setNeedsFrame();
            deadline = lastFrame_ + frameInterval();
        }
        if (auto next = main.nextDeadline()) deadline = std::min(deadline, *next);
        double timeout =
            deadline == std::numeric_limits<double>::infinity() ? -1 : std::max(0.0, deadline - now);
        backend_.pumpInput(timeout);
    } else {
        backend_.pumpInput(0);
    }
    main.runDue();
    if (quit_) return;
    double now = uptime();
    bool due = now - lastFrame_ >= frameInterval() - 1e-4;
    if (!due && mayWait) return;
    if (Application::takeNeedsFrame() || wantsFrames()) drawFrame();
}

void MainLoop::drawFrame() {
    double now = uptime();
    double interval = frameInterval();
    lastFrame_ = now;
    Animator::shared().step(now);
    DisplayLink::tickAll(now, interval);
    Application::takeNeedsFrame();
    if (!window_) return;
    renderer_.render(*window_, canvas_, backend_.scale());
    backend_.present(canvas_);
    ++frames_;
}

} // namespace ui

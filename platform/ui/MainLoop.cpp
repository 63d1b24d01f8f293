#include "ui/MainLoop.h"

#include "foundation/DispatchQueue.h"
#include "ui/Animator.h"
#include "ui/Application.h"
#include "ui/Backend.h"
#include "ui/DisplayLink.h"
#include "ui/Time.h"
#include "ui/Window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace ui {

MainLoop::MainLoop(Backend& backend, std::shared_ptr<Window> window)
    : backend_(backend), window_(std::move(window)) {
    // Posting threads may still run a copy of the handler after the loop is gone: it holds the
    // back-end, which outlives the loop, not the loop itself.
    foundation::DispatchQueue::main().setWakeupHandler([backend = &backend_] { backend->wake(); });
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
        if (Application::needsFrame() || wantsFrames()) deadline = lastFrame_ + frameInterval();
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
    // A frame in which nothing moves or changes leaves the screen as it is; the links still tick.
    if ((Application::needsFrame() || wantsFrames()) && step()) render();
}

void MainLoop::drawFrame() {
    step();
    render();
}

namespace {

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

bool MainLoop::step() {
    const auto start = std::chrono::steady_clock::now();
    double now = uptime();
    double interval = frameInterval();
    lastFrame_ = now;
    bool moving = Animator::shared().isAnimating();
    Animator::shared().step(now);
    DisplayLink::tickAll(now, interval);
    stages_.animate = msSince(start);
    return moving || Application::needsFrame();
}

void MainLoop::render() {
    if (window_) {
        double scale = backend_.scale();
        Rect b = window_->bounds();
        Canvas* lent =
            backend_.frameCanvas(int(std::lround(b.width() * scale)), int(std::lround(b.height() * scale)));
        target_ = lent ? lent : &canvas_;
        renderer_.render(*window_, *target_, scale);
        stages_.layout = renderer_.stages().layout;
        stages_.compose = renderer_.stages().compose;
        stages_.damage = renderer_.stages().damage;
        stages_.composedPixels = renderer_.stages().composedPixels;
    }
    // Every change so far is in this frame, the layout the render ran included.
    Application::takeNeedsFrame();
    if (!window_) return;
    if (renderer_.needsAnotherFrame()) Application::setNeedsFrame();
    const auto start = std::chrono::steady_clock::now();
    backend_.present(*target_, renderer_.changed());
    stages_.present = msSince(start);
    stages_.presentedPixels = 0;
    for (const auto& box : renderer_.changed())
        stages_.presentedPixels += long(box.width) * box.height;
    ++frames_;
}

} // namespace ui

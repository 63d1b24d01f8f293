/*
 * Holds the shared application object and routes input. Presses go to the first responder, or else
 * to the key window's root controller or the window itself. Touches go first to the enabled
 * gesture recognizers along the hit view's superview chain, then to their views, grouped by phase.
 * deliverTouches turns raw finger changes into Touch objects that live in touches_ and touchOrder_
 * until they end or are cancelled, and it counts repeated taps. The file also walks state changes
 * through inactive, telling the delegate and posting notifications, and keeps a flag for when a
 * frame is needed.
 */
#include "ui/Application.h"

#include "foundation/NotificationCenter.h"
#include "ui/GestureRecognizer.h"
#include "ui/ScrollWheel.h"
#include "ui/View.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

#include <algorithm>

namespace ui {

namespace {

// Created lazily by shared() unless setShared has installed one first.
std::shared_ptr<Application>& sharedSlot() {
    static std::shared_ptr<Application> app;
    return app;
}

// Starts true so that the first frame is drawn.
bool frameNeeded = true;

// A second tap counts as a double tap when it comes this soon and this close to the first.
constexpr double multiTapInterval = 0.35;
// A second tap 0.2 s later and 10 points away gets tap count 2; the same tap 0.4 s later gets 1.
constexpr double multiTapDistance = 30;

} // namespace

Application::Application() = default;
Application::~Application() = default;

Application& Application::shared() {
    auto& app = sharedSlot();
    if (!app) app = std::make_shared<Application>();
    return *app;
}

void Application::setShared(std::shared_ptr<Application> application) {
    sharedSlot() = std::move(application);
}

Responder* Application::firstResponder() const {
    // Held weakly: a responder that has gone away reads as null.
    return firstResponder_.lock().get();
}

void Application::setNeedsFrame() {
    frameNeeded = true;
}

bool Application::needsFrame() {
    return frameNeeded;
}

// Reads and clears the flag in one call.
bool Application::takeNeedsFrame() {
    bool was = frameNeeded;
    frameNeeded = false;
    return was;
}

// ---- dispatch

namespace {

struct PhasedTouches {
    TouchSet began, moved, ended, cancelled;

    void add(const std::shared_ptr<Touch>& touch) {
        // Stationary touches go into no list, so views hear only about touches that changed.
        switch (touch->phase()) {
        case TouchPhase::began:
            began.push_back(touch);
            break;
        case TouchPhase::moved:
            moved.push_back(touch);
            break;
        case TouchPhase::ended:
            ended.push_back(touch);
            break;
        case TouchPhase::cancelled:
            cancelled.push_back(touch);
            break;
        case TouchPhase::stationary:
            break;
        }
    }
};

} // namespace

void Application::sendEvent(Event& event) {
    if (event.type() == EventType::presses) {
        Responder* target = firstResponder();
        // With no first responder, keys go to the root controller, or to the window when it has
        // none.
        if (!target && keyWindow_) {
            auto root = keyWindow_->rootViewController();
            target = root ? static_cast<Responder*>(root.get()) : keyWindow_.get();
        }
        if (!target) return;
        PressSet began, ended;
        for (auto& p : event.allPresses())
            (p.phase == PressPhase::began ? began : ended).push_back(p);
        if (!began.empty()) target->pressesBegan(began, &event);
        if (!ended.empty()) target->pressesEnded(ended, &event);
        return;
    }
    deliverToGestureRecognizers(event);
    // Per view, in the order the views first appear: the began, moved, ended and cancelled touches.
    // Touches that a gesture has taken no longer reach their views.
    std::vector<std::shared_ptr<View>> views;
    for (auto& t : event.allTouches()) {
        // Touches cancelled in their view stay out of the view list.
        if (t->isCancelledInView()) continue;
        auto v = t->view();
        if (v && std::find(views.begin(), views.end(), v) == views.end()) views.push_back(v);
    }
    for (auto& v : views) {
        PhasedTouches phases;
        for (auto& t : event.allTouches())
            if (t->view() == v && !t->isCancelledInView()) phases.add(t);
        if (!phases.began.empty()) v->touchesBegan(phases.began, &event);
        if (!phases.moved.empty()) v->touchesMoved(phases.moved, &event);
        if (!phases.ended.empty()) v->touchesEnded(phases.ended, &event);
        if (!phases.cancelled.empty()) v->touchesCancelled(phases.cancelled, &event);
    }
}

// Each recognizer on the hit view or one of its ancestors gets the touches first, so that an
// action sees the gesture even when the view's own handling changes the hierarchy.
void Application::deliverToGestureRecognizers(Event& event) {
    // A vector of pairs keeps the order in which recognizers are first found, and each recognizer
    // appears once even when several touches or ancestors lead to it.
    std::vector<std::pair<std::shared_ptr<GestureRecognizer>, PhasedTouches>> found;
    for (auto& t : event.allTouches()) {
        for (View* v = t->view().get(); v; v = v->superview()) {
            for (auto& r : v->gestureRecognizers()) {
                if (!r->isEnabled()) continue;
                auto it = std::find_if(found.begin(), found.end(), [&](auto& f) { return f.first == r; });
                if (it == found.end()) it = found.insert(found.end(), {r, {}});
                it->second.add(t);
            }
        }
    }
    for (auto& [recognizer, phases] : found)
        if (recognizer->view()) // an earlier action may have removed it
            recognizer->handleTouches(phases.began, phases.moved, phases.ended, phases.cancelled, &event);
}

void Application::deliverTouches(const std::vector<TouchChange>& changes, double timestamp) {
    if (changes.empty()) return;
    // Pending layout first, so that new touches find the views where they now belong.
    if (keyWindow_) keyWindow_->layoutIfNeeded();
    // Fingers that changed since the last event was sent.
    std::vector<std::int64_t> changed;
    auto flush = [&] {
        if (changed.empty()) return;
        // Touches that didn't change in this batch are marked stationary, so every event lists all
        // live touches.
        for (auto& t : touchOrder_)
            if (std::find(changed.begin(), changed.end(), t->finger()) == changed.end())
                t->update(TouchPhase::stationary, t->windowLocation(), timestamp);
        sendTouchEvent(touchOrder_, timestamp);
        changed.clear();
    };
    for (const auto& change : changes) {
        // A finger changing twice within one batch (down and up at once) needs two events.
        if (std::find(changed.begin(), changed.end(), change.finger) != changed.end()) flush();
        auto it = touches_.find(change.finger);
        if (change.phase == TouchPhase::began) {
            if (it != touches_.end()) {
                // The lift of the finger's last touch never came: that touch ends as cancelled,
                // and the finger starts a new one (a touch object is never reused).
                flush();
                // The stale touch gets its own cancel event before the new touch exists.
                it->second->update(TouchPhase::cancelled, it->second->windowLocation(), timestamp);
                changed.push_back(change.finger);
                flush();
            }
            auto touch = std::make_shared<Touch>(change.finger, change.location, timestamp, keyWindow_);
            // A negative lastTapTime_ means there was no earlier tap to count from.
            bool again = lastTapTime_ >= 0 && timestamp - lastTapTime_ < multiTapInterval &&
                         (change.location - lastTapLocation_).length() < multiTapDistance;
            touch->setTapCount(again ? lastTapCount_ + 1 : 1);
            // Without a key window the touch has no view, so neither views nor recognizers get it.
            if (keyWindow_) touch->setView(keyWindow_->hitTest(change.location, nullptr));
            touches_[change.finger] = touch;
            touchOrder_.push_back(touch);
        } else {
            // Changes for a finger with no live touch are dropped.
            if (it == touches_.end()) continue;
            it->second->update(change.phase, change.location, timestamp);
        }
        changed.push_back(change.finger);
    }
    flush();
}

void Application::sendTouchEvent(const std::vector<std::shared_ptr<Touch>>& touches, double timestamp) {
    Event event(EventType::touches, timestamp);
    // The caller may pass touchOrder_ itself, and the loop below erases from it, so the loop works
    // on this copy.
    auto list = touches; // the event keeps every touch alive while it is dispatched
    for (auto& t : list)
        event.addTouch(t);
    sendEvent(event);
    for (auto& t : list) {
        if (t->phase() != TouchPhase::ended && t->phase() != TouchPhase::cancelled) continue;
        // Only a touch that ended counts as a tap; a cancelled one leaves the tap state alone.
        if (t->phase() == TouchPhase::ended) {
            lastTapLocation_ = t->windowLocation();
            lastTapTime_ = t->timestamp();
            lastTapCount_ = t->tapCount();
        }
        // Ended and cancelled touches are forgotten, so the finger's next change must be a began.
        touches_.erase(t->finger());
        touchOrder_.erase(std::find(touchOrder_.begin(), touchOrder_.end(), t));
    }
}

void Application::cancelAllTouches(double timestamp) {
    if (touchOrder_.empty()) return;
    // Every live touch is cancelled in one event, and sendTouchEvent then removes them all.
    for (auto& t : touchOrder_)
        t->update(TouchPhase::cancelled, t->windowLocation(), timestamp);
    sendTouchEvent(touchOrder_, timestamp);
}

void Application::deliverPress(const Press& press) {
    Event event(EventType::presses, press.timestamp);
    event.addPress(press);
    sendEvent(event);
}

void Application::deliverScrollWheel(const ScrollWheel& wheel) {
    if (!keyWindow_) return;
    // Layout runs before the hit test so the wheel finds the view where it now sits.
    keyWindow_->layoutIfNeeded();
    if (auto view = keyWindow_->hitTest(wheel.location, nullptr)) view->scrollWheel(wheel);
}

void Application::deliverOpenFile(const std::string& path) {
    if (delegate_) delegate_->openFile(path);
}

// ---- life cycle

void Application::post(const std::string& name) {
    foundation::NotificationCenter::defaultCenter().post(name, this);
}

void Application::finishLaunching() {
    if (delegate_) delegate_->didFinishLaunching();
    post(applicationDidFinishLaunchingNotification);
}

void Application::setApplicationState(ApplicationState state) {
    // Setting the current state changes nothing and sends nothing.
    if (state == state_) return;
    ApplicationState old = state_;
    // Walk through inactive: active <-> inactive <-> background.
    if (old == ApplicationState::active) {
        if (delegate_) delegate_->willResignActive();
        post(applicationWillResignActiveNotification);
        state_ = ApplicationState::inactive;
    }
    if (old == ApplicationState::background) {
        if (delegate_) delegate_->willEnterForeground();
        post(applicationWillEnterForegroundNotification);
        state_ = ApplicationState::inactive;
    }
    if (state == ApplicationState::background) {
        state_ = state;
        if (delegate_) delegate_->didEnterBackground();
        post(applicationDidEnterBackgroundNotification);
    } else if (state == ApplicationState::active) {
        state_ = state;
        if (delegate_) delegate_->didBecomeActive();
        post(applicationDidBecomeActiveNotification);
    }
}

void Application::setStatusBarOrientation(InterfaceOrientation orientation) {
    // Unknown is ignored, and the first known orientation is set without telling the delegate.
    if (orientation == InterfaceOrientation::unknown || orientation == orientation_) return;
    InterfaceOrientation old = orientation_;
    if (old == InterfaceOrientation::unknown) {
        orientation_ = orientation;
        return;
    }
    // A desktop turns its display at once: nothing animates the change.
    if (delegate_) delegate_->willChangeStatusBarOrientation(orientation, 0);
    orientation_ = orientation;
    if (delegate_) delegate_->didChangeStatusBarOrientation(old);
}

void Application::terminate() {
    // Only tells the delegate and the observers.
    if (delegate_) delegate_->willTerminate();
    post(applicationWillTerminateNotification);
}

} // namespace ui

/*
 * Follows one touch at a time and turns its phases into control events, sent to the registered
 * actions whose event masks match. Highlight, enabled and selected state change through setters
 * that notify subclasses. While the control is disabled, touches that begin are recorded in
 * passedOn_ and forwarded to View. Their later phases are forwarded the same way, so the next
 * responder sees each such touch through to its end. endTouch ends a tracked touch, and
 * didMoveToWindow also uses it when the control leaves its window.
 */
#include "ui/Control.h"

#include "ui/Event.h"

#include <algorithm>

namespace ui {

Control::Control(Rect frame) : View(frame) {}

void Control::addTarget(const std::shared_ptr<const void>& target, Action action, unsigned events) {
    // The raw pointer is kept only for comparison in removeTarget. Liveness is checked through the
    // weak pointer.
    targets_.push_back({target, true, target.get(), std::move(action), events});
}

void Control::addAction(Action action, unsigned events) {
    // hasTarget false means sendActionsForControlEvents never skips this action for a missing
    // target.
    targets_.push_back({{}, false, nullptr, std::move(action), events});
}

void Control::removeTarget(const void* target, unsigned events) {
    for (auto& t : targets_)
        if (!target || t.identity == target) t.events &= ~events;
    std::erase_if(targets_, [](const Target& t) { return t.events == 0; });
}

void Control::sendActionsForControlEvents(unsigned events, Event* event) {
    auto self = sharedView(); // an action may remove the control from its superview
    // Iterates over a copy, so actions that add or remove targets do not disturb the loop.
    auto list = targets_;
    for (auto& t : list) {
        if (!(t.events & events)) continue;
        if (t.hasTarget) {
            auto alive = t.target.lock();
            // An action whose target has been destroyed is skipped but stays registered.
            if (!alive) continue;
            t.action(*this, event);
        } else {
            t.action(*this, event);
        }
    }
}

void Control::setEnabled(bool enabled) {
    // Setting the same value sends no notification.
    if (enabled == enabled_) return;
    enabled_ = enabled;
    stateChanged();
    contentChanged();
}

void Control::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    stateChanged();
    contentChanged();
}

void Control::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    stateChanged();
    contentChanged();
}

unsigned Control::state() const {
    unsigned s = controlStateNormal;
    // For example, highlighted and selected gives 1 | 4 = 5.
    if (highlighted_) s |= controlStateHighlighted;
    if (!enabled_) s |= controlStateDisabled;
    if (selected_) s |= controlStateSelected;
    return s;
}

std::shared_ptr<Touch> Control::trackedTouch(const TouchSet& touches) const {
    auto tracked = touch_.lock();
    // Returns the followed touch only if it is part of this set.
    if (!tracked) return nullptr;
    return std::find(touches.begin(), touches.end(), tracked) != touches.end() ? tracked : nullptr;
}

TouchSet Control::passedOn(const TouchSet& touches, bool forget) {
    TouchSet result;
    std::erase_if(passedOn_, [&](const std::weak_ptr<Touch>& weak) {
        auto touch = weak.lock();
        if (!touch) return true;
        // Touches of other sets stay recorded. forget drops them once they end or are cancelled.
        if (std::find(touches.begin(), touches.end(), touch) == touches.end()) return false;
        result.push_back(touch);
        return forget;
    });
    return result;
}

void Control::touchesBegan(const TouchSet& touches, Event* event) {
    if (touches.empty()) return;
    if (!enabled_) {
        for (auto& t : touches)
            passedOn_.push_back(t);
        return View::touchesBegan(touches, event);
    }
    // Later touches are ignored while one is held, and they are not forwarded either.
    if (touch_.lock()) return; // one touch at a time
    auto self = sharedView();
    auto& touch = touches.front();
    touch_ = touch;
    touchInside_ = true;
    setHighlighted(true);
    tracking_ = beginTracking(*touch, event);
    // A repeated tap also sends touchDownRepeat.
    sendActionsForControlEvents(touch->tapCount() > 1 ? (touchDown | touchDownRepeat) : touchDown, event);
}

void Control::touchesMoved(const TouchSet& touches, Event* event) {
    if (auto others = passedOn(touches, false); !others.empty()) View::touchesMoved(others, event);
    auto touch = trackedTouch(touches);
    if (!touch) return;
    auto self = sharedView();
    bool wasInside = touchInside_;
    // Inside is recomputed on every move. Drag enter or exit is added only when the touch crosses
    // the edge.
    touchInside_ = pointInside(touch->location(this), event);
    if (tracking_) {
        setHighlighted(touchInside_);
        unsigned events = touchInside_ ? touchDragInside : touchDragOutside;
        if (touchInside_ != wasInside) events |= touchInside_ ? touchDragEnter : touchDragExit;
        sendActionsForControlEvents(events, event);
        // Checked again because an action sent above may already have ended the touch, for example
        // by removing the control from its window.
        if (tracking_) tracking_ = continueTracking(*touch, event);
    }
}

void Control::touchesEnded(const TouchSet& touches, Event* event) {
    if (auto others = passedOn(touches, true); !others.empty()) View::touchesEnded(others, event);
    auto touch = trackedTouch(touches);
    if (!touch) return;
    // The final location decides between up inside and up outside.
    touchInside_ = pointInside(touch->location(this), event);
    endTouch(false, touch.get(), event);
}

void Control::touchesCancelled(const TouchSet& touches, Event* event) {
    if (auto others = passedOn(touches, true); !others.empty()) View::touchesCancelled(others, event);
    if (auto touch = trackedTouch(touches)) endTouch(true, touch.get(), event);
}

void Control::endTouch(bool cancelled, Touch* touch, Event* event) {
    auto self = sharedView();
    bool wasTracking = tracking_;
    // Tracking and the touch are cleared before any callback, so a re-entrant call finds no touch
    // held.
    tracking_ = false;
    touch_.reset();
    if (cancelled) {
        if (wasTracking) cancelTracking(event);
        setHighlighted(false);
        sendActionsForControlEvents(touchCancel, event);
    } else {
        if (wasTracking) endTracking(touch, event);
        setHighlighted(false);
        // A release inside sends both touchUpInside and primaryActionTriggered.
        sendActionsForControlEvents(touchInside_ ? (touchUpInside | primaryActionTriggered) : touchUpOutside,
                                    event);
    }
    touchInside_ = false;
}

void Control::didMoveToWindow() {
    if (window() || !touch_.lock()) return;
    // There is no touch or event to pass when the window is lost.
    endTouch(true, nullptr, nullptr);
}

} // namespace ui

#pragma once

#include "ui/View.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

enum ControlEvents : unsigned {
    touchDown = 1u << 0,
    touchDownRepeat = 1u << 1,
    touchDragInside = 1u << 2,
    touchDragOutside = 1u << 3,
    touchDragEnter = 1u << 4,
    touchDragExit = 1u << 5,
    touchUpInside = 1u << 6,
    touchUpOutside = 1u << 7,
    touchCancel = 1u << 8,
    valueChanged = 1u << 12,
    primaryActionTriggered = 1u << 13,
    allTouchEvents = 0xFFFu,
    allEvents = 0xFFFFFFFFu,
};

inline ControlEvents operator|(ControlEvents a, ControlEvents b) {
    return ControlEvents(unsigned(a) | unsigned(b));
}

enum ControlState : unsigned {
    controlStateNormal = 0,
    controlStateHighlighted = 1u << 0,
    controlStateDisabled = 1u << 1,
    controlStateSelected = 1u << 2,
};

// A view that tracks one touch and reports what happens to it to its targets as control
// events (touch down, up inside, value changed...).
class Control : public View {
public:
    using Action = std::function<void(Control& sender, Event* event)>;

    explicit Control(Rect frame = {});

    // The action runs for any of `events` while `target` exists; the target is held weakly.
    void addTarget(const std::shared_ptr<const void>& target, Action action, unsigned events);
    // An action without a target: runs for as long as the control lives.
    void addAction(Action action, unsigned events);
    // Drops the actions of `target` (null: of every target and target-less action) for `events`.
    void removeTarget(const void* target, unsigned events);
    void sendActionsForControlEvents(unsigned events, Event* event = nullptr);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    unsigned state() const;

    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }

    // Tracking of the one touch the control follows. Returning false from begin or continue
    // stops the tracking (the touch still ends with an up event).
    virtual bool beginTracking(Touch& touch, Event* event) { return true; }
    virtual bool continueTracking(Touch& touch, Event* event) { return true; }
    virtual void endTracking(Touch* touch, Event* event) {}
    virtual void cancelTracking(Event* event) {}

    void touchesBegan(const TouchSet& touches, Event* event) override;
    void touchesMoved(const TouchSet& touches, Event* event) override;
    void touchesEnded(const TouchSet& touches, Event* event) override;
    void touchesCancelled(const TouchSet& touches, Event* event) override;

    // A control taken out of its window while a finger holds it stops tracking as if the
    // touch had been cancelled, so it can never stay held.
    void didMoveToWindow() override;

protected:
    virtual void stateChanged() {}

private:
    struct Target {
        std::weak_ptr<const void> target;
        bool hasTarget;
        const void* identity;
        Action action;
        unsigned events;
    };
    std::shared_ptr<Touch> trackedTouch(const TouchSet& touches) const;
    // The touches of the set that went on to the next responder when they began.
    TouchSet passedOn(const TouchSet& touches, bool forget);
    void endTouch(bool cancelled, Touch* touch, Event* event);

    std::vector<Target> targets_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
    std::weak_ptr<Touch> touch_;
    // Touches that began while the control was disabled: every later phase of them follows
    // the began to the next responder, so it never sees a touch start that does not end.
    std::vector<std::weak_ptr<Touch>> passedOn_;
};

} // namespace ui

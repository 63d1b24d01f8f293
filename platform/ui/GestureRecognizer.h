#pragma once

#include "ui/Event.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class Touch;
class View;

// Watches the touches that hit its view (or a subview of it) beside the view's own handling
// and runs its target-actions once it recognises its gesture. One gesture per touch sequence:
// when the last followed touch lifts, the recognizer is ready for the next one.
//
// A discrete gesture (a tap, a swipe) goes from possible to recognized (ended) or failed, and runs
// its actions once. A continuous one (a pan) goes from possible to began, then changed at every
// move, and ends as ended or cancelled; its actions run at each of these changes.
//
// When a gesture begins or is recognized, every other recognizer that follows one of its touches
// and is still possible fails, unless one of the two declines (canPrevent, canBePreventedBy).
class GestureRecognizer {
public:
    enum class State { possible, began, changed, ended, cancelled, failed, recognized = ended };
    using Action = std::function<void(GestureRecognizer& sender)>;

    GestureRecognizer() = default;
    // The action runs while `target` exists; the target is held weakly.
    GestureRecognizer(const std::shared_ptr<const void>& target, Action action);
    virtual ~GestureRecognizer();
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    void addTarget(const std::shared_ptr<const void>& target, Action action);
    // Drops the actions of `target` (null: every action).
    void removeTarget(const void* target);

    // A disabled recognizer sees no touches; disabling drops the sequence it was following.
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    State state() const { return state_; }
    // The view it is attached to, or null.
    View* view() const { return view_; }

    // When on, the touches of a gesture that begins (or is recognized) are cancelled in their
    // views, which see no more of them: a button under a pan never fires, a view whose tap was
    // recognized sees the touch cancelled instead of ended. On for the tap, pan and long-press
    // recognizers; off for the swipe recognizer, which only watches.
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool on) { cancelsTouchesInView_ = on; }

    // Whether this recognizer, beginning, makes `other` fail while it is still possible.
    virtual bool canPrevent(const GestureRecognizer& other) const { return true; }
    // Whether `other`, beginning, makes this recognizer fail while it is still possible.
    virtual bool canBePreventedBy(const GestureRecognizer& other) const { return true; }

    // The mean location of the touches it follows that are down, in the view's coordinates
    // (null: the window's); (0, 0) when none is.
    Point location(const View* view) const;
    // How many touches of the current sequence are down.
    size_t numberOfTouches() const;

    // Called by the application with the touches of one event, split by phase.
    void handleTouches(const TouchSet& began, const TouchSet& moved, const TouchSet& ended,
                       const TouchSet& cancelled, Event* event);

protected:
    // Seen while the gesture is possible, and for a continuous one also while it runs.
    virtual void touchesBegan(const TouchSet& touches, Event* event) {}
    virtual void touchesMoved(const TouchSet& touches, Event* event) {}
    // Lifted touches no longer count in numberOfTouches when these run.
    virtual void touchesEnded(const TouchSet& touches, Event* event) {}
    virtual void touchesCancelled(const TouchSet& touches, Event* event);
    // Forget the sequence: the next touch starts a new one.
    virtual void reset() {}

    // Moves to `state`: began, changed, ended and cancelled run the actions; leaving possible for
    // began or ended prevents other recognizers and cancels the touches in their views.
    void setState(State state);
    // Marks the gesture recognised and runs the actions.
    void recognize() { setState(State::ended); }
    void fail() { setState(State::failed); }
    // The touches of the current sequence that are down, in the order they came down.
    TouchSet followedTouches() const;
    size_t followedTouchCount() const { return numberOfTouches(); }

private:
    friend class View;
    struct Target {
        std::weak_ptr<const void> target;
        const void* identity;
        Action action;
    };
    void restart();
    void preventOthers();
    void cancelTouchesInViews();
    bool isFollowing(const Touch* touch) const;

    std::vector<Target> targets_;
    std::vector<std::weak_ptr<Touch>> followed_;
    View* view_ = nullptr;
    State state_ = State::possible;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = false;
    // The event being handled, and its followed touches that lift, while it is.
    Event* event_ = nullptr;
    TouchSet lifting_;
};

// One touch that comes down and lifts quickly without wandering. A tap on an enabled control
// inside the recognizer's view belongs to the control, not to the recognizer.
class TapGestureRecognizer : public GestureRecognizer {
public:
    // Close to what desktop and mobile toolkits allow for a tap.
    static constexpr double allowableMovement = 10;
    static constexpr double maximumDuration = 0.5;

    TapGestureRecognizer();
    TapGestureRecognizer(const std::shared_ptr<const void>& target, Action action);

protected:
    void touchesBegan(const TouchSet& touches, Event* event) override;
    void touchesMoved(const TouchSet& touches, Event* event) override;
    void touchesEnded(const TouchSet& touches, Event* event) override;

private:
    bool wandered(const Touch& touch) const;

    Point start_;
    double startTime_ = 0;
};

enum class SwipeDirection { right, left, up, down };

// One touch that travels far enough, mostly in `direction`, within a short time.
class SwipeGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double minimumDistance = 30;
    static constexpr double maximumDuration = 0.5;
    // Sideways drift allowed per point of travel (about 27 degrees off the direction).
    static constexpr double maximumDrift = 0.5;

    using GestureRecognizer::GestureRecognizer;

    SwipeDirection direction() const { return direction_; }
    void setDirection(SwipeDirection direction) { direction_ = direction; }

protected:
    void touchesBegan(const TouchSet& touches, Event* event) override;
    void touchesMoved(const TouchSet& touches, Event* event) override;
    void touchesEnded(const TouchSet& touches, Event* event) override;

private:
    // Recognises, fails or waits on the touch's latest position.
    void judge(const Touch& touch, bool lifted);

    SwipeDirection direction_ = SwipeDirection::right;
    Point start_;
    double startTime_ = 0;
};

} // namespace ui

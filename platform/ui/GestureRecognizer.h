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
class GestureRecognizer {
public:
    enum class State { possible, recognized, failed };
    using Action = std::function<void(GestureRecognizer& sender)>;

    GestureRecognizer() = default;
    // The action runs while `target` exists; the target is held weakly.
    GestureRecognizer(const std::shared_ptr<const void>& target, Action action);
    virtual ~GestureRecognizer() = default;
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

    // Called by the application with the touches of one event, split by phase.
    void handleTouches(const TouchSet& began, const TouchSet& moved, const TouchSet& ended,
                       const TouchSet& cancelled);

protected:
    // Seen only while the gesture is still possible.
    virtual void touchesBegan(const TouchSet& touches) {}
    virtual void touchesMoved(const TouchSet& touches) {}
    virtual void touchesEnded(const TouchSet& touches) {}
    virtual void touchesCancelled(const TouchSet& touches) { fail(); }
    // Forget the sequence: the next touch starts a new one.
    virtual void reset() {}

    // Marks the gesture recognised and runs the actions.
    void recognize();
    void fail();
    // How many touches of the current sequence are down.
    size_t followedTouchCount() const { return followed_.size(); }

private:
    friend class View;
    struct Target {
        std::weak_ptr<const void> target;
        const void* identity;
        Action action;
    };
    void restart();

    std::vector<Target> targets_;
    std::vector<const Touch*> followed_;
    View* view_ = nullptr;
    State state_ = State::possible;
    bool enabled_ = true;
};

// One touch that comes down and lifts quickly without wandering.
class TapGestureRecognizer : public GestureRecognizer {
public:
    // Close to what desktop and mobile toolkits allow for a tap.
    static constexpr double allowableMovement = 10;
    static constexpr double maximumDuration = 0.5;

    using GestureRecognizer::GestureRecognizer;

protected:
    void touchesBegan(const TouchSet& touches) override;
    void touchesMoved(const TouchSet& touches) override;
    void touchesEnded(const TouchSet& touches) override;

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
    void touchesBegan(const TouchSet& touches) override;
    void touchesMoved(const TouchSet& touches) override;
    void touchesEnded(const TouchSet& touches) override;

private:
    // Recognises, fails or waits on the touch's latest position.
    void judge(const Touch& touch, bool lifted);

    SwipeDirection direction_ = SwipeDirection::right;
    Point start_;
    double startTime_ = 0;
};

} // namespace ui

#pragma once

#include "ui/AffineTransform.h"
#include "ui/AnimationOptions.h"
#include "ui/Color.h"
#include "ui/View.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

// When and how one animation block moves its properties.
struct AnimationTiming {
    double start = 0;
    double delay = 0;
    double duration = 0;
    AnimationOptions options = animationOptionsNone;
    bool spring = false;
    double dampingRatio = 1;
    double initialVelocity = 0;

    // 0 before the start, 1 from the end on; springs may pass 1 on the way.
    double progress(double now) const;
    bool isFinished(double now) const { return now >= start + delay + duration; }
};

// The changes made by one animation block, sharing timing and completion.
struct AnimationGroup {
    AnimationTiming timing;
    std::function<void(bool)> completion;
    int pending = 0;
    bool finished = true;
};

// One property of one view on its way from an old value to its model value.
class PropertyAnimation {
public:
    AnimatableProperty property;
    std::shared_ptr<AnimationGroup> group;
    Point fromPoint;
    Rect fromRect;
    AffineTransform fromTransform;
    double fromNumber = 0;
    Color fromColor;
};

// Steps every running view animation from the main loop's clock.
class Animator {
public:
    static Animator& shared();

    // The state at the start of the process: nothing animating, no pending completions.
    void reset();

    void begin(const AnimationTiming& timing, std::function<void(bool)> completion);
    void commit();
    void beginDisabled() { ++disabled_; }
    void endDisabled() { --disabled_; }

    // Called by a view before an animatable property takes a new model value.
    void propertyWillChange(View& view, AnimatableProperty property);

    // Ends what has arrived and runs due completions. Returns true while something still moves.
    bool step(double now);
    bool isAnimating() const { return !views_.empty() || !completions_.empty(); }
    // The time the presentation values are shown for (that of the last step, or later).
    double frameTime() const { return frameTime_; }
    void setFrameTime(double t) { frameTime_ = t; }

    void removeAnimation(View& view, size_t index, bool finished);
    // Called as a view goes away: its animations end unfinished.
    void viewDestroyed(View& view);

private:
    void finishGroup(AnimationGroup& group, bool finished);

    std::vector<std::shared_ptr<AnimationGroup>> open_;
    int disabled_ = 0;
    std::vector<std::weak_ptr<View>> views_;
    std::vector<std::pair<std::function<void(bool)>, bool>> completions_;
    double frameTime_ = 0;
};

} // namespace ui

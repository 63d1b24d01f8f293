/*
 * Runs view property animations. begin opens a group for each animation block, propertyWillChange
 * records the starting value of each changed property into the innermost open group, and commit
 * closes the group. step ends the animations whose timing is over, drops views that have none left
 * and runs the completions queued since the last step. A group's pending count makes its
 * completion wait for the last of its animations, and the completion gets false if any of them was
 * cut short.
 */
#include "ui/Animator.h"

#include "ui/Time.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// x of a cubic Bézier from (0,0) to (1,1) with control points (x1,y1) and (x2,y2), solved for t.
double bezier(double x1, double y1, double x2, double y2, double x) {
    // One coordinate of a Bézier whose end points are 0 and 1.
    auto coord = [](double p1, double p2, double t) {
        double u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    // Bisection on t: for the control x values used here, which lie in [0,1], x(t) rises with t,
    // so halving keeps the answer bracketed; it stops within 1e-7 or after 40 steps.
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 40; ++i) {
        double v = coord(x1, x2, t);
        if (std::abs(v - x) < 1e-7) break;
        if (v < x)
            lo = t;
        else
            hi = t;
        t = (lo + hi) / 2;
    }
    return coord(y1, y2, t);
}

// Fraction of the way covered by a spring from 0 to 1 after t seconds. The stiffness follows
// from the duration, so that a critically damped spring has settled when the duration is up.
double springProgress(double t, double duration, double zeta, double v0) {
    // At t = duration a critically damped spring has e^−9.23·10.23 ≈ 0.001 left to go. The floor
    // on duration avoids dividing by zero.
    double w0 = 9.23 / std::max(duration, 1e-6);
    double e;
    if (zeta < 1) {
        double wd = w0 * std::sqrt(1 - zeta * zeta);
        // Underdamped: this can overshoot, so progress passes 1 on the way.
        e = std::exp(-zeta * w0 * t) * (std::cos(wd * t) + (zeta * w0 - v0) / wd * std::sin(wd * t));
    } else if (zeta == 1) {
        e = std::exp(-w0 * t) * (1 + (w0 - v0) * t);
    } else {
        // Overdamped: c2 is chosen so that e(0) = 1 and e'(0) = −v0.
        double s = std::sqrt(zeta * zeta - 1);
        double r1 = -w0 * (zeta - s), r2 = -w0 * (zeta + s);
        double c2 = (-v0 - r1) / (r2 - r1);
        e = (1 - c2) * std::exp(r1 * t) + c2 * std::exp(r2 * t);
    }
    return 1 - e;
}

} // namespace

double AnimationTiming::progress(double now) const {
    double t = now - start - delay;
    // Outside the running interval the result is clamped, so a spring snaps to 1 when its duration
    // is up.
    if (t <= 0) return 0;
    if (t >= duration) return 1;
    if (spring) return springProgress(t, duration, dampingRatio, initialVelocity);
    double x = t / duration;
    // The curve lives in bits 16–17; ease-in-out is 0 and lands in the default case.
    switch (options & (3u << 16)) {
    case curveEaseIn:
        return bezier(0.42, 0, 1, 1, x);
    case curveEaseOut:
        return bezier(0, 0, 0.58, 1, x);
    case curveLinear:
        return x;
    default:
        return bezier(0.42, 0, 0.58, 1, x);
    }
}

Animator& Animator::shared() {
    static Animator animator;
    return animator;
}

void Animator::reset() {
    for (auto& weak : views_)
        if (auto view = weak.lock()) view->animations_.clear();
    views_.clear();
    open_.clear();
    completions_.clear();
    disabled_ = 0;
    frameTime_ = 0;
}

void Animator::begin(const AnimationTiming& timing, std::function<void(bool)> completion) {
    auto group = std::make_shared<AnimationGroup>();
    group->timing = timing;
    group->completion = std::move(completion);
    // Keeps the frame time from falling behind the start of any block.
    frameTime_ = std::max(frameTime_, timing.start);
    open_.push_back(group);
}

void Animator::commit() {
    // Each commit must follow a begin; blocks nest, and the innermost one closes first.
    auto group = open_.back();
    open_.pop_back();
    // A block that changed nothing still reports back, on the next step.
    if (group->pending == 0 && group->completion) completions_.emplace_back(group->completion, true);
}

void Animator::propertyWillChange(View& view, AnimatableProperty property) {
    auto& list = view.animations_;
    // A view keeps at most one animation per property.
    auto running = std::find_if(list.begin(), list.end(), [&](auto& a) { return a->property == property; });
    // Views not yet held by a shared_ptr are still being built: nothing to animate.
    if (open_.empty() || disabled_ > 0 || view.weak_from_this().expired()) {
        // A plain change replaces what was animating towards the old value.
        if (running != list.end()) removeAnimation(view, size_t(running - list.begin()), false);
        return;
    }
    auto& group = open_.back();
    // A second change within one block keeps the first from-value, so the animation runs from the
    // value held before the block.
    if (running != list.end() && (*running)->group == group) return; // set twice in one block
    auto anim = std::make_shared<PropertyAnimation>();
    anim->property = property;
    anim->group = group;
    // With beginFromCurrentState the animation starts from what is on screen now; otherwise it
    // starts from the old model value.
    bool current = (group->timing.options & beginFromCurrentState) != 0;
    switch (property) {
    case AnimatableProperty::center:
        anim->fromPoint = current ? view.presentationCenter() : view.center_;
        break;
    case AnimatableProperty::bounds:
        anim->fromRect = current ? view.presentationBounds() : view.bounds_;
        break;
    case AnimatableProperty::transform:
        anim->fromTransform = current ? view.presentationTransform() : view.transform_;
        break;
    case AnimatableProperty::alpha:
        anim->fromNumber = current ? view.presentationAlpha() : view.alpha_;
        break;
    case AnimatableProperty::backgroundColor:
        anim->fromColor = current ? view.presentationBackgroundColor() : view.backgroundColor_;
        break;
    }
    // The replaced animation ends unfinished, so its group's completion gets false.
    if (running != list.end()) removeAnimation(view, size_t(running - list.begin()), false);
    ++group->pending;
    // A view is listed once, when its first animation appears.
    if (list.empty()) views_.push_back(view.sharedView());
    list.push_back(std::move(anim));
}

void Animator::removeAnimation(View& view, size_t index, bool finished) {
    auto anim = view.animations_[index];
    view.animations_.erase(view.animations_.begin() + long(index));
    finishGroup(*anim->group, finished);
}

void Animator::viewDestroyed(View& view) {
    // The list is moved out first, so finishGroup works on animations already detached from the
    // view.
    auto list = std::move(view.animations_);
    view.animations_.clear();
    for (auto& anim : list)
        finishGroup(*anim->group, false);
}

void Animator::finishGroup(AnimationGroup& group, bool finished) {
    if (!finished) group.finished = false;
    // The completion is only queued here; step runs it.
    if (--group.pending == 0 && group.completion) completions_.emplace_back(group.completion, group.finished);
}

bool Animator::step(double now) {
    frameTime_ = std::max(frameTime_, now);
    for (size_t i = 0; i < views_.size();) {
        auto view = views_[i].lock();
        if (view) {
            auto& list = view->animations_;
            for (size_t k = 0; k < list.size();) {
                // After a removal, k stays put because the next animation has moved into slot k.
                if (list[k]->group->timing.isFinished(frameTime_))
                    removeAnimation(*view, k, true);
                else
                    ++k;
            }
        }
        if (!view || view->animations_.empty())
            views_.erase(views_.begin() + long(i));
        else
            ++i;
    }
    // Moved out before running, so a completion that starts new animations queues its own
    // completions for the next step.
    auto due = std::move(completions_);
    completions_.clear();
    for (auto& [completion, finished] : due)
        completion(finished);
    return isAnimating();
}

} // namespace ui

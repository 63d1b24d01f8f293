/*
 * Animates a view's background colour, transform and alpha through keyframes driven by a display
 * link. animateKeyframes gathers the keyframes through the building pointer while its animations
 * callback runs. It then records each keyframe's target by applying the changes in turn, and puts
 * the start state back. A Runner stored on the view turns each tick's time into a position in one
 * pass and interpolates between the states. finish stops the link, detaches the Runner and calls
 * the completion.
 */
#include "ui/KeyframeAnimation.h"

#include "ui/DisplayLink.h"
#include "ui/Time.h"
#include "ui/View.h"

#include <cmath>
#include <string>
#include <vector>

namespace ui {

namespace {

const std::string keyframeAnimationKey = "KeyframeAnimation";

struct State {
    Color backgroundColor;
    AffineTransform transform;
    double alpha = 1;

    static State of(const View& view) { return {view.backgroundColor(), view.transform(), view.alpha()}; }
    static State shownBy(const View& view) {
        return {view.presentationBackgroundColor(), view.presentationTransform(), view.presentationAlpha()};
    }
    void applyTo(View& view) const {
        // Set without animation, so that applying a state starts no implicit animation of its own.
        View::performWithoutAnimation([&] {
            view.setBackgroundColor(backgroundColor);
            view.setTransform(transform);
            view.setAlpha(alpha);
        });
    }
    State towards(const State& to, double t) const {
        return {backgroundColor.interpolated(to.backgroundColor, t), transform.interpolated(to.transform, t),
                alpha + (to.alpha - alpha) * t};
    }
};

struct Keyframe {
    double start;
    double duration;
    std::function<void()> changes;
    State to;
};

std::vector<Keyframe>* building = nullptr;

struct Runner {
    std::weak_ptr<View> view;
    double begin = 0;
    double duration = 0;
    unsigned options = 0;
    State from;
    std::vector<Keyframe> keyframes;
    std::function<void(bool)> completion;
    std::shared_ptr<DisplayLink> link;

    State at(double u) const {
        State s = from;
        // Keyframes that have ended give their target; the first one that has not either
        // interpolates, once it has started, or holds. With keyframes 0–0.5 to A and 0.5–0.5 to B,
        // u 0.75 gives halfway from A to B.
        for (auto& k : keyframes) {
            if (u >= k.start + k.duration) {
                s = k.to;
                continue;
            }
            if (u > k.start) s = s.towards(k.to, k.duration > 0 ? (u - k.start) / k.duration : 1);
            break;
        }
        return s;
    }

    // Where in one pass the time `t` after the start falls; none once a single pass is over.
    double passPosition(double t, bool& finished) const {
        double p = duration > 0 ? t / duration : 1;
        bool reverse = options & keyframeAutoreverse;
        double passes = reverse ? 2 : 1;
        // With duration 2 and autoreverse, t 3 gives p 1.5 in an odd cycle, so u 0.5 going back; t
        // 4 reaches 2 passes and ends at 0, the start. Without autoreverse the end is 1.
        finished = !(options & keyframeRepeat) && p >= passes;
        if (finished) return reverse ? 0 : 1;
        double cycle = std::floor(p);
        double u = p - cycle;
        return reverse && (long long)cycle % 2 == 1 ? 1 - u : u;
    }
};

std::shared_ptr<Runner> runnerOf(const View& view) {
    auto* stored = view.associatedObject(keyframeAnimationKey);
    return stored ? std::any_cast<std::shared_ptr<Runner>>(*stored) : nullptr;
}

void finish(View& view, const std::shared_ptr<Runner>& runner, bool finished) {
    runner->link->invalidate();
    // Detached before the completion runs, so hasKeyframeAnimation is false there and the
    // completion can start a new animation.
    view.setAssociatedObject(keyframeAnimationKey, {});
    if (runner->completion) runner->completion(finished);
}

} // namespace

void addKeyframe(double relativeStartTime, double relativeDuration, const std::function<void()>& changes) {
    if (building) building->push_back({relativeStartTime, relativeDuration, changes, {}});
}

void animateKeyframes(const std::shared_ptr<View>& view, double duration, double delay, unsigned options,
                      const std::function<void()>& animations, std::function<void(bool)> completion) {
    if (!view) return;
    // A keyframe animation already running ends first, and its completion gets false.
    removeKeyframeAnimations(*view);
    auto runner = std::make_shared<Runner>();
    std::vector<Keyframe> keyframes;
    building = &keyframes;
    animations();
    building = nullptr;
    runner->from = (options & beginFromCurrentState) ? State::shownBy(*view) : State::of(*view);
    // The start state is read before other animations are removed, so beginFromCurrentState sees
    // what they were showing.
    view->removeAllAnimations();
    // Each keyframe's target is the state its changes make of the state before it.
    runner->from.applyTo(*view);
    for (auto& k : keyframes) {
        View::performWithoutAnimation(k.changes);
        k.to = State::of(*view);
    }
    // The changes left the view at the last target; the start state is shown until the first
    // keyframe begins.
    runner->from.applyTo(*view);
    runner->view = view;
    runner->begin = uptime() + delay;
    runner->duration = duration;
    runner->options = options;
    runner->keyframes = std::move(keyframes);
    runner->completion = std::move(completion);
    // Weak, since the runner owns the link and a strong capture would keep both alive.
    std::weak_ptr<Runner> weakRunner = runner;
    runner->link = DisplayLink::make([weakRunner](DisplayLink& link) {
        auto r = weakRunner.lock();
        auto v = r ? r->view.lock() : nullptr;
        if (!v) {
            link.invalidate();
            return;
        }
        double t = link.timestamp() - r->begin;
        if (t < 0) return;
        bool finished = false;
        double u = r->passPosition(t, finished);
        r->at(u).applyTo(*v);
        if (finished) finish(*v, r, true);
    });
    view->setAssociatedObject(keyframeAnimationKey, runner);
    runner->link->addToMainLoop();
}

void removeKeyframeAnimations(View& view) {
    if (auto runner = runnerOf(view)) finish(view, runner, false);
}

bool hasKeyframeAnimation(const View& view) {
    return runnerOf(view) != nullptr;
}

} // namespace ui

#include "ui/GestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace ui {

// ---- base

GestureRecognizer::GestureRecognizer(const std::shared_ptr<const void>& target, Action action) {
    addTarget(target, std::move(action));
}

void GestureRecognizer::addTarget(const std::shared_ptr<const void>& target, Action action) {
    targets_.push_back({target, target.get(), std::move(action)});
}

void GestureRecognizer::removeTarget(const void* target) {
    std::erase_if(targets_, [target](const Target& t) { return !target || t.identity == target; });
}

void GestureRecognizer::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled) restart();
}

void GestureRecognizer::restart() {
    followed_.clear();
    state_ = State::possible;
    reset();
}

void GestureRecognizer::handleTouches(const TouchSet& began, const TouchSet& moved, const TouchSet& ended,
                                      const TouchSet& cancelled) {
    if (!enabled_) return;
    if (followed_.empty() && !began.empty()) restart();
    for (auto& t : began)
        followed_.push_back(t.get());
    // Touches that came down before this recognizer saw them are not part of its sequence.
    auto isFollowed = [this](const std::shared_ptr<Touch>& t) {
        return std::find(followed_.begin(), followed_.end(), t.get()) != followed_.end();
    };
    TouchSet phases[4] = {began, {}, {}, {}};
    for (auto [from, to] : {std::pair{&moved, 1}, {&ended, 2}, {&cancelled, 3}})
        std::copy_if(from->begin(), from->end(), std::back_inserter(phases[to]), isFollowed);

    if (state_ == State::possible && !phases[0].empty()) touchesBegan(phases[0]);
    if (state_ == State::possible && !phases[1].empty()) touchesMoved(phases[1]);
    if (state_ == State::possible && !phases[2].empty()) touchesEnded(phases[2]);
    if (state_ == State::possible && !phases[3].empty()) touchesCancelled(phases[3]);

    for (auto* lifted : {&phases[2], &phases[3]})
        for (auto& t : *lifted)
            std::erase(followed_, t.get());
    // A sequence that ends undecided did not make the gesture.
    if (followed_.empty() && state_ == State::possible && (!phases[2].empty() || !phases[3].empty())) fail();
}

void GestureRecognizer::recognize() {
    state_ = State::recognized;
    auto list = targets_; // an action may remove targets or the recognizer itself
    for (auto& t : list)
        if (t.target.lock()) t.action(*this);
}

void GestureRecognizer::fail() {
    state_ = State::failed;
}

// ---- tap

void TapGestureRecognizer::touchesBegan(const TouchSet& touches) {
    if (followedTouchCount() > 1) return fail();
    start_ = touches.front()->windowLocation();
    startTime_ = touches.front()->timestamp();
}

bool TapGestureRecognizer::wandered(const Touch& touch) const {
    Point p = touch.windowLocation();
    return std::hypot(p.x - start_.x, p.y - start_.y) > allowableMovement;
}

void TapGestureRecognizer::touchesMoved(const TouchSet& touches) {
    if (wandered(*touches.front())) fail();
}

void TapGestureRecognizer::touchesEnded(const TouchSet& touches) {
    const Touch& touch = *touches.front();
    if (wandered(touch) || touch.timestamp() - startTime_ > maximumDuration) return fail();
    recognize();
}

// ---- swipe

void SwipeGestureRecognizer::touchesBegan(const TouchSet& touches) {
    if (followedTouchCount() > 1) return fail();
    start_ = touches.front()->windowLocation();
    startTime_ = touches.front()->timestamp();
}

void SwipeGestureRecognizer::touchesMoved(const TouchSet& touches) {
    judge(*touches.front(), false);
}

void SwipeGestureRecognizer::touchesEnded(const TouchSet& touches) {
    judge(*touches.front(), true);
}

void SwipeGestureRecognizer::judge(const Touch& touch, bool lifted) {
    Point p = touch.windowLocation();
    double dx = p.x - start_.x, dy = p.y - start_.y;
    double along = 0, across = 0;
    switch (direction_) {
    case SwipeDirection::right:
        along = dx, across = dy;
        break;
    case SwipeDirection::left:
        along = -dx, across = dy;
        break;
    case SwipeDirection::up:
        along = -dy, across = dx;
        break;
    case SwipeDirection::down:
        along = dy, across = dx;
        break;
    }
    if (touch.timestamp() - startTime_ > maximumDuration) return fail();
    bool farEnough = along >= minimumDistance && std::abs(across) <= maximumDrift * along;
    if (farEnough) return recognize();
    if (lifted) fail();
}

} // namespace ui

#include "ui/PanGestureRecognizer.h"

#include "ui/View.h"

namespace ui {

namespace {

// The velocity is measured over the movement of this last stretch of time.
constexpr double velocityWindow = 0.1;

// A vector of window coordinates in a view's coordinates (its direction and length, not a place).
Point vectorInView(Point v, const View* view) {
    if (!view) return v;
    return view->convertPointFrom(v, nullptr) - view->convertPointFrom({0, 0}, nullptr);
}

Point vectorFromView(Point v, const View* view) {
    if (!view) return v;
    return view->convertPoint(v, nullptr) - view->convertPoint({0, 0}, nullptr);
}

} // namespace

PanGestureRecognizer::PanGestureRecognizer() {
    setCancelsTouchesInView(true);
}

PanGestureRecognizer::PanGestureRecognizer(const std::shared_ptr<const void>& target, Action action)
    : GestureRecognizer(target, std::move(action)) {
    setCancelsTouchesInView(true);
}

Point PanGestureRecognizer::translation(const View* view) const {
    return vectorInView(translation_, view);
}

void PanGestureRecognizer::setTranslation(Point translation, const View* view) {
    translation_ = vectorFromView(translation, view);
    // The velocity goes on from the new value.
    double now = samples_.empty() ? 0 : samples_.back().time;
    samples_.clear();
    samples_.push_back({now, translation_});
}

Point PanGestureRecognizer::velocity(const View* view) const {
    if (samples_.size() < 2) return {};
    const Sample& last = samples_.back();
    const Sample* first = nullptr;
    for (auto& s : samples_)
        if (last.time - s.time <= velocityWindow + 1e-9) {
            first = &s;
            break;
        }
    if (!first || first == &last || last.time <= first->time) return {};
    Point v = (last.translation - first->translation) * (1.0 / (last.time - first->time));
    return vectorInView(v, view);
}

void PanGestureRecognizer::addSample(double time) {
    samples_.push_back({time, translation_});
    while (samples_.size() > 2 && time - samples_[1].time > velocityWindow)
        samples_.pop_front();
}

void PanGestureRecognizer::reset() {
    translation_ = {};
    samples_.clear();
}

void PanGestureRecognizer::touchesBegan(const TouchSet& touches, Event* event) {
    addSample(touches.front()->timestamp());
}

void PanGestureRecognizer::touchesMoved(const TouchSet& touches, Event* event) {
    // The mean step of the touches that are down: one that rests counts as no step.
    auto down = followedTouches();
    if (down.empty()) return;
    Point step;
    for (auto& t : touches)
        step = step + (t->windowLocation() - t->previousLocation(nullptr));
    translation_ = translation_ + step * (1.0 / double(down.size()));
    addSample(touches.front()->timestamp());
    if (state() == State::possible) {
        if (translation_.length() < hysteresis) return;
        if (!shouldBegin(translation_)) return fail();
        setState(State::began);
    } else {
        setState(State::changed);
    }
}

void PanGestureRecognizer::touchesEnded(const TouchSet& touches, Event* event) {
    // The lift is the movement's last sample: a finger that rested before lifting has no speed.
    Point step;
    for (auto& t : touches)
        step = step + (t->windowLocation() - t->previousLocation(nullptr));
    translation_ = translation_ + step * (1.0 / double(touches.size() + numberOfTouches()));
    addSample(touches.front()->timestamp());
    if (numberOfTouches() > 0) return;
    if (state() == State::began || state() == State::changed) setState(State::ended);
}

void PanGestureRecognizer::touchesCancelled(const TouchSet& touches, Event* event) {
    if (numberOfTouches() > 0) return;
    GestureRecognizer::touchesCancelled(touches, event);
}

} // namespace ui

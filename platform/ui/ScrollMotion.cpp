#include "ui/ScrollMotion.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// The rubber band's give: how much of a drag beyond the edge shows, close to the edge.
constexpr double give = 0.55;
// The spring that brings content back to an edge: critically damped, settled in about 0.6 s.
constexpr double springFrequency = 15;
// Closer than this (points) to its resting place, with less speed than this (points per
// second), an axis has arrived.
constexpr double arrived = 0.25;
constexpr double still = 5;
// Long steps are taken in slices, so that an edge is met where it lies.
constexpr double slice = 1.0 / 240;

double decayPerSecond(double rate) {
    return -std::log(std::clamp(rate, 0.5, 0.999999)) * 1000;
}

} // namespace

double rubberBand(double overshoot, double dimension) {
    if (dimension <= 0) return 0;
    double sign = overshoot < 0 ? -1 : 1;
    double o = std::abs(overshoot);
    return sign * (1 - 1 / (o * give / dimension + 1)) * dimension;
}

double rubberBandInverse(double shown, double dimension) {
    if (dimension <= 0) return 0;
    double sign = shown < 0 ? -1 : 1;
    double f = std::min(std::abs(shown) / dimension, 0.999);
    return sign * dimension / give * (1 / (1 - f) - 1);
}

double ScrollAxisMotion::restingPlace(double position, double velocity, double rate) {
    return position + velocity / decayPerSecond(rate);
}

void ScrollAxisMotion::startFree(double position, double velocity, double minimum, double maximum,
                                 double rate, bool bounces) {
    mode_ = Mode::free;
    bounces_ = bounces;
    position_ = position;
    velocity_ = velocity;
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
    lambda_ = decayPerSecond(rate);
    moving_ = true;
    step(0);
}

void ScrollAxisMotion::startToward(double position, double target, double rate) {
    mode_ = Mode::toward;
    position_ = position;
    target_ = target;
    lambda_ = decayPerSecond(rate);
    velocity_ = (target - position) * lambda_;
    moving_ = true;
    step(0);
}

bool ScrollAxisMotion::step(double seconds) {
    while (moving_ && seconds > 0) {
        double dt = std::min(seconds, slice);
        stepOnce(dt);
        seconds -= dt;
    }
    if (!moving_) return false;
    if (mode_ == Mode::toward) {
        if (std::abs(target_ - position_) < arrived) {
            position_ = target_;
            velocity_ = 0;
            moving_ = false;
        }
        return moving_;
    }
    bool inside = position_ >= minimum_ && position_ <= maximum_;
    if (inside) {
        // At rest where the decay leads, unless an edge comes first.
        double rest = position_ + velocity_ / lambda_;
        if (std::abs(rest - position_) < arrived && rest >= minimum_ && rest <= maximum_) {
            position_ = rest;
            velocity_ = 0;
            moving_ = false;
        }
    } else {
        double edge = position_ < minimum_ ? minimum_ : maximum_;
        if (std::abs(position_ - edge) < arrived && std::abs(velocity_) < still) {
            position_ = edge;
            velocity_ = 0;
            moving_ = false;
        }
    }
    return moving_;
}

void ScrollAxisMotion::stepOnce(double dt) {
    double decay = std::exp(-lambda_ * dt);
    if (mode_ == Mode::toward) {
        position_ = target_ + (position_ - target_) * decay;
        velocity_ = (target_ - position_) * lambda_;
        return;
    }
    if (position_ >= minimum_ && position_ <= maximum_) {
        position_ += velocity_ / lambda_ * (1 - decay);
        velocity_ *= decay;
        if (!bounces_ && (position_ < minimum_ || position_ > maximum_)) {
            position_ = std::clamp(position_, minimum_, maximum_);
            velocity_ = 0;
            moving_ = false;
        }
        return;
    }
    // Beyond an edge: y = (a + b t) e^(-w t) with y the distance past the edge.
    double edge = position_ < minimum_ ? minimum_ : maximum_;
    double w = springFrequency;
    double a = position_ - edge, b = velocity_ + w * a;
    double e = std::exp(-w * dt);
    double y = (a + b * dt) * e;
    double v = (b - w * (a + b * dt)) * e;
    position_ = edge + y;
    velocity_ = v;
}

} // namespace ui

#pragma once

namespace ui {

// How far content dragged `overshoot` points beyond its edge shows beyond it, in a scroll view
// `dimension` points long: the farther out, the stiffer, never more than the dimension.
double rubberBand(double overshoot, double dimension);
// The drag that shows `shown` points beyond the edge (rubberBand's inverse).
double rubberBandInverse(double shown, double dimension);

// One axis of a scroll view's motion once the finger has lifted. Free: the velocity decays by
// `rate` every millisecond, and past an edge a spring brings the content back to it. Towards a
// target: the content glides to it, the remaining way shrinking by `rate` every millisecond.
// Without bounces, free motion stops at the edge it meets.
// Each run ends exactly on its resting place.
class ScrollAxisMotion {
public:
    // Where a free deceleration from `position` at `velocity` (points per second) comes to rest.
    static double restingPlace(double position, double velocity, double rate);

    void startFree(double position, double velocity, double minimum, double maximum, double rate,
                   bool bounces = true);
    void startToward(double position, double target, double rate);
    void stop() { moving_ = false; }

    // Advances by `seconds`; returns whether the axis still moves.
    bool step(double seconds);
    bool isMoving() const { return moving_; }
    double position() const { return position_; }
    double velocity() const { return velocity_; }

private:
    void stepOnce(double seconds);

    enum class Mode { free, toward };
    Mode mode_ = Mode::free;
    bool moving_ = false;
    double position_ = 0, velocity_ = 0;
    double minimum_ = 0, maximum_ = 0;
    double target_ = 0;
    double lambda_ = 2; // decay per second
    bool bounces_ = true;
};

} // namespace ui

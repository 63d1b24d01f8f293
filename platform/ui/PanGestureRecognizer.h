#pragma once

#include "ui/GestureRecognizer.h"

#include <deque>

namespace ui {

// Touches that travel: the pan begins once they have moved `hysteresis` points from where they
// came down, reports changed at every move, and ends when the last touch lifts (cancelled when
// the touches are). Translation and velocity follow the mean of the touches that are down; a
// finger that comes down or lifts on the way moves neither.
//
// To be subclassed: a subclass overriding the touch handlers calls the base's first; it may
// fail() the gesture at any time before it begins, and declines to be prevented by other
// gestures with canBePreventedBy.
class PanGestureRecognizer : public GestureRecognizer {
public:
    // Points the touches travel before a pan begins.
    static constexpr double hysteresis = 10;

    PanGestureRecognizer();
    PanGestureRecognizer(const std::shared_ptr<const void>& target, Action action);

    // How far the touches have moved since they came down, in the view's coordinates (null: the
    // window's).
    Point translation(const View* view) const;
    // Makes the translation read `translation` (in the view's coordinates) from now on.
    void setTranslation(Point translation, const View* view);
    // Points per second, in the view's coordinates (null: the window's), over the last moments of
    // the movement: 0 once the touches have rested a while, also at the lift.
    Point velocity(const View* view) const;

protected:
    void touchesBegan(const TouchSet& touches, Event* event) override;
    void touchesMoved(const TouchSet& touches, Event* event) override;
    void touchesEnded(const TouchSet& touches, Event* event) override;
    void touchesCancelled(const TouchSet& touches, Event* event) override;
    void reset() override;

    // Asked once the touches have travelled `hysteresis` points (window coordinates): false makes
    // the pan fail instead of beginning.
    virtual bool shouldBegin(Point translation) { return true; }

private:
    struct Sample {
        double time;
        Point translation;
    };
    void addSample(double time);

    // Window coordinates.
    Point translation_;
    std::deque<Sample> samples_;
};

} // namespace ui

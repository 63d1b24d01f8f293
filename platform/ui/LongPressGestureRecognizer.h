#pragma once

#include "ui/GestureRecognizer.h"

#include <memory>

namespace ui {

// One touch held still: the gesture begins once the touch has stayed down for
// minimumPressDuration without straying more than allowableMovement points, reports changed when it
// moves afterwards and ends when it lifts. A touch that strays or lifts sooner fails it. Like the
// pan, it takes the touch from the views under it when it begins. Hold it by std::shared_ptr (its
// timer finds it through a weak reference).
class LongPressGestureRecognizer : public GestureRecognizer,
                                   public std::enable_shared_from_this<LongPressGestureRecognizer> {
public:
    static constexpr double defaultMinimumPressDuration = 0.5;
    static constexpr double allowableMovement = 10;

    LongPressGestureRecognizer();
    LongPressGestureRecognizer(const std::shared_ptr<const void>& target, Action action);

    double minimumPressDuration() const { return minimumPressDuration_; }
    void setMinimumPressDuration(double seconds) { minimumPressDuration_ = seconds; }

protected:
    void touchesBegan(const TouchSet& touches, Event* event) override;
    void touchesMoved(const TouchSet& touches, Event* event) override;
    void touchesEnded(const TouchSet& touches, Event* event) override;
    void reset() override;

private:
    void held(unsigned press);

    double minimumPressDuration_ = defaultMinimumPressDuration;
    Point start_;
    // Counts presses, so that the timer of an earlier one does nothing.
    unsigned press_ = 0;
};

} // namespace ui

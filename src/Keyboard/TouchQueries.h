#pragma once

#include "ui/Event.h"
#include "ui/Geometry.h"
#include "ui/Touch.h"

#include <initializer_list>
#include <memory>
#include <vector>

namespace ui {
class View;
}

namespace tessaly {

// A set of touch phases.
class TouchPhases {
public:
    TouchPhases(std::initializer_list<ui::TouchPhase> phases) {
        for (ui::TouchPhase phase : phases)
            bits_ |= bit(phase);
    }
    static TouchPhases all() {
        return {ui::TouchPhase::began, ui::TouchPhase::moved, ui::TouchPhase::stationary,
                ui::TouchPhase::ended, ui::TouchPhase::cancelled};
    }
    bool contains(ui::TouchPhase phase) const { return (bits_ & bit(phase)) != 0; }

private:
    static unsigned bit(ui::TouchPhase phase) { return 1u << unsigned(phase); }
    unsigned bits_ = 0;
};

using WeakTouchList = std::vector<std::weak_ptr<ui::Touch>>;

// Queries over the touches of one event, read through their motion records. "Active" touches are
// those neither ended nor cancelled; lists follow the event's touch order.

// Mean `point` of the touches in one of `phases` owned by `view` (any owner when null). With none
// such: (0, 0) when `phases` holds ended, else the same over all five phases.
ui::Point meanPoint(const ui::Event& event, const ui::View* view, TouchPhases phases);
// The same over `previousPoint`.
ui::Point meanPreviousPoint(const ui::Event& event, const ui::View* view, TouchPhases phases);
// Active touches owned by `view`, held weakly.
WeakTouchList activeTouches(const ui::Event& event, const ui::View* view);
// Every active touch, held weakly.
WeakTouchList remainingTouches(const ui::Event& event);
// True when every touch is in phase began (and for an event without touches).
bool allTouchesBegan(const ui::Event& event);
// The active touch with the latest (or earliest) timestamp, or null when none is active.
std::shared_ptr<ui::Touch> newestActiveTouch(const ui::Event& event);
std::shared_ptr<ui::Touch> oldestActiveTouch(const ui::Event& event);

} // namespace tessaly

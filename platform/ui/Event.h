#pragma once

#include "ui/Press.h"
#include "ui/Responder.h"
#include "ui/Touch.h"

namespace ui {

enum class EventType { touches, presses };

// What the application dispatches at one moment: every current touch (fingers that moved
// together arrive in one event), or a set of key presses.
class Event {
public:
    Event(EventType type, double timestamp) : type_(type), timestamp_(timestamp) {}

    EventType type() const { return type_; }
    double timestamp() const { return timestamp_; }
    // The touches of the event in the order their fingers came down.
    const TouchSet& allTouches() const { return touches_; }
    // The touches whose hit view is `view`.
    TouchSet touchesForView(const View* view) const;
    const PressSet& allPresses() const { return presses_; }

    void addTouch(std::shared_ptr<Touch> touch) { touches_.push_back(std::move(touch)); }
    void addPress(Press press) { presses_.push_back(std::move(press)); }

private:
    EventType type_;
    double timestamp_;
    TouchSet touches_;
    PressSet presses_;
};

} // namespace ui

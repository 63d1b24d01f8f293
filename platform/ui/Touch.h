#pragma once

#include "ui/AssociatedObjects.h"
#include "ui/Geometry.h"

#include <cstdint>
#include <memory>

namespace ui {

class View;
class Window;

enum class TouchPhase { began, moved, stationary, ended, cancelled };

// One finger (or the mouse) from the moment it comes down until it lifts or is cancelled.
// A new finger always gets a new Touch; one object is never reused. Code above the toolkit
// attaches its own records to it as associated objects.
class Touch : public AssociatedObjects {
public:
    Touch(std::int64_t finger, Point windowLocation, double timestamp, const std::shared_ptr<Window>& window);

    TouchPhase phase() const { return phase_; }
    // Seconds of up-time at the touch's latest change.
    double timestamp() const { return timestamp_; }
    int tapCount() const { return tapCount_; }
    // Location in a view's coordinates; null gives window coordinates.
    Point location(const View* view) const;
    Point previousLocation(const View* view) const;
    Point windowLocation() const { return location_; }
    // The view hit when the touch began; it receives every phase of the touch.
    std::shared_ptr<View> view() const { return view_.lock(); }
    std::shared_ptr<Window> window() const { return window_.lock(); }
    // The back-end's identity of the finger (stable only while the touch lasts).
    std::int64_t finger() const { return finger_; }

    // Set once a gesture recognizer has taken the touch: its view saw it cancelled and sees
    // nothing more of it.
    bool isCancelledInView() const { return cancelledInView_; }
    void cancelInView() { cancelledInView_ = true; }

    // Used by the application while it builds an event.
    void setView(const std::shared_ptr<View>& view) { view_ = view; }
    void setTapCount(int count) { tapCount_ = count; }
    void update(TouchPhase phase, Point windowLocation, double timestamp);

private:
    std::int64_t finger_;
    TouchPhase phase_ = TouchPhase::began;
    Point location_;
    Point previousLocation_;
    double timestamp_;
    int tapCount_ = 1;
    bool cancelledInView_ = false;
    std::weak_ptr<View> view_;
    std::weak_ptr<Window> window_;
};

} // namespace ui

/*
 * Records one touch's phase, timestamp and current and previous window locations; each update
 * shifts the current location into the previous one. The location accessors return window
 * coordinates for a null view, or convert through the weakly held window into the view's
 * coordinates.
 */
#include "ui/Touch.h"

#include "ui/Window.h"

namespace ui {

Touch::Touch(std::int64_t finger, Point windowLocation, double timestamp,
             const std::shared_ptr<Window>& window)
    : finger_(finger), location_(windowLocation), previousLocation_(windowLocation), timestamp_(timestamp),
      window_(window) {}

void Touch::update(TouchPhase phase, Point windowLocation, double timestamp) {
    phase_ = phase;
    previousLocation_ = location_;
    location_ = windowLocation;
    timestamp_ = timestamp;
}

Point Touch::location(const View* view) const {
    if (!view) return location_;
    auto w = window_.lock();
    return view->convertPointFrom(location_, w.get());
}

Point Touch::previousLocation(const View* view) const {
    if (!view) return previousLocation_;
    auto w = window_.lock();
    return view->convertPointFrom(previousLocation_, w.get());
}

} // namespace ui

/*
 * Stores the view a touch presses as a weak_ptr under touchedViewKey among the touch's associated
 * objects, and reads it back by locking that pointer.
 */
#include "Keyboard/TouchedView.h"

#include <any>

namespace tessaly {

std::shared_ptr<ui::View> touchedView(const ui::Touch& touch) {
    // A missing key, a value of another type under the key, or an expired view all give null.
    if (const std::any* value = touch.associatedObject(touchedViewKey))
        if (auto* view = std::any_cast<std::weak_ptr<ui::View>>(value)) return view->lock();
    return nullptr;
}

void setTouchedView(ui::Touch& touch, const std::shared_ptr<ui::View>& view) {
    touch.setAssociatedObject(touchedViewKey, std::weak_ptr<ui::View>(view));
}

} // namespace tessaly

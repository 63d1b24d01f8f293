/*
 * Stores a replacement hit-test rectangle on a button as an associated object. The first store
 * installs a toolkit-wide point-inside extension that reads the rectangle back, and the margin
 * functions build a rectangle grown evenly around the bounds.
 */
#include "Keyboard/ButtonHitTestRect.h"

#include <any>
#include <optional>

namespace tessaly {

namespace {

// An enabled, visible button with a rectangle answers by the rectangle alone; any other button
// keeps the toolkit's own test.
std::optional<bool> pointInsideHitTestRect(const ui::Button& button, ui::Point p, const ui::Event*) {
    const ui::Rect rect = hitTestRect(button);
    // Returning no value leaves the decision to the toolkit's own test, so the zero rectangle
    // works as none.
    if (rect.isZero() || !button.isEnabled() || button.isHidden()) return std::nullopt;
    return rect.contains(p);
}

} // namespace

ui::Rect hitTestRect(const ui::Button& button) {
    if (const std::any* value = button.associatedObject(hitTestRectKey))
        if (const auto* rect = std::any_cast<ui::Rect>(value)) return *rect;
    return {};
}

void setHitTestRect(ui::Button& button, const ui::Rect& rect) {
    // The static's initializer runs once per process, so the extension is installed once however
    // many buttons are set.
    static const bool installed = [] {
        ui::Button::setPointInsideExtension(pointInsideHitTestRect);
        return true;
    }();
    (void)installed;
    button.setAssociatedObject(hitTestRectKey, rect);
}

double hitTestMargin(const ui::Button& button) {
    // The margin is read back as the negated left edge: setHitTestMargin with 10 on 40 × 30 bounds
    // stores {−10, −10, 60, 50}, and this returns 10.
    return -hitTestRect(button).origin.x;
}

void setHitTestMargin(ui::Button& button, double margin) {
    const ui::Rect bounds = button.bounds();
    setHitTestRect(button,
                   {-margin, -margin, bounds.size.width + 2 * margin, bounds.size.height + 2 * margin});
}

} // namespace tessaly

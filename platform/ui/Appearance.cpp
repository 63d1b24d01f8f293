/*
 * Keeps one process-wide tint colour in a function-local static, read and replaced through
 * Appearance.
 */
#include "ui/Appearance.h"

namespace ui {

namespace {
Color& tint() {
    static Color color = Color::rgb255(0, 122, 255);
    return color;
}
} // namespace

Color Appearance::tintColor() {
    return tint();
}

void Appearance::setTintColor(const Color& color) {
    tint() = color;
}

} // namespace ui

/*
 * Hairlines in one shared colour that ignore touches; their width is one main-screen pixel in
 * points, 0.5 at scale 2.
 */
#include "Screens/SeparatorView.h"

#include "ui/Screen.h"

namespace tessaly {

SeparatorView::SeparatorView(ui::Rect frame) : ui::View(frame) {
    setBackgroundColor(separatorColor());
    setUserInteractionEnabled(false);
}

ui::Color SeparatorView::separatorColor() {
    static const ui::Color color = ui::Color::rgb255(60, 60, 67, 0.5);
    return color;
}

double SeparatorView::hairlineWidth() {
    return 1 / ui::Screen::main().scale();
}

} // namespace tessaly

#pragma once

#include "ui/Button.h"
#include "ui/Geometry.h"

#include <string>

namespace tessaly {

// Key under which a button carries the rectangle that replaces its bounds for hit testing.
inline const std::string hitTestRectKey = "hitTestRect";

// The stored rectangle in the button's own coordinates; the zero rectangle when there is none.
ui::Rect hitTestRect(const ui::Button& button);
// Stores the rectangle; from then on every button's hit test consults its own. The zero rectangle
// stands for none.
void setHitTestRect(ui::Button& button, const ui::Rect& rect);

// The margin by which the rectangle reaches beyond the bounds on the left.
double hitTestMargin(const ui::Button& button);
// Stores the bounds grown by `margin` on all four sides, from the bounds as they are now.
void setHitTestMargin(ui::Button& button, double margin);

} // namespace tessaly

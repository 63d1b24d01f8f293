#pragma once

#include "ui/Touch.h"
#include "ui/View.h"

#include <memory>
#include <string>

namespace tessaly {

// Key under which a touch carries the key view it presses.
inline const std::string touchedViewKey = "TouchedViewKey";

// The view that the touch presses, while that view exists; the touch never keeps it alive.
std::shared_ptr<ui::View> touchedView(const ui::Touch& touch);
// Replaces the pressed view; null leaves an empty reference.
void setTouchedView(ui::Touch& touch, const std::shared_ptr<ui::View>& view);

} // namespace tessaly

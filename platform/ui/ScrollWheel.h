#pragma once

#include "ui/Geometry.h"

namespace ui {

// A turn of the mouse wheel or a two-finger scroll on a touchpad over a place of the window.
struct ScrollWheel {
    // Where the pointer is, in window coordinates.
    Point location;
    // How far the content moves under it, in points: positive y brings more of what lies below
    // into sight, positive x more of what lies to the right.
    Point delta;
    double timestamp = 0;
};

} // namespace ui

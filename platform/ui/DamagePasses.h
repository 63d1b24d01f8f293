#pragma once

#include <cairo.h>
#include <vector>

namespace ui {

// The rectangles a frame composes and presents, given the boxes where it may differ from the
// last one: boxes near each other become one (composing a little more costs less than another
// pass over the views), far apart ones stay apart, and a frame that changes most of the canvas
// becomes one pass over all of it. None when nothing changed.
std::vector<cairo_rectangle_int_t> damagePasses(const std::vector<cairo_rectangle_int_t>& boxes, int width,
                                                int height);

} // namespace ui

/*
 * Returns the axis-aligned device-space box around a rectangle's four transformed corners, so a
 * rotated or skewed rectangle gets the smallest upright box holding it.
 */
#pragma once

#include "ui/Geometry.h"

#include <algorithm>
#include <cairo.h>

namespace ui {

// Device-space box of a rectangle under a transformation, or under the current one.
inline void deviceBox(const cairo_matrix_t& m, const Rect& r, double& x0, double& y0, double& x1, double& y1) {
    double xs[4] = {r.minX(), r.maxX(), r.minX(), r.maxX()};
    double ys[4] = {r.minY(), r.minY(), r.maxY(), r.maxY()};
    // Extreme start values let the first corner set all four edges.
    x0 = y0 = 1e300;
    x1 = y1 = -1e300;
    for (int i = 0; i < 4; ++i) {
        double x = xs[i], y = ys[i];
        cairo_matrix_transform_point(&m, &x, &y);
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
}

inline void deviceBox(cairo_t* cr, const Rect& r, double& x0, double& y0, double& x1, double& y1) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    deviceBox(m, r, x0, y0, x1, y1);
}

} // namespace ui

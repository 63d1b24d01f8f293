#pragma once

#include "ui/Geometry.h"
#include "ui/View.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

namespace ui {

// Device-space helpers of the renderer.

// The bounds a view is drawn with at `scale` pixels per point: content scrolled inside it (its
// bounds' origin) is shown at whole device pixels, so that a scrolled frame is the last one moved
// by whole pixels, and text stays as sharp as it rests.
inline Rect shownBounds(const View& view, double scale) {
    Rect b = view.presentationBounds();
    if (b.minX() == 0 && b.minY() == 0) return b;
    return {std::round(b.minX() * scale) / scale, std::round(b.minY() * scale) / scale, b.width(),
            b.height()};
}

// Where the view's soft shadow may fall, in its bounds coordinates, given the bounds it is drawn
// with; only when it has one.
inline Rect shadowArea(const View& view, const Rect& bounds) {
    Size off = view.shadowOffset();
    double grow = std::max(view.shadowRadius(), 0.0) / 2;
    return bounds.offsetBy(off.width, off.height).insetBy(-grow, -grow);
}

// The bounds, with the shadow around them when the view has one: all that its own fill may paint.
inline Rect fillArea(const View& view, const Rect& bounds) {
    return view.shadowOpacity() > 0 ? bounds.unionWith(shadowArea(view, bounds)) : bounds;
}

// Device-space box of a rectangle under a transformation, or under the current one.
inline void deviceBox(const cairo_matrix_t& m, const Rect& r, double& x0, double& y0, double& x1,
                      double& y1) {
    double xs[4] = {r.minX(), r.maxX(), r.minX(), r.maxX()};
    double ys[4] = {r.minY(), r.minY(), r.maxY(), r.maxY()};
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

// Whether two pixel boxes share a pixel.
inline bool boxesMeet(const cairo_rectangle_int_t& a, const cairo_rectangle_int_t& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

inline bool boxContains(const cairo_rectangle_int_t& outer, const cairo_rectangle_int_t& inner) {
    return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.width >= inner.x + inner.width &&
           outer.y + outer.height >= inner.y + inner.height;
}

// Adds the rectangles of a region, moved by (dx, dy), to the path in the current coordinates;
// returns how many there were.
inline int addRegion(cairo_t* cr, const cairo_region_t* region, int dx = 0, int dy = 0) {
    int n = cairo_region_num_rectangles(region);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        cairo_rectangle(cr, dx + r.x, dy + r.y, r.width, r.height);
    }
    return n;
}

} // namespace ui

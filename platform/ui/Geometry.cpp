/*
 * Builds new rectangles from normalised edges: overlap, bounding union and outward rounding to
 * whole numbers.
 */
#include "ui/Geometry.h"

namespace ui {

Rect Rect::intersection(const Rect& o) const {
    if (!intersects(o)) return {};
    double x0 = std::max(minX(), o.minX());
    double y0 = std::max(minY(), o.minY());
    double x1 = std::min(maxX(), o.maxX());
    double y1 = std::min(maxY(), o.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::unionWith(const Rect& o) const {
    // An empty side is ignored, so a zero-size rectangle at the origin does not stretch the union
    // out to (0, 0).
    if (isEmpty()) return o;
    if (o.isEmpty()) return *this;
    double x0 = std::min(minX(), o.minX());
    double y0 = std::min(minY(), o.minY());
    double x1 = std::max(maxX(), o.maxX());
    double y1 = std::max(maxY(), o.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

// (0.5, 1.2, 2, 1) has edges 0.5 to 2.5 and 1.2 to 2.2, which round to 0 to 3 and 1 to 3: (0, 1,
// 3, 2).
Rect Rect::integral() const {
    double x0 = std::floor(minX());
    double y0 = std::floor(minY());
    double x1 = std::ceil(maxX());
    double y1 = std::ceil(maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace ui

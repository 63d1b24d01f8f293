/*
 * Builds rotations and composes, inverts and applies the affine maps declared with the struct;
 * pivot rotation and rectangle mapping are both built from composition and point mapping.
 */
#include "ui/AffineTransform.h"

#include <cmath>

namespace ui {

AffineTransform AffineTransform::rotation(double radians) {
    double s = std::sin(radians);
    double k = std::cos(radians);
    // With x' = a·x + c·y and y' = b·x + d·y, this turns (1,0) into (cos, sin); at π/2 it lands on
    // (0,1).
    return {k, s, -s, k, 0, 0};
}

AffineTransform AffineTransform::rotation(double radians, Point pivot) {
    // Moves the pivot to the origin, rotates, then moves it back; concatenating runs the left map
    // first, so the steps happen in that order.
    return translation(-pivot.x, -pivot.y)
        .concatenating(rotation(radians))
        .concatenating(translation(pivot.x, pivot.y));
}

AffineTransform AffineTransform::concatenating(const AffineTransform& u) const {
    return {a * u.a + b * u.c, a * u.b + b * u.d,          c * u.a + d * u.c,
            c * u.b + d * u.d, tx * u.a + ty * u.c + u.tx, tx * u.b + ty * u.d + u.ty};
}

AffineTransform AffineTransform::inverted() const {
    double det = a * d - b * c;
    // A zero or non-finite determinant gives the identity instead of dividing.
    if (det == 0 || !std::isfinite(det)) return {};
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

Rect AffineTransform::apply(const Rect& r) const {
    // An offset box needs no corner mapping.
    if (isTranslation()) return r.offsetBy(tx, ty);
    Point p[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                  apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
    // Starting from the first corner lets the loop take min and max over all four corners.
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const auto& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace ui

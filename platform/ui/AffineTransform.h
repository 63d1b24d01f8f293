#pragma once

#include "ui/Geometry.h"

namespace ui {

// A 2-D affine map: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform rotation(double radians);
    // A rotation that leaves `pivot` where it is.
    static AffineTransform rotation(double radians, Point pivot);

    bool isIdentity() const { return *this == AffineTransform(); }
    // Only a translation: drawing can take the fast path.
    bool isTranslation() const { return a == 1 && b == 0 && c == 0 && d == 1; }

    // `t.concatenating(u)`: first t, then u.
    AffineTransform concatenating(const AffineTransform& u) const;
    // The builders put the new step before the transform built so far.
    AffineTransform translatedBy(double x, double y) const { return translation(x, y).concatenating(*this); }
    AffineTransform scaledBy(double sx, double sy) const { return scale(sx, sy).concatenating(*this); }
    AffineTransform rotatedBy(double radians) const { return rotation(radians).concatenating(*this); }
    // Each coefficient `t` of the way from this map's to `to`'s (0: this one, 1: `to`).
    AffineTransform interpolated(const AffineTransform& to, double t) const {
        auto mix = [t](double from, double target) { return from + (target - from) * t; };
        return {mix(a, to.a), mix(b, to.b), mix(c, to.c), mix(d, to.d), mix(tx, to.tx), mix(ty, to.ty)};
    }
    // The identity when the map cannot be inverted.
    AffineTransform inverted() const;

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The bounding box of the mapped corners.
    Rect apply(const Rect& r) const;
};

} // namespace ui

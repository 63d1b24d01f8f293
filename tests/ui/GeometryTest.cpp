/*
 * Checks Rect value operations (half-open containment, intersection, union, insets, integral) and
 * AffineTransform composition order, inversion and rotation about a pivot.
 */
#include "ui/Geometry.h"
#include "ui/AffineTransform.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace ui;

TEST(Geometry, RectContainsIsHalfOpen) {
    struct Case {
        Point p;
        bool inside;
    } cases[] = {
        {{10, 20}, true},  {{29.999, 59.999}, true}, {{30, 40}, false},
        {{20, 60}, false}, {{9.999, 30}, false},     {{20, 19.999}, false},
    };
    // Covers x in [10,30) and y in [20,60); so (30,40) and (20,60) fall on excluded far edges,
    // while (10,20) is the included near corner.
    Rect r(10, 20, 20, 40);
    for (const auto& c : cases)
        EXPECT_EQ(r.contains(c.p), c.inside) << c.p.x << "," << c.p.y;
    // Normalised, this covers the same area as r, so its minimum corner (10,20) is inside.
    EXPECT_TRUE(Rect(30, 60, -20, -40).contains({10, 20})) << "negative sizes are normalised";
}

TEST(Geometry, IntersectionUnionAndInsets) {
    Rect a(0, 0, 10, 10), b(5, 5, 10, 10);
    EXPECT_EQ(a.intersection(b), Rect(5, 5, 5, 5));
    // The shared edge at x=10 has zero area, so the result is the empty Rect.
    EXPECT_EQ(a.intersection(Rect(10, 0, 5, 5)), Rect()) << "touching edges do not overlap";
    EXPECT_EQ(a.unionWith(b), Rect(0, 0, 15, 15));
    EXPECT_EQ(a.insetBy(-4, -20), Rect(-4, -20, 18, 50));
    // Worked case: x gains 2 and y gains 1; width is 10-2-4=4 and height is 10-1-3=6.
    EXPECT_EQ(a.inset({1, 2, 3, 4}), Rect(2, 1, 4, 6));
    // The origin is floored and the far edge raised: x spans 0.5..1.5, becoming 0..2; y spans
    // 0.2..1.2, becoming 0..2.
    EXPECT_EQ(Rect(0.5, 0.2, 1, 1).integral(), Rect(0, 0, 2, 2));
}

TEST(Geometry, TransformsComposeInOrder) {
    // Each builder step is applied before the transform built so far.
    auto t = AffineTransform::identity().translatedBy(10, 0).scaledBy(2, 2);
    // Worked case: (1,1) is scaled to (2,2), then translated by 10 in x to give (12,2).
    Point p = t.apply(Point{1, 1});
    EXPECT_DOUBLE_EQ(p.x, 12);
    EXPECT_DOUBLE_EQ(p.y, 2);
    auto inv = t.inverted();
    Point back = inv.apply(p);
    EXPECT_NEAR(back.x, 1, 1e-12);
    EXPECT_NEAR(back.y, 1, 1e-12);
    // A zero x scale makes the map singular.
    EXPECT_TRUE(AffineTransform::scale(0, 1).inverted().isIdentity()) << "singular maps invert to identity";
}

TEST(Geometry, RotationAboutAPointKeepsThePoint) {
    Point pivot{0, -90};
    auto t = AffineTransform::rotation(M_PI / 2, pivot);
    Point still = t.apply(pivot);
    EXPECT_NEAR(still.x, 0, 1e-9);
    EXPECT_NEAR(still.y, -90, 1e-9);
    // The same as translate, rotate, translate built step by step.
    auto built = AffineTransform::identity().translatedBy(0, -90).rotatedBy(M_PI / 2).translatedBy(0, 90);
    Point q{5, 7};
    EXPECT_NEAR(t.apply(q).x, built.apply(q).x, 1e-9);
    EXPECT_NEAR(t.apply(q).y, built.apply(q).y, 1e-9);
    // A quarter turn swaps the extents, so the 10 by 20 box's bounds become 20 by 10.
    Rect box = AffineTransform::rotation(M_PI / 2).apply(Rect(0, 0, 10, 20));
    EXPECT_NEAR(box.width(), 20, 1e-9);
    EXPECT_NEAR(box.height(), 10, 1e-9);
}

/*
 * Pure functions that size the chooser's tiles from its bounds and pick the page a paging row
 * settles on.
 */
#include "Screens/InstrumentChooser/ChooserGeometry.h"

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

// To the nearest whole number, halves away from zero.
double nearest(double x) {
    return std::round(x);
}

} // namespace

// Example, 375 by 300: not tall, so the tile is min(225, 188) = 188. The rest is 112, and 375 is
// under 376 + 44.8, so the spacing is 112 / 3 ≈ 37.3. Since 375 < 376 + 37.3, the row pages, with
// the tile 93.5 points in from each side.
ChooserGeometry chooserGeometry(ui::Size bounds, int instrumentCount) {
    const double w = bounds.width, h = bounds.height;
    ChooserGeometry g;
    const bool tall = h > twoRowHeight;
    g.cellSize =
        tall ? std::min(nearest(0.4 * h), nearest(0.4 * w)) : std::min(nearest(0.75 * h), nearest(0.5 * w));
    const double c = g.cellSize;
    if (tall) {
        g.spacing = instrumentCount <= 4 ? (w - 2 * c) / 3 : (w - 2.2 * c) / 3;
    } else {
        const double rest = nearest(h - c);
        g.spacing = w >= 2 * c + rest / 2.5 ? rest / 2 : rest / 3;
    }
    g.paging = w < 2 * c + g.spacing;
    g.sideInset = g.paging ? (w - c) / 2 : g.spacing;
    g.verticalInset = tall ? (h - 2 * c) / 3 : 0;
    return g;
}

// Example with pages 225 wide at offset 250 (1.11 pages): a negative velocity gives ceil - 1 = 1,
// a positive one gives floor + 1 = 2, and zero gives the nearest page, 1.
long pagingTargetPage(double offset, double pageWidth, double velocity) {
    const double here = offset / pageWidth;
    if (velocity < 0) return long(std::ceil(here)) - 1;
    if (velocity > 0) return long(std::floor(here)) + 1;
    return long(nearest(here));
}

} // namespace tessaly

#pragma once

#include "ui/Geometry.h"

namespace tessaly {

// Where the chooser's tiles go, worked out from its size and the number of instruments alone:
// nothing is kept, so the figures follow every change of the window.
//
// A chooser taller than 500 points shows two rows of tiles, with equal thirds of the free height
// above, between and below them; with four instruments or fewer two columns fill the width, with
// more the third column starts a fifth of a tile before the right edge. A lower chooser shows one
// row. When two tiles and a gap do not fit side by side, the row pages one centred tile at a time.
struct ChooserGeometry {
    double cellSize = 0;      // the side of the square tile
    double spacing = 0;       // between columns
    bool paging = false;      // one centred tile at a time
    double sideInset = 0;     // before the first and after the last column
    double verticalInset = 0; // above and below the tiles

    // The distance from one tile to the next.
    double pageWidth() const { return cellSize + spacing; }
    ui::EdgeInsets sectionInset() const { return {verticalInset, sideInset, verticalInset, sideInset}; }
    // The width of a row of `count` tiles with its insets (one row; the layout's own figure for
    // two rows).
    double contentWidth(int count) const { return 2 * sideInset + count * pageWidth() - spacing; }
};

// The height above which the chooser shows two rows.
inline constexpr double twoRowHeight = 500;

ChooserGeometry chooserGeometry(ui::Size bounds, int instrumentCount);

// The page a paging row comes to rest on when the finger lifts at `offset` (points) moving with
// `velocity` (any unit; only its sign counts): the next page in the direction of the motion, or
// the nearest one when it stands still.
long pagingTargetPage(double offset, double pageWidth, double velocity);

} // namespace tessaly

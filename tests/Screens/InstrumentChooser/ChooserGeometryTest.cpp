// Where the chooser's tiles go for every window size and number of instruments, and where a
// paging row comes to rest when the finger lifts.
#include "Screens/InstrumentChooser/ChooserGeometry.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

struct GeometryCase {
    double width, height;
    int count;
    double cellSize, spacing;
    bool paging;
    double sideInset, verticalInset;
};

} // namespace

TEST(ChooserGeometryTest, TilesSpacingInsetsAndPagingForEverySize) {
    const GeometryCase cases[] = {
        // The worked examples.
        {800, 350, 6, 263, 43.5, false, 43.5, 0},
        {1024, 700, 6, 280, 136, false, 136, 140.0 / 3},
        {1024, 700, 4, 280, 464.0 / 3, false, 464.0 / 3, 140.0 / 3},
        {500, 460, 6, 250, 70, true, 125, 0},
        // Exactly 500 high takes the rules of a low chooser; half a point more those of a tall one.
        {1024, 500, 6, 375, 62.5, false, 62.5, 0},
        {1024, 500.5, 6, 200, (1024 - 440) / 3.0, false, (1024 - 440) / 3.0, 100.5 / 3},
        // Four instruments fill two columns, five start a third.
        {1024, 700, 5, 280, 136, false, 136, 140.0 / 3},
        {2560, 1400, 300, 560, (2560 - 1232) / 3.0, false, (2560 - 1232) / 3.0, 280.0 / 3},
        {2560, 1400, 2, 560, 480, false, 480, 280.0 / 3},
        // A narrow low chooser: two tiles and a gap do not fit, one centred tile pages.
        {600, 480, 3, 300, 60, true, 150, 0},
        // The narrow spacing of r / 3 when two tiles and r / 2.5 do not fit.
        {700, 480, 3, 350, 130.0 / 3, true, 175, 0},
        // A wide low chooser spaces by half the height left over.
        {1280, 300, 10, 225, 37.5, false, 37.5, 0},
        // A tall narrow one: the width decides the tile; a tall chooser never pages.
        {600, 900, 8, 240, 24, false, 24, 140},
        // Nothing to show.
        {800, 350, 0, 263, 43.5, false, 43.5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.count);
        const ChooserGeometry g = chooserGeometry({c.width, c.height}, c.count);
        EXPECT_DOUBLE_EQ(g.cellSize, c.cellSize);
        EXPECT_NEAR(g.spacing, c.spacing, 1e-9);
        EXPECT_EQ(g.paging, c.paging);
        EXPECT_NEAR(g.sideInset, c.sideInset, 1e-9);
        EXPECT_NEAR(g.verticalInset, c.verticalInset, 1e-9);
    }
}

TEST(ChooserGeometryTest, TwoTilesAndOneGapThatFitExactlyDoNotPage) {
    // 1000 x 400: c = 300, r = 100, s = 50; two tiles and a gap need 650 of the width.
    EXPECT_FALSE(chooserGeometry({650, 400}, 3).paging);
    const ChooserGeometry g = chooserGeometry({650, 400}, 3);
    EXPECT_DOUBLE_EQ(2 * g.cellSize + g.spacing, 650);
    EXPECT_TRUE(chooserGeometry({649.5, 400}, 3).paging);
}

TEST(ChooserGeometryTest, ContentWidthHoldsTheRowAndItsInsets) {
    const ChooserGeometry g = chooserGeometry({800, 350}, 6);
    EXPECT_DOUBLE_EQ(g.contentWidth(6), 2 * 43.5 + 6 * (263 + 43.5) - 43.5);
    // An empty row is the two insets less one gap.
    EXPECT_DOUBLE_EQ(g.contentWidth(0), 2 * 43.5 - 43.5);
    // Paging: the last tile can be centred like the first.
    const ChooserGeometry p = chooserGeometry({500, 460}, 6);
    EXPECT_DOUBLE_EQ(p.contentWidth(6) - 500, 5 * p.pageWidth());
}

TEST(ChooserGeometryTest, PagingTargetFollowsTheMotionOrTheNearestPage) {
    struct Case {
        double page; // the offset in pages when the finger lifts
        double velocity;
        long target;
    };
    const Case cases[] = {
        {2.5, 0, 3},  {2.5, 300, 3}, {2.5, -300, 2}, {2.4, 0, 2},    {2.6, 0, 3},    {2.4, 1, 3},
        {2.6, -1, 2}, {2.0, 0, 2},   {2.0, 500, 3},  {2.0, -500, 1}, {0.0, -50, -1}, {0.3, 0, 0},
        {0.5, 0, 1},  {4.99, 10, 5}, {4.01, -10, 4}, {-0.2, 0, 0},   {-0.5, 0, -1},
    };
    const double pageWidth = 320;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "at page " << c.page << ", velocity " << c.velocity);
        EXPECT_EQ(pagingTargetPage(c.page * pageWidth, pageWidth, c.velocity), c.target);
    }
}

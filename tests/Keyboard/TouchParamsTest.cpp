// The motion record of a touch, fed step by step as the application would for every event.
#include "Keyboard/TouchParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessaly {
namespace {

using ui::TouchPhase;

// One update fed to a record: the phase, the position, and the touch's own time in seconds.
struct Step {
    TouchPhase phase;
    double x, y, t;
};

TouchParams run(std::initializer_list<Step> steps) {
    TouchParams record;
    for (const Step& s : steps)
        record.update(s.phase, {s.x, s.y}, s.t, 1000 + s.t);
    return record;
}

// directionForAngle takes radians; positive angles point down the screen, as 90 degrees giving
// down shows below.
double radians(double degrees) {
    return degrees * M_PI / 180;
}

// Each sector includes its lower bound, so 23 degrees is already rightDown while -23 is still
// right, and -67.1 has passed from rightUp to up. Angles outside plus or minus 180 wrap: 405 reads
// as 45 and -450 as -90.
TEST(DirectionTest, AnglesFallIntoTheirSectors) {
    struct Case {
        double degrees;
        Direction expected;
    };
    const Case cases[] = {
        {0, Direction::right},      {22.9, Direction::right},    {23, Direction::rightDown},
        {-23, Direction::right},    {-23.1, Direction::rightUp}, {-67, Direction::rightUp},
        {-67.1, Direction::up},     {68, Direction::down},       {112.9, Direction::down},
        {113, Direction::leftDown}, {158, Direction::left},      {180, Direction::left},
        {-180, Direction::left},    {-157, Direction::leftUp},   {-157.1, Direction::left},
        {-112, Direction::up},      {-112.1, Direction::leftUp}, {360 + 45, Direction::rightDown},
        {-360 - 90, Direction::up},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(directionForAngle(radians(c.degrees)), c.expected);
    }
    // An angle that is not a number falls in no sector.
    EXPECT_EQ(directionForAngle(std::numeric_limits<double>::quiet_NaN()), Direction::none);
}

// Each direction maps to the one half a turn round, none maps to itself, and directionName spells
// the enumerator as written.
TEST(DirectionTest, OppositeMirrorsThroughTheMiddleCaseAndNamesAreCaseNames) {
    EXPECT_EQ(oppositeDirection(Direction::leftUp), Direction::rightDown);
    EXPECT_EQ(oppositeDirection(Direction::up), Direction::down);
    EXPECT_EQ(oppositeDirection(Direction::rightUp), Direction::leftDown);
    EXPECT_EQ(oppositeDirection(Direction::left), Direction::right);
    EXPECT_EQ(oppositeDirection(Direction::none), Direction::none);
    EXPECT_EQ(directionName(Direction::leftDown), "leftDown");
    EXPECT_EQ(directionName(Direction::none), "none");
}

// A still touch: began is event 0 and the lift is event 1, and both points are stored. No
// direction is ever set, and touchDuration is 1.2 - 1.0 = 0.2 seconds.
TEST(TouchParamsTest, TouchLiftedWithoutMovingKeepsNoDirection) {
    const TouchParams r = run({{TouchPhase::began, 100, 50, 1.0}, {TouchPhase::ended, 100, 50, 1.2}});
    EXPECT_EQ(r.eventIndex, 1);
    ASSERT_EQ(r.allPoints.size(), 2u);
    EXPECT_EQ(r.allPoints[0], (ui::Point{100, 50}));
    EXPECT_EQ(r.allPoints[1], (ui::Point{100, 50}));
    EXPECT_EQ(r.direction, Direction::none);
    EXPECT_EQ(r.momentaryDirection, Direction::none);
    EXPECT_TRUE(r.passedDirections.empty());
    EXPECT_DOUBLE_EQ(r.touchDuration, 0.2);
    EXPECT_DOUBLE_EQ(r.absoluteTouchBeginTime, 1001.0);
    EXPECT_DOUBLE_EQ(r.absoluteTimestamp, 1001.2);
}

// Steps are 3 points every 16 ms. The momentary direction appears at 12 points (step 4); the
// overall direction appears only beyond 27 points, at 30 (step 10). passedDirections gets right
// once and no change point is recorded. point10pixelsAgo last followed the touch at 24, since 30
// is only 6 points further on.
TEST(TouchParamsTest, SmallStepsSetMomentaryDirectionPastTenAndDirectionPastTwentySeven) {
    TouchParams r;
    r.update(TouchPhase::began, {0, 0}, 0, 0);
    for (int step = 1; step <= 10; ++step) {
        SCOPED_TRACE(step);
        r.update(TouchPhase::moved, {3.0 * step, 0}, 0.016 * step, 0);
        EXPECT_EQ(r.momentaryDirection, step >= 4 ? Direction::right : Direction::none);
        // 27 points exactly (step 9) is not yet past the threshold.
        EXPECT_EQ(r.direction, step >= 10 ? Direction::right : Direction::none);
    }
    EXPECT_EQ(r.passedDirections, std::vector<Direction>{Direction::right});
    EXPECT_TRUE(r.directionChangePoints.empty());
    EXPECT_DOUBLE_EQ(r.directionAngle, 0);
    EXPECT_EQ(r.point10pixelsAgo, (ui::Point{24, 0})); // sampled at 12 and 24 points
}

// The touch goes right to (12, 0), then down 15 points. The momentary direction turns down at (12,
// 15), which becomes the change point, and the last 1-point step changes nothing.
TEST(TouchParamsTest, ChangeOfMomentaryDirectionRecordsWhereItHappened) {
    const TouchParams r = run({{TouchPhase::began, 0, 0, 0},
                               {TouchPhase::moved, 12, 0, 0.016},
                               {TouchPhase::moved, 12, 15, 0.032},
                               {TouchPhase::moved, 12, 16, 0.048}});
    EXPECT_EQ(r.passedDirections, (std::vector<Direction>{Direction::right, Direction::down}));
    EXPECT_EQ(r.directionChangePoints, std::vector<ui::Point>{(ui::Point{12, 15})});
    EXPECT_EQ(r.momentaryDirection, Direction::down);
}

// The touch goes out 40 points and back to 10 from the start. The farthest delta and the maximum
// displacement stay at 40 while the current values show 10, and the step from the previous point
// is 20 - 50 = -30.
TEST(TouchParamsTest, DisplacementKeepsTheFarthestDelta) {
    const TouchParams r = run({{TouchPhase::began, 10, 10, 0},
                               {TouchPhase::moved, 50, 10, 0.016},
                               {TouchPhase::moved, 20, 10, 0.032}});
    EXPECT_EQ(r.farthestDeltaFromTouchBegin, (ui::Point{40, 0}));
    EXPECT_DOUBLE_EQ(r.maxDisplacementFromTouchBegin, 40);
    EXPECT_DOUBLE_EQ(r.displacementFromTouchBegin, 10);
    EXPECT_EQ(r.deltaFromTouchBegin, (ui::Point{10, 0}));
    EXPECT_EQ(r.deltaFromPreviousPoint, (ui::Point{-30, 0}));
    EXPECT_EQ(r.previousPoint, (ui::Point{50, 10}));
    // The direction stays what it was when the touch was last beyond 27 points.
    EXPECT_EQ(r.direction, Direction::right);
}

// Speed is distance over time, traced per case. 3 points in 10 ms is 300. Then 10 points in 10 ms
// gives 1000, and 10 more in 20 ms gives 500, with the average moving halfway to 750. After a 50
// ms pause the speed stays 500, but the average still goes halfway to 625. A lift 10 points and 50
// ms later samples 200 and averages (1000 + 200) / 2 = 600.
TEST(TouchParamsTest, SpeedSamplesFollowTimeAndDistanceRules) {
    struct Case {
        const char* what;
        std::initializer_list<Step> steps;
        double speed;
        double averageSpeed;
    };
    const Case cases[] = {
        {"first move 6 ms after began is too soon",
         {{TouchPhase::began, 0, 0, 0}, {TouchPhase::moved, 3, 0, 0.006}},
         0,
         0},
        {"first move 10 ms after began samples even under 5 points",
         {{TouchPhase::began, 0, 0, 0}, {TouchPhase::moved, 3, 0, 0.010}},
         300,
         300},
        {"later moves under 5 points do not sample",
         {{TouchPhase::began, 0, 0, 0}, {TouchPhase::moved, 10, 0, 0.010}, {TouchPhase::moved, 14, 0, 0.030}},
         1000,
         1000},
        {"later moves of 5 points or more sample",
         {{TouchPhase::began, 0, 0, 0}, {TouchPhase::moved, 10, 0, 0.010}, {TouchPhase::moved, 20, 0, 0.030}},
         500,
         750},
        {"a move after a pause over 21 ms keeps the old speed, the average still moves halfway",
         {{TouchPhase::began, 0, 0, 0},
          {TouchPhase::moved, 10, 0, 0.010},
          {TouchPhase::moved, 20, 0, 0.030},
          {TouchPhase::moved, 30, 0, 0.080}},
         500,
         625},
        {"a lift after a pause still samples",
         {{TouchPhase::began, 0, 0, 0}, {TouchPhase::moved, 10, 0, 0.010}, {TouchPhase::ended, 20, 0, 0.060}},
         200,
         600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TouchParams r = run(c.steps);
        EXPECT_NEAR(r.speed, c.speed, 1e-6);
        EXPECT_NEAR(r.averageSpeed, c.averageSpeed, 1e-6);
    }
}

// Stationary updates advance eventIndex and repeat the point in allPoints. rawPreviousTimestamp
// keeps the time of the update before the last one.
TEST(TouchParamsTest, StationaryUpdatesCountAndRepeatThePoint) {
    const TouchParams r = run({{TouchPhase::began, 5, 5, 0},
                               {TouchPhase::stationary, 5, 5, 0.016},
                               {TouchPhase::stationary, 5, 5, 0.032}});
    EXPECT_EQ(r.eventIndex, 2);
    EXPECT_EQ(r.allPoints.size(), 3u);
    EXPECT_DOUBLE_EQ(r.rawPreviousTimestamp, 0.016);
    EXPECT_DOUBLE_EQ(r.timestamp, 0.032);
}

// A second began reuses the record as a new touch. Counters, points, speeds, displacements and
// begin times restart from the new point and times, but momentaryDirection carries over from the
// old touch.
TEST(TouchParamsTest, BeganResetsTheRecordButKeepsMomentaryDirection) {
    TouchParams r = run({{TouchPhase::began, 0, 0, 0}, {TouchPhase::moved, 40, 0, 0.02}});
    ASSERT_EQ(r.momentaryDirection, Direction::right);
    r.update(TouchPhase::began, {7, 8}, 5, 9);
    EXPECT_EQ(r.eventIndex, 0);
    EXPECT_EQ(r.direction, Direction::none);
    EXPECT_EQ(r.momentaryDirection, Direction::right);
    EXPECT_EQ(r.allPoints, std::vector<ui::Point>{(ui::Point{7, 8})});
    EXPECT_TRUE(r.passedDirections.empty());
    EXPECT_EQ(r.speed, 0);
    EXPECT_EQ(r.maxDisplacementFromTouchBegin, 0);
    EXPECT_EQ(r.touchBeginPoint, (ui::Point{7, 8}));
    EXPECT_EQ(r.point10pixelsAgo, (ui::Point{7, 8}));
    EXPECT_DOUBLE_EQ(r.touchBeginTime, 5);
    EXPECT_DOUBLE_EQ(r.absoluteTouchBeginTime, 9);
}

// The text shows eventIndex after '#', then the current point and the overall direction. The
// direction is right because (30, 0.5) lies beyond 27 points from the start.
TEST(TouchParamsTest, DescriptionNamesIndexPointAndDirection) {
    const TouchParams r = run({{TouchPhase::began, 0, 0, 0}, {TouchPhase::moved, 30, 0.5, 0.02}});
    EXPECT_EQ(r.description(), "<TouchParams: #1 (30, 0.5), direction: right>");
}

} // namespace
} // namespace tessaly

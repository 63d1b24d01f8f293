#pragma once

#include "Keyboard/Direction.h"
#include "ui/Geometry.h"
#include "ui/Touch.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class View;
}

namespace tessaly {

// The motion record of one touch: where it is and was, how far and in which direction it has moved,
// how fast, and which view owns it. The application brings it up to date for every touch of every
// event before the event is dispatched, so every reader sees records that include that event.
// Points are window coordinates; timestamps are the touch's up-time seconds, absolute times
// seconds since the reference date.
class TouchParams {
public:
    ui::Point point;
    ui::Point previousPoint;
    ui::Point touchBeginPoint;
    ui::Point farthestDeltaFromTouchBegin;
    double displacementFromTouchBegin = 0;
    double maxDisplacementFromTouchBegin = 0;
    ui::Point deltaFromTouchBegin;
    ui::Point deltaFromPreviousPoint;
    double directionAngle = 0;
    Direction direction = Direction::none;
    Direction momentaryDirection = Direction::none;
    std::vector<Direction> passedDirections;
    std::vector<ui::Point> directionChangePoints;
    std::vector<ui::Point> allPoints;
    double touchBeginTime = 0;
    double previousTimestamp = 0;
    double rawPreviousTimestamp = 0;
    double timestamp = 0;
    double absoluteTimestamp = 0;
    double absoluteTouchBeginTime = 0;
    double speed = 0;
    double averageSpeed = 0;
    double touchDuration = 0;
    std::int32_t eventIndex = 0;
    std::weak_ptr<ui::View> ownerView;
    ui::Point previousSignificantPoint;
    ui::Point point10pixelsAgo;

    // The last step was longer than a finger moves between two events: another finger was
    // taken for this one, and the step is no move.
    bool jumped() const { return (point - previousPoint).length() > jumpDistance; }

    // One update from the touch's phase, window location p, timestamp t and absolute time a.
    void update(ui::TouchPhase phase, ui::Point p, double t, double a);

    // "<TouchParams: #index (x, y), direction: name>", for diagnostics.
    std::string description() const;

private:
    static constexpr double jumpDistance = 80;

    void updateSpeed(ui::TouchPhase phase, double t);
};

// Key under which a touch carries its record.
inline const std::string touchParamsKey = "TouchParamsKey";

// The record of a touch: made and attached on the first read, the same object for every later one.
std::shared_ptr<TouchParams> params(ui::Touch& touch);

// Brings the touch's record up to date from the touch's phase, window location and timestamp and
// the current absolute time.
void updateTouchParams(ui::Touch& touch);

} // namespace tessaly

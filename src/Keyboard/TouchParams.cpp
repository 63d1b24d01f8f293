/*
 * Keeps a motion record attached to each touch: params finds or creates it, and updateTouchParams
 * feeds it the touch's phase, window point and times. A began phase resets every field to the
 * start point. Later phases move the current point into previous, extend the path, track the
 * farthest reach and smooth the speed. They also set a momentary direction from steps over 10
 * points and an overall direction once the touch is more than 27 points from its start.
 */
#include "Keyboard/TouchParams.h"

#include "ui/Time.h"

#include <any>
#include <cmath>
#include <cstdio>

namespace tessaly {

namespace {

// A step longer than this sets the momentary direction.
constexpr double momentaryStep = 10;
// Beyond this distance from where the touch began, the overall direction is known.
constexpr double directionThreshold = 27;

} // namespace

void TouchParams::update(ui::TouchPhase phase, ui::Point p, double t, double a) {
    if (phase == ui::TouchPhase::began) {
        direction = Direction::none;
        displacementFromTouchBegin = maxDisplacementFromTouchBegin = 0;
        speed = averageSpeed = touchDuration = 0;
        eventIndex = 0;
        directionAngle = 0;
        point = previousPoint = touchBeginPoint = previousSignificantPoint = point10pixelsAgo = p;
        deltaFromPreviousPoint = deltaFromTouchBegin = farthestDeltaFromTouchBegin = {};
        touchBeginTime = timestamp = previousTimestamp = rawPreviousTimestamp = t;
        absoluteTimestamp = absoluteTouchBeginTime = a;
        passedDirections.clear();
        directionChangePoints.clear();
        allPoints.assign(1, p);
        return;
    }

    previousPoint = point;
    point = p;
    deltaFromPreviousPoint = p - previousPoint;
    rawPreviousTimestamp = timestamp;
    timestamp = t;
    absoluteTimestamp = a;
    eventIndex += 1;
    allPoints.push_back(p);

    deltaFromTouchBegin = p - touchBeginPoint;
    displacementFromTouchBegin = deltaFromTouchBegin.length();
    // The farthest delta keeps the sample that reached farthest, not the latest one.
    if (displacementFromTouchBegin > maxDisplacementFromTouchBegin) {
        maxDisplacementFromTouchBegin = displacementFromTouchBegin;
        farthestDeltaFromTouchBegin = deltaFromTouchBegin;
    }

    const ui::Point step = p - point10pixelsAgo;
    // Steps of 10 points or less leave the anchor in place, so slow creeping adds up until it
    // passes 10.
    if (step.length() > momentaryStep) {
        const Direction newDirection = directionForAngle(std::atan2(step.y, step.x));
        const Direction oldDirection = momentaryDirection;
        momentaryDirection = newDirection;
        if (newDirection != oldDirection) {
            passedDirections.push_back(newDirection);
            // The first direction is recorded without a change point, since there was no direction
            // before it.
            if (oldDirection != Direction::none) directionChangePoints.push_back(p);
        }
        point10pixelsAgo = p;
    }

    touchDuration = t - touchBeginTime;
    updateSpeed(phase, t);
    // The average moves halfway toward each new speed: 0 then 200 gives 200, and a next speed of
    // 100 gives 150. An average of exactly zero restarts from the raw speed.
    averageSpeed = averageSpeed != 0 ? 0.5 * averageSpeed + 0.5 * speed : speed;

    if (displacementFromTouchBegin > directionThreshold) {
        directionAngle = std::atan2(deltaFromTouchBegin.y, deltaFromTouchBegin.x);
        direction = directionForAngle(directionAngle);
    }
}

void TouchParams::updateSpeed(ui::TouchPhase phase, double t) {
    const double distance = (point - previousSignificantPoint).length();
    // Later samples need a real move; a pause leaves the old speed until the finger moves on;
    // samples closer than 8 ms would only be noise.
    if (eventIndex >= 2 && distance < 5) return;
    if (phase == ui::TouchPhase::moved && eventIndex >= 2 && t - rawPreviousTimestamp > 0.021 && speed != 0)
        return;
    if (t - previousTimestamp < 0.008) return;
    // For example, 12 points since the last significant point over 0.02 s gives 600 points per
    // second.
    speed = distance / (t - previousTimestamp);
    previousSignificantPoint = point;
    previousTimestamp = t;
}

std::string TouchParams::description() const {
    char text[160];
    std::snprintf(text, sizeof text, "<TouchParams: #%d (%g, %g), direction: %s>", int(eventIndex), point.x,
                  point.y, directionName(direction).c_str());
    return text;
}

std::shared_ptr<TouchParams> params(ui::Touch& touch) {
    // A value of any other type under the key fails the cast and is replaced by a new record.
    if (std::any* value = touch.associatedObject(touchParamsKey))
        if (auto* record = std::any_cast<std::shared_ptr<TouchParams>>(value)) return *record;
    auto record = std::make_shared<TouchParams>();
    touch.setAssociatedObject(touchParamsKey, record);
    return record;
}

void updateTouchParams(ui::Touch& touch) {
    params(touch)->update(touch.phase(), touch.location(nullptr), touch.timestamp(), ui::absoluteTime());
}

} // namespace tessaly

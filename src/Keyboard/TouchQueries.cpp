/*
 * Answers questions about the touches of one event by walking event.allTouches() in order and
 * reading each touch's motion record through params(). Two filters recur: phase, where ended and
 * cancelled count as inactive, and ownership, where the record's weakly held owner view is
 * compared with the view asked for. The mean helpers fall back to all phases when the requested
 * phases match nothing. The first-active helper picks a touch by timestamp. The functions share no
 * state and may be called in any order.
 */
#include "Keyboard/TouchQueries.h"

#include "Keyboard/TouchParams.h"

#include <algorithm>

namespace tessaly {

namespace {

bool isActive(const ui::Touch& touch) {
    return touch.phase() != ui::TouchPhase::ended && touch.phase() != ui::TouchPhase::cancelled;
}

// The owner is locked before comparing, so a touch whose owner view no longer exists matches only
// a null view.
bool isOwnedBy(ui::Touch& touch, const ui::View* view) {
    return params(touch)->ownerView.lock().get() == view;
}

// Field is a member pointer into the motion record, so one body serves both point and
// previousPoint; the sum is divided per coordinate by the count.
template <class Field>
ui::Point mean(const ui::Event& event, const ui::View* view, TouchPhases phases, Field field) {
    ui::Point sum;
    int count = 0;
    for (const auto& touch : event.allTouches()) {
        if (!phases.contains(touch->phase())) continue;
        auto record = params(*touch);
        if (view && record->ownerView.lock().get() != view) continue;
        sum = sum + (*record).*field;
        ++count;
    }
    if (count > 0) return {sum.x / count, sum.y / count};
    // Example: with phases {moved} and no moved touch owned by view, the call repeats once over
    // all five phases; that set contains ended, so an empty match there returns (0, 0) instead of
    // recursing again.
    if (phases.contains(ui::TouchPhase::ended)) return {};
    return mean(event, view, TouchPhases::all(), field);
}

// The active touch that `before` puts first.
template <class Before> std::shared_ptr<ui::Touch> firstActive(const ui::Event& event, Before before) {
    // best is replaced only when before is strictly true, so among equal timestamps the touch
    // earliest in event order wins.
    std::shared_ptr<ui::Touch> best;
    for (const auto& touch : event.allTouches())
        if (isActive(*touch) && (!best || before(*touch, *best))) best = touch;
    return best;
}

} // namespace

ui::Point meanPoint(const ui::Event& event, const ui::View* view, TouchPhases phases) {
    return mean(event, view, phases, &TouchParams::point);
}

ui::Point meanPreviousPoint(const ui::Event& event, const ui::View* view, TouchPhases phases) {
    return mean(event, view, phases, &TouchParams::previousPoint);
}

WeakTouchList activeTouches(const ui::Event& event, const ui::View* view) {
    WeakTouchList result;
    for (const auto& touch : event.allTouches())
        if (isActive(*touch) && isOwnedBy(*touch, view)) result.push_back(touch);
    return result;
}

WeakTouchList remainingTouches(const ui::Event& event) {
    WeakTouchList result;
    for (const auto& touch : event.allTouches())
        if (isActive(*touch)) result.push_back(touch);
    return result;
}

bool allTouchesBegan(const ui::Event& event) {
    return std::all_of(event.allTouches().begin(), event.allTouches().end(),
                       [](const auto& touch) { return touch->phase() == ui::TouchPhase::began; });
}

std::shared_ptr<ui::Touch> newestActiveTouch(const ui::Event& event) {
    return firstActive(event,
                       [](const ui::Touch& a, const ui::Touch& b) { return a.timestamp() > b.timestamp(); });
}

std::shared_ptr<ui::Touch> oldestActiveTouch(const ui::Event& event) {
    return firstActive(event,
                       [](const ui::Touch& a, const ui::Touch& b) { return a.timestamp() < b.timestamp(); });
}

} // namespace tessaly

// Queries over the touches of one event, and the values a touch carries for the keyboard.
#include "Keyboard/TouchQueries.h"

#include "Keyboard/TouchParams.h"
#include "Keyboard/TouchedView.h"
#include "ui/View.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

using ui::TouchPhase;

// Builds touches with up-to-date records, and events that hold them. Each touch takes the next
// finger number, so no two touches in a test share one.
class TouchQueriesTest : public ::testing::Test {
protected:
    // A touch that began at `from` at time `t0` and is now in `phase` at `to`, with its record up to date.
    std::shared_ptr<ui::Touch> touch(TouchPhase phase, ui::Point from, ui::Point to, double t0,
                                     const std::shared_ptr<ui::View>& owner = nullptr) {
        // The record is updated once for the began state at `from`. For any other phase the touch
        // moves to `to` 16 ms later and is updated again, so its previous point is `from` and its
        // timestamp is t0 + 0.016.
        auto t = std::make_shared<ui::Touch>(nextFinger_++, from, t0, nullptr);
        updateTouchParams(*t);
        if (phase != TouchPhase::began) {
            t->update(phase, to, t0 + 0.016);
            updateTouchParams(*t);
        }
        // The owner is set after the updates; the queries below filter touches by it.
        params(*t)->ownerView = owner;
        return t;
    }

    ui::Event event(std::initializer_list<std::shared_ptr<ui::Touch>> touches) {
        ui::Event e(ui::EventType::touches, 1);
        for (const auto& t : touches)
            e.addTouch(t);
        return e;
    }

    std::shared_ptr<ui::View> rowA = std::make_shared<ui::View>();
    std::shared_ptr<ui::View> rowB = std::make_shared<ui::View>();

private:
    std::int64_t nextFinger_ = 1;
};

// Only rowA's moved touches count, so (10, 20) and (30, 40) average to (20, 30). A null view takes
// every view: x = (10 + 30 + 500) / 3 = 180 and y = (20 + 40 + 500) / 3.
TEST_F(TouchQueriesTest, MeanPointAveragesTheTouchesInThePhasesOwnedByTheView) {
    const auto e = event({touch(TouchPhase::moved, {0, 0}, {10, 20}, 0, rowA),
                          touch(TouchPhase::moved, {0, 0}, {30, 40}, 0, rowA),
                          touch(TouchPhase::moved, {0, 0}, {500, 500}, 0, rowB),
                          touch(TouchPhase::stationary, {0, 0}, {900, 900}, 0, rowA)});
    EXPECT_EQ(meanPoint(e, rowA.get(), {TouchPhase::moved}), (ui::Point{20, 30}));
    EXPECT_EQ(meanPreviousPoint(e, rowA.get(), {TouchPhase::moved}), (ui::Point{0, 0}));
    EXPECT_EQ(meanPoint(e, nullptr, {TouchPhase::moved}), (ui::Point{180, 560.0 / 3}));
}

// When no touch is in the asked phases, the mean falls back to all phases, unless ended is among
// them. Each case with no match gives (0, 0), as does an empty event.
TEST_F(TouchQueriesTest, MeanPointFallsBackToAllPhasesUnlessEndedIsAsked) {
    const auto e = event({touch(TouchPhase::stationary, {7, 9}, {7, 9}, 0)});
    EXPECT_EQ(meanPoint(e, nullptr, {TouchPhase::moved}), (ui::Point{7, 9}));
    EXPECT_EQ(meanPoint(e, nullptr, {TouchPhase::ended}), (ui::Point{0, 0}));
    EXPECT_EQ(meanPoint(e, nullptr, {TouchPhase::moved, TouchPhase::ended}), (ui::Point{0, 0}));
    // With a view filter the fallback keeps the filter.
    EXPECT_EQ(meanPoint(e, rowA.get(), {TouchPhase::moved}), (ui::Point{0, 0}));
    EXPECT_EQ(meanPoint(event({}), nullptr, {TouchPhase::moved}), (ui::Point{0, 0}));
}

// activeTouches keeps a view's touches that are not ended. remainingTouches looks at every view,
// drops ended and cancelled touches, and keeps the event's order.
TEST_F(TouchQueriesTest, ActiveAndRemainingTouchesLeaveOutEndedAndCancelled) {
    auto a = touch(TouchPhase::moved, {0, 0}, {1, 1}, 0, rowA);
    auto b = touch(TouchPhase::ended, {0, 0}, {1, 1}, 0, rowA);
    auto c = touch(TouchPhase::began, {0, 0}, {1, 1}, 0, rowB);
    auto d = touch(TouchPhase::cancelled, {0, 0}, {1, 1}, 0, rowB);
    const auto e = event({a, b, c, d});
    const auto ofA = activeTouches(e, rowA.get());
    ASSERT_EQ(ofA.size(), 1u);
    EXPECT_EQ(ofA[0].lock(), a);
    const auto remaining = remainingTouches(e);
    ASSERT_EQ(remaining.size(), 2u);
    EXPECT_EQ(remaining[0].lock(), a);
    EXPECT_EQ(remaining[1].lock(), c);
    // The lists hold the touches weakly.
    std::weak_ptr<ui::Touch> weak = ofA[0];
    EXPECT_EQ(weak.use_count(), a.use_count());
}

// An empty event has no touch outside the began phase, so it counts as all began.
TEST_F(TouchQueriesTest, AllTouchesBeganIsTrueOnlyWhileEveryTouchBegins) {
    EXPECT_TRUE(allTouchesBegan(event({})));
    EXPECT_TRUE(allTouchesBegan(
        event({touch(TouchPhase::began, {0, 0}, {0, 0}, 0), touch(TouchPhase::began, {5, 0}, {5, 0}, 0)})));
    EXPECT_FALSE(allTouchesBegan(event(
        {touch(TouchPhase::began, {0, 0}, {0, 0}, 0), touch(TouchPhase::stationary, {5, 0}, {5, 0}, 0)})));
}

// After the update the timestamps are early 1.016, middle 2.016 and late 3.0, since a began touch
// is never moved. The lifted touch at 9.016 and the cancelled one at 0.5 are skipped even though
// they are the extremes, and an event with no active touch gives null.
TEST_F(TouchQueriesTest, NewestAndOldestActiveTouchGoByTimestamp) {
    auto early = touch(TouchPhase::moved, {0, 0}, {1, 0}, 1.0);
    auto late = touch(TouchPhase::began, {0, 0}, {0, 0}, 3.0);
    auto middle = touch(TouchPhase::stationary, {0, 0}, {0, 0}, 2.0);
    auto lifted = touch(TouchPhase::ended, {0, 0}, {0, 0}, 9.0);
    auto gone = touch(TouchPhase::cancelled, {0, 0}, {0, 0}, 0.5);
    const auto e = event({middle, lifted, early, late, gone});
    EXPECT_EQ(newestActiveTouch(e), late);
    EXPECT_EQ(oldestActiveTouch(e), early);
    EXPECT_EQ(newestActiveTouch(event({lifted, gone})), nullptr);
    EXPECT_EQ(oldestActiveTouch(event({})), nullptr);
}

// params hands back the same record on each call, and a touch that was never updated has a zeroed
// record.
TEST_F(TouchQueriesTest, EveryReaderOfATouchGetsOneRecord) {
    ui::Touch t(1, {3, 4}, 0, nullptr);
    auto first = params(t);
    EXPECT_EQ(params(t), first);
    EXPECT_EQ(first->eventIndex, 0);
    EXPECT_EQ(first->direction, Direction::none);
    EXPECT_TRUE(first->allPoints.empty());
}

// The touched view is held weakly: setting it leaves the view's use count at 1. Releasing the view
// clears it, and setting null clears it too.
TEST_F(TouchQueriesTest, TouchedViewNeverKeepsTheKeyViewAlive) {
    ui::Touch t(1, {3, 4}, 0, nullptr);
    EXPECT_EQ(touchedView(t), nullptr);
    auto key = std::make_shared<ui::View>();
    setTouchedView(t, key);
    EXPECT_EQ(touchedView(t), key);
    EXPECT_EQ(key.use_count(), 1);
    key.reset();
    EXPECT_EQ(touchedView(t), nullptr);
    auto other = std::make_shared<ui::View>();
    setTouchedView(t, other);
    setTouchedView(t, nullptr);
    EXPECT_EQ(touchedView(t), nullptr);
}

} // namespace
} // namespace tessaly

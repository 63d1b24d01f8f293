/*
 * Tests Timer::scheduledTimer against the manual clock of ManualClockTest, which starts at 100 s.
 * A timer fires only when the main queue runs its due items, so each step advances the clock and
 * then calls drain. Deadlines are read back through the main queue's nextDeadline.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ManualClockFixture.h"
#include "foundation/Timer.h"

using foundation::Timer;

using TimerTest = ManualClockTest;

namespace {
// runDue returns how many items ran. drain repeats until a pass runs none, so any work a firing
// schedules that is already due also runs.
int drain() {
    int total = 0;
    while (int n = foundation::DispatchQueue::main().runDue())
        total += n;
    return total;
}
} // namespace

TEST_F(TimerTest, OneShotTimerFiresOnceAndBecomesInvalid) {
    int fired = 0;
    auto timer = Timer::scheduledTimer(0.5, false, [&](Timer&) { ++fired; });
    // At 0.4 s the 0.5 s deadline is not yet due; the further 0.1 s reaches it.
    clock->advance(0.4);
    drain();
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(timer->isValid());
    clock->advance(0.1);
    drain();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isValid());
    clock->advance(5);
    drain();
    EXPECT_EQ(fired, 1);
}

TEST_F(TimerTest, RepeatingTimerFiresEveryIntervalUntilInvalidated) {
    std::vector<double> times;
    auto timer = Timer::scheduledTimer(0.25, true, [&](Timer&) { times.push_back(clock->now()); });
    for (int i = 0; i < 4; ++i) {
        clock->advance(0.25);
        drain();
    }
    // Firings land on exact multiples of the interval from the start at 100 s.
    EXPECT_EQ(times, (std::vector<double>{100.25, 100.5, 100.75, 101.0}));
    timer->invalidate();
    clock->advance(1);
    drain();
    EXPECT_EQ(times.size(), 4u);
}

TEST_F(TimerTest, LateRepeatingTimerSkipsMissedFiringsAndKeepsItsPhase) {
    int fired = 0;
    auto timer = Timer::scheduledTimer(1.0, true, [&](Timer&) { ++fired; });
    // By 103.5 three firings are overdue; only one happens, and the next deadline is 104.0, a
    // whole interval from the start, rather than 104.5.
    clock->advance(3.5);
    drain();
    EXPECT_EQ(fired, 1);
    ASSERT_TRUE(foundation::DispatchQueue::main().nextDeadline());
    EXPECT_DOUBLE_EQ(*foundation::DispatchQueue::main().nextDeadline(), 104.0);
    timer->invalidate();
}

TEST_F(TimerTest, TimerCanInvalidateItselfFromItsBlock) {
    int fired = 0;
    // The block receives the timer itself, so it can stop it. After the second firing no deadline
    // is left on the queue.
    Timer::scheduledTimer(0.1, true, [&](Timer& t) {
        if (++fired == 2) t.invalidate();
    });
    for (int i = 0; i < 5; ++i) {
        clock->advance(0.1);
        drain();
    }
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(foundation::DispatchQueue::main().nextDeadline().has_value());
}

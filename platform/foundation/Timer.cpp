/*
 * Schedules a block on the main dispatch queue after an interval, once or repeating. Each firing
 * queues the next one for as long as the timer stays valid.
 */
#include "foundation/Timer.h"

#include <algorithm>
#include <cmath>

#include "foundation/DispatchQueue.h"

namespace foundation {

namespace {
// Shorter intervals would let one repeating timer starve the run loop.
constexpr double minimumInterval = 0.0001;
} // namespace

Timer::Timer(double interval, bool repeats, Block block)
    : interval_(std::max(interval, minimumInterval)), repeats_(repeats), block_(std::move(block)) {}

std::shared_ptr<Timer> Timer::scheduledTimer(double interval, bool repeats, Block block) {
    std::shared_ptr<Timer> timer(new Timer(interval, repeats, std::move(block)));
    timer->fireDate_ = clock().now() + timer->interval_;
    timer->schedule();
    return timer;
}

void Timer::schedule() {
    // The captured shared pointer keeps the timer alive until this firing has run.
    DispatchQueue::main().asyncAt(fireDate_, [self = shared_from_this()] { self->fireScheduled(); });
}

void Timer::fireScheduled() {
    if (!valid_) return;
    // Cleared before the block runs, so a one-shot timer already reads as invalid inside its
    // block.
    if (!repeats_) valid_ = false;
    block_(*this);
    if (!repeats_ || !valid_) return;
    double t = clock().now();
    double next = fireDate_ + interval_;
    // Skips missed firings and keeps the phase: fireDate 10, interval 2 and now 15.5 give
    // floor(2.75)+1 = 3 intervals, so the next firing is at 16.
    if (next <= t) next = fireDate_ + (std::floor((t - fireDate_) / interval_) + 1) * interval_;
    fireDate_ = next;
    schedule();
}

} // namespace foundation

#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace foundation {

// A monotonic time source in seconds. Every delay, timer, animation and touch
// timestamp reads the process-wide clock, so tests can step time instead of sleeping.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
};

// Seconds of the system's steady clock since the process first asked for the time.
class SystemClock final : public Clock {
public:
    double now() const override;
};

// Time that moves only when told to. Queues waiting on a deadline are woken on every change.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 0.0) : time_(start) {}
    double now() const override { return time_.load(); }
    void advance(double seconds);
    void set(double t);

private:
    std::atomic<double> time_;
};

// The process-wide clock. The reference stays valid for the life of the process, even
// after another clock has been set in its place.
Clock& clock();
// Installs a clock; null restores the system clock.
void setClock(std::shared_ptr<Clock> clock);
// Shorthand for clock().now().
double now();

// Called (from the thread that changed it) whenever the time of a manual clock changes or a
// clock is installed, so that anything waiting for a deadline can look again.
using ClockListenerId = unsigned long;
ClockListenerId addClockChangeListener(std::function<void()> listener);
void removeClockChangeListener(ClockListenerId id);

} // namespace foundation

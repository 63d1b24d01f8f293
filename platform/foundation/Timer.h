#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace foundation {

// A timer on the main run loop. The run loop keeps a scheduled timer alive until it has
// fired for the last time or is invalidated. A repeating timer that falls behind skips the
// firings it missed and keeps its phase.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Block = std::function<void(Timer&)>;

    static std::shared_ptr<Timer> scheduledTimer(double interval, bool repeats, Block block);

    void invalidate() { valid_ = false; }
    bool isValid() const { return valid_; }
    double timeInterval() const { return interval_; }

private:
    Timer(double interval, bool repeats, Block block);
    void schedule();
    void fireScheduled();

    double interval_;
    bool repeats_;
    Block block_;
    double fireDate_ = 0;
    std::atomic<bool> valid_{true};
};

} // namespace foundation

#pragma once

#include <functional>

namespace foundation {

// A block of work that can be cancelled before it runs. It lets go of the block (and whatever
// the block holds) as soon as it has run or been cancelled. Main thread only.
class DispatchWorkItem {
public:
    explicit DispatchWorkItem(std::function<void()> block) : block_(std::move(block)) {}

    // Runs the block, once, unless it was cancelled.
    void perform();
    void cancel();
    bool isCancelled() const { return cancelled_; }

private:
    std::function<void()> block_;
    bool cancelled_ = false;
};

} // namespace foundation

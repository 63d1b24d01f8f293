#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/Clock.h"

namespace foundation {

class MainQueue;

// A queue of closures, each run once when its deadline on the process clock is reached.
// Closures with the same deadline run in the order they were posted. Posting is thread-safe.
// A labelled queue is serial and runs on a thread of its own; the global queue is concurrent.
class DispatchQueue {
public:
    explicit DispatchQueue(std::string label);
    virtual ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    static MainQueue& main();
    static DispatchQueue& global();

    const std::string& label() const { return label_; }

    void async(std::function<void()> work);
    void asyncAfter(double seconds, std::function<void()> work);
    // Runs the closure when the process clock reaches `deadline` (seconds on that clock).
    void asyncAt(double deadline, std::function<void()> work);

protected:
    DispatchQueue(std::string label, int threadCount);

    using Key = std::pair<double, std::uint64_t>; // deadline, posting order
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<Key, std::function<void()>> items_;

    virtual void didPost() {}

private:
    void work();

    std::string label_;
    std::uint64_t nextSequence_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
    ClockListenerId clockListener_ = 0;
};

// The main queue: a run loop driven by whichever thread owns the user interface (or by a
// tool's own loop). Nothing runs until that thread asks for it.
class MainQueue final : public DispatchQueue {
public:
    MainQueue();
    ~MainQueue() override;

    // Runs every closure that was due when the call began; returns how many ran. Closures
    // posted while it runs wait for the next call.
    int runDue();
    // Clock time of the earliest pending closure, if any.
    std::optional<double> nextDeadline();
    // Called from any thread when a closure is posted or the clock changes, so a loop blocked
    // in its own event wait can wake up and look again.
    void setWakeupHandler(std::function<void()> handler);

    // Runs closures as they fall due until stop() is called.
    void run();
    // Runs closures as they fall due until `done` returns true (checked after each pass) or
    // stop() is called.
    void runUntil(const std::function<bool()>& done);
    void stop();

    // Drops every pending closure; for tests that must start from a clean state.
    void removeAllPending();

private:
    void didPost() override;
    void waitForWork();

    std::function<void()> wakeupHandler_;
    bool stopRequested_ = false;
    ClockListenerId clockListener_ = 0;
};

} // namespace foundation

/*
 * Pending closures sit in a map keyed by deadline and then posting sequence, so its first entry is
 * the next to run and equal deadlines keep posting order. A worker queue drains that map on its
 * own threads in work; the main queue has no threads and is drained by its caller through runDue,
 * run or runUntil. Each post ends in didPost, which the main queue uses to wake a blocked loop or
 * an outside event loop. Both kinds listen for process-clock changes, since a moved clock changes
 * how far away the earliest deadline is.
 */
#include "foundation/DispatchQueue.h"

#include <algorithm>
#include <chrono>

namespace foundation {

namespace {

// Longest single wait; a deadline further away is simply looked at again after this.
constexpr double maxWaitSeconds = 3600.0;

// Negative waits become zero and long ones are capped: 7200 s waits 3600 s, after which work
// recomputes the time left.
std::chrono::duration<double> waitFor(double seconds) {
    return std::chrono::duration<double>(std::clamp(seconds, 0.0, maxWaitSeconds));
}

// Set while a queue's thread runs one of its closures: the queue's destructor, when that
// closure destroys the queue, marks it so the thread leaves without touching the queue again.
thread_local bool* queueDestroyedByClosure = nullptr;

} // namespace

DispatchQueue::DispatchQueue(std::string label) : DispatchQueue(std::move(label), 1) {}

DispatchQueue::DispatchQueue(std::string label, int threadCount) : label_(std::move(label)) {
    // Zero threads is MainQueue's case: it starts no threads and installs its own clock listener.
    if (threadCount <= 0) return;
    // A clock change makes any timed wait wrong, so the waiting threads are woken to recompute
    // their remaining time.
    clockListener_ = addClockChangeListener([this] {
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    });
    for (int i = 0; i < threadCount; ++i)
        threads_.emplace_back([this] { work(); });
}

DispatchQueue::~DispatchQueue() {
    // The listener is removed first so it cannot notify the queue while it is being torn down.
    if (clockListener_) removeClockChangeListener(clockListener_);
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    for (auto& thread : threads_) {
        // A closure that destroys its own queue cannot wait for itself.
        if (thread.get_id() == std::this_thread::get_id()) {
            // The closure's thread sees this flag once the closure returns and leaves work without
            // locking the destroyed mutex.
            if (queueDestroyedByClosure) *queueDestroyedByClosure = true;
            thread.detach();
        } else {
            thread.join();
        }
    }
}

MainQueue& DispatchQueue::main() {
    // Never deleted, so it is not destroyed at exit while other code may still post to it.
    static MainQueue* queue = new MainQueue;
    return *queue;
}

DispatchQueue& DispatchQueue::global() {
    static DispatchQueue* queue =
        new DispatchQueue("global", static_cast<int>(std::max(2u, std::thread::hardware_concurrency())));
    return *queue;
}

void DispatchQueue::async(std::function<void()> work) {
    asyncAt(clock().now(), std::move(work));
}

void DispatchQueue::asyncAfter(double seconds, std::function<void()> work) {
    // A negative delay is clamped to zero and behaves like async.
    asyncAt(clock().now() + std::max(0.0, seconds), std::move(work));
}

void DispatchQueue::asyncAt(double deadline, std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        // The sequence number breaks deadline ties, so two closures posted for the same time run
        // in posting order.
        items_.emplace(Key{deadline, nextSequence_++}, std::move(work));
        changed_.notify_one();
    }
    // Called after the lock is released, because MainQueue::didPost takes the same mutex.
    didPost();
}

void DispatchQueue::work() {
    std::unique_lock lock(mutex_);
    while (true) {
        if (items_.empty()) {
            if (stopping_) return;
            changed_.wait(lock);
            continue;
        }
        auto first = items_.begin();
        double remaining = first->first.first - clock().now();
        // A due closure is taken out under the lock but run unlocked, so it may post to this
        // queue.
        if (remaining <= 0) {
            auto work = std::move(first->second);
            items_.erase(first);
            lock.unlock();
            bool destroyed = false;
            // Points at this thread's stack; the destructor sets it only when this closure
            // destroys the queue.
            queueDestroyedByClosure = &destroyed;
            work();
            queueDestroyedByClosure = nullptr;
            if (destroyed) return;
            lock.lock();
            continue;
        }
        if (stopping_) return; // only closures not yet due are left: they are dropped
        // Wakes on a post, a clock change or stop, or when the wait runs out, then recomputes from
        // whatever is first.
        changed_.wait_for(lock, waitFor(remaining));
    }
}

MainQueue::MainQueue() : DispatchQueue("main", 0) {
    // A clock change goes through didPost, which wakes both waitForWork and any wakeup handler.
    clockListener_ = addClockChangeListener([this] { didPost(); });
}

MainQueue::~MainQueue() {
    removeClockChangeListener(clockListener_);
}

int MainQueue::runDue() {
    std::vector<std::function<void()>> due;
    {
        std::lock_guard lock(mutex_);
        double t = clock().now();
        // Takes everything due at one instant t, in key order; the closures run after the lock is
        // released so they can post.
        while (!items_.empty() && items_.begin()->first.first <= t) {
            due.push_back(std::move(items_.begin()->second));
            items_.erase(items_.begin());
        }
    }
    for (auto& work : due)
        work();
    return static_cast<int>(due.size());
}

std::optional<double> MainQueue::nextDeadline() {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return std::nullopt;
    return items_.begin()->first.first;
}

void MainQueue::setWakeupHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    wakeupHandler_ = std::move(handler);
}

void MainQueue::didPost() {
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        changed_.notify_all();
        // The handler is copied out and called unlocked, so it may post or call stop without
        // deadlocking.
        handler = wakeupHandler_;
    }
    if (handler) handler();
}

void MainQueue::waitForWork() {
    std::unique_lock lock(mutex_);
    // A stop requested since the last check returns at once instead of sleeping.
    if (stopRequested_) return;
    if (items_.empty()) {
        changed_.wait(lock);
        return;
    }
    double remaining = items_.begin()->first.first - clock().now();
    if (remaining > 0) changed_.wait_for(lock, waitFor(remaining));
}

void MainQueue::run() {
    {
        std::lock_guard lock(mutex_);
        // A stop left over from an earlier run is cleared so this loop starts running.
        stopRequested_ = false;
    }
    while (true) {
        runDue();
        {
            std::lock_guard lock(mutex_);
            if (stopRequested_) return;
        }
        waitForWork();
    }
}

void MainQueue::runUntil(const std::function<bool()>& done) {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = false;
    }
    while (!done()) {
        // After closures ran, another pass starts at once without waiting, since they may have
        // posted more or completed `done`.
        if (runDue() > 0 || done()) continue;
        {
            std::lock_guard lock(mutex_);
            if (stopRequested_) return;
        }
        waitForWork();
    }
}

void MainQueue::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    // didPost wakes a loop blocked in waitForWork so that it sees the request.
    didPost();
}

void MainQueue::removeAllPending() {
    std::lock_guard lock(mutex_);
    items_.clear();
}

} // namespace foundation

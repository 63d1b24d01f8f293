#pragma once

#include "foundation/Error.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace widgetkit {

class AppIntent;
class IntentRuntime;

// The error domain of the runtime; its one code says a task was cancelled.
inline constexpr const char* intentRuntimeErrorDomain = "widgetkit.IntentRuntime";
inline constexpr int intentCancelledErrorCode = 1;

// What an intent's perform may do on its task: hop to the main actor and sleep.
class IntentTask {
public:
    // Runs work on the main actor (the main queue's run loop) and waits until it has run.
    std::optional<foundation::Error>
    onMainActor(const std::function<std::optional<foundation::Error>()>& work);
    // Sleeps for seconds of the process clock. A cancelled task wakes at once with the
    // cancellation error.
    std::optional<foundation::Error> sleep(double seconds);
    bool isCancelled() const { return cancelled_; }

private:
    friend class IntentRuntime;
    explicit IntentTask(IntentRuntime& runtime) : runtime_(runtime) {}

    IntentRuntime& runtime_;
    std::atomic<bool> cancelled_{false};
};

// Performs intents, each on a task (a thread) of its own, so performances overlap in time;
// their main-actor work runs on the main queue, which the host's run loop drives.
class IntentRuntime {
public:
    using Completion = std::function<void(const std::optional<foundation::Error>&)>;

    static IntentRuntime& shared();

    IntentRuntime();
    // Cancels what still runs and waits for it; the main queue must still be driven for
    // performances that wait on the main actor.
    ~IntentRuntime();
    IntentRuntime(const IntentRuntime&) = delete;
    IntentRuntime& operator=(const IntentRuntime&) = delete;

    // Starts performing; completion runs on the main actor with the performance's error, if any.
    void perform(std::shared_ptr<AppIntent> intent, Completion completion);
    // Performances whose completion has not run yet.
    int activePerformances() const;
    // Tasks waiting in a sleep now, their deadline taken: a test can step the clock past it.
    int sleepingTasks() const;
    // Wakes every sleeping task with the cancellation error.
    void cancelAll();

private:
    friend class IntentTask;
    struct Performance {
        std::unique_ptr<IntentTask> task;
        std::thread thread;
        bool finished = false;
    };

    void reapFinished();
    std::optional<foundation::Error> sleep(IntentTask& task, double seconds);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::list<Performance> performances_;
    std::atomic<int> active_{0};
    int sleeping_ = 0;
    unsigned long clockListener_ = 0;
};

} // namespace widgetkit

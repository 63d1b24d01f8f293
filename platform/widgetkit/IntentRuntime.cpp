/*
 * Runs each intent's perform on a thread of its own and keeps one entry per performance in a list.
 * Completions are posted to the main queue. One mutex guards the list, the count of sleeping tasks
 * and the condition variable that sleepers wait on. That condition variable is notified when tasks
 * are cancelled and whenever the clock changes. Finished threads are joined lazily, at the next
 * perform or in the destructor.
 */
#include "widgetkit/IntentRuntime.h"

#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"
#include "widgetkit/AppIntent.h"

#include <chrono>
#include <future>

namespace widgetkit {

namespace {

foundation::Error cancellationError() {
    foundation::Error error;
    error.domain = intentRuntimeErrorDomain;
    error.code = intentCancelledErrorCode;
    error.localizedDescription = "The intent was cancelled.";
    return error;
}

} // namespace

std::optional<foundation::Error>
IntentTask::onMainActor(const std::function<std::optional<foundation::Error>()>& work) {
    // The promise lives as long as the posted closure, which may still be finishing set_value
    // when this task has already taken the result and moved on.
    auto done = std::make_shared<std::promise<std::optional<foundation::Error>>>();
    auto result = done->get_future();
    // Capturing work by reference holds up because the caller blocks in get until the closure has
    // run.
    foundation::DispatchQueue::main().async([done, &work] { done->set_value(work()); });
    return result.get();
}

std::optional<foundation::Error> IntentTask::sleep(double seconds) {
    return runtime_.sleep(*this, seconds);
}

IntentRuntime& IntentRuntime::shared() {
    static IntentRuntime runtime;
    return runtime;
}

IntentRuntime::IntentRuntime() {
    // A manual clock moves without time passing: sleepers look at it again whenever it does.
    clockListener_ = foundation::addClockChangeListener([this] {
        std::lock_guard lock(mutex_);
        wake_.notify_all();
    });
}

// Cancelling first wakes every sleeper so that its thread can end. The list is taken out under the
// lock but joined outside it, because each thread needs the mutex to mark itself finished.
IntentRuntime::~IntentRuntime() {
    cancelAll();
    std::list<Performance> remaining;
    {
        std::lock_guard lock(mutex_);
        remaining.swap(performances_);
    }
    for (auto& performance : remaining)
        performance.thread.join();
    foundation::removeClockChangeListener(clockListener_);
}

void IntentRuntime::perform(std::shared_ptr<AppIntent> intent, Completion completion) {
    // Joins threads from earlier performances that have finished before a new entry is added.
    reapFinished();
    // Counted before the thread starts and decremented on the main queue after the completion
    // runs, so activePerformances covers the whole span up to the completion.
    ++active_;
    std::lock_guard lock(mutex_);
    auto& performance = performances_.emplace_back();
    performance.task.reset(new IntentTask(*this));
    IntentTask* task = performance.task.get();
    performance.thread = std::thread(
        [this, task, &performance, intent = std::move(intent), completion = std::move(completion)] {
            auto error = intent->perform(*task);
            foundation::DispatchQueue::main().async([this, error, completion] {
                if (completion) completion(error);
                --active_;
            });
            // finished is read by reapFinished under the same mutex.
            std::lock_guard lock(mutex_);
            performance.finished = true;
        });
}

int IntentRuntime::activePerformances() const {
    return active_;
}

int IntentRuntime::sleepingTasks() const {
    std::lock_guard lock(mutex_);
    return sleeping_;
}

void IntentRuntime::cancelAll() {
    std::lock_guard lock(mutex_);
    // Marks every listed task, including finished ones not yet reaped.
    for (auto& performance : performances_)
        performance.task->cancelled_ = true;
    wake_.notify_all();
}

void IntentRuntime::reapFinished() {
    std::list<Performance> finished;
    {
        std::lock_guard lock(mutex_);
        for (auto it = performances_.begin(); it != performances_.end();) {
            auto next = std::next(it);
            // Splicing moves a node without copying, and next was taken beforehand so the
            // iteration survives the removal.
            if (it->finished) finished.splice(finished.end(), performances_, it);
            it = next;
        }
    }
    for (auto& performance : finished)
        performance.thread.join();
}

std::optional<foundation::Error> IntentRuntime::sleep(IntentTask& task, double seconds) {
    std::unique_lock lock(mutex_);
    // The deadline is fixed once. If sleep(5) is called at clock 10 and a test then steps the
    // clock to 16, the listener's notify wakes the loop, remaining becomes -1 and the sleep
    // returns with no error.
    const double deadline = foundation::now() + seconds;
    ++sleeping_;
    std::optional<foundation::Error> result;
    for (;;) {
        // Cancellation is checked before the deadline, so even a zero or negative duration returns
        // the cancellation error on a cancelled task.
        if (task.cancelled_) {
            result = cancellationError();
            break;
        }
        const double remaining = deadline - foundation::now();
        if (remaining <= 0) break;
        // Any wake, whether from a clock change, a cancellation or a spurious wake-up, goes back
        // through both checks.
        wake_.wait_for(lock, std::chrono::duration<double>(remaining));
    }
    --sleeping_;
    return result;
}

} // namespace widgetkit

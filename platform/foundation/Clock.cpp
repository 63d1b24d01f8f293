/*
 * Holds the process-wide clock and the listeners told when time may have jumped. The state lives
 * in one ClockState that is never deleted, and retained keeps every installed clock, so a
 * reference from clock() stays valid after a replacement. setClock and changes to a ManualClock
 * both end in notifyClockChanged.
 */
#include "foundation/Clock.h"

#include <chrono>
#include <map>
#include <mutex>
#include <vector>

namespace foundation {

namespace {

struct ClockState {
    std::mutex mutex;
    std::vector<std::shared_ptr<Clock>> retained; // keeps every installed clock alive
    std::atomic<Clock*> current{nullptr};
    // Held while listeners run, so one that is removed is never called afterwards; recursive
    // because a listener may add or remove listeners.
    std::recursive_mutex listenersMutex;
    std::map<ClockListenerId, std::function<void()>> listeners;
    ClockListenerId nextId = 1;
};

ClockState& state() {
    static ClockState* s = [] {
        auto* st = new ClockState;
        auto system = std::make_shared<SystemClock>();
        st->retained.push_back(system);
        st->current = system.get();
        return st;
    }();
    return *s;
}

// The listeners are copied out first and called only after state().mutex is released.
void notifyClockChanged() {
    std::vector<std::function<void()>> listeners;
    {
        std::lock_guard lock(state().mutex);
        for (auto& [id, fn] : state().listeners)
            listeners.push_back(fn);
    }
    for (auto& fn : listeners)
        fn();
}

} // namespace

double SystemClock::now() const {
    // The first call fixes the origin, and it is shared by every SystemClock, including ones
    // installed later.
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ManualClock::advance(double seconds) {
    // The compare-exchange retries with the fresh value when another thread changed the time
    // meanwhile, so two concurrent advances of 1 s from 5 s end at 7 s.
    double t = time_.load();
    while (!time_.compare_exchange_weak(t, t + seconds)) {
    }
    notifyClockChanged();
}

void ManualClock::set(double t) {
    time_.store(t);
    notifyClockChanged();
}

Clock& clock() {
    return *state().current.load();
}

void setClock(std::shared_ptr<Clock> clock) {
    {
        std::lock_guard lock(state().mutex);
        if (!clock) clock = std::make_shared<SystemClock>();
        state().retained.push_back(clock);
        state().current = clock.get();
    }
    notifyClockChanged();
}

double now() {
    return clock().now();
}

ClockListenerId addClockChangeListener(std::function<void()> listener) {
    std::lock_guard lock(state().listenersMutex);
    // Ids start at 1 and are never reused.
    auto id = state().nextId++;
    state().listeners.emplace(id, std::move(listener));
    return id;
}

void removeClockChangeListener(ClockListenerId id) {
    std::lock_guard lock(state().listenersMutex);
    state().listeners.erase(id);
}

} // namespace foundation

/*
 * Routes alerts to one replaceable presenter, writing to the log when none is set, and counts
 * every alert, logged ones included.
 */
#include "foundation/AlertSink.h"

#include <atomic>
#include <mutex>

#include "foundation/Log.h"

namespace foundation {

namespace {
std::mutex mutex;
AlertSink::Presenter currentPresenter;
std::atomic<unsigned long> presented{0};
} // namespace

void AlertSink::setPresenter(Presenter presenter) {
    std::lock_guard lock(mutex);
    currentPresenter = std::move(presenter);
}

void AlertSink::present(const Alert& alert) {
    presented.fetch_add(1);
    Presenter presenter;
    {
        std::lock_guard lock(mutex);
        // The presenter is copied under the lock and called outside it, so a presenter may call
        // setPresenter without deadlocking.
        presenter = currentPresenter;
    }
    if (presenter)
        presenter(alert);
    else
        log("Alert: " + alert.title + (alert.title.empty() ? "" : ": ") + alert.message);
}

unsigned long AlertSink::presentedCount() {
    return presented.load();
}

} // namespace foundation

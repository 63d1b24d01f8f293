#include "foundation/AlertSink.h"

#include <mutex>

#include "foundation/Log.h"

namespace foundation {

namespace {
std::mutex mutex;
AlertSink::Presenter currentPresenter;
} // namespace

void AlertSink::setPresenter(Presenter presenter) {
    std::lock_guard lock(mutex);
    currentPresenter = std::move(presenter);
}

void AlertSink::present(const Alert& alert) {
    Presenter presenter;
    {
        std::lock_guard lock(mutex);
        presenter = currentPresenter;
    }
    if (presenter)
        presenter(alert);
    else
        log("Alert: " + alert.title + (alert.title.empty() ? "" : ": ") + alert.message);
}

} // namespace foundation

/*
 * Keeps every added link in one process-wide list. Frames run only while some link is unpaused.
 * tickAll calls each running link's callback with the frame's time, and invalidate or removeAll
 * take links out and drop their callbacks.
 */
#include "ui/DisplayLink.h"

#include "ui/Application.h"

#include <algorithm>
#include <vector>

namespace ui {

namespace {

std::vector<std::shared_ptr<DisplayLink>>& links() {
    // The list holds each added link strongly until invalidate or removeAll removes it.
    static std::vector<std::shared_ptr<DisplayLink>> list;
    return list;
}

} // namespace

std::shared_ptr<DisplayLink> DisplayLink::make(Callback callback) {
    return std::shared_ptr<DisplayLink>(new DisplayLink(std::move(callback)));
}

void DisplayLink::addToMainLoop() {
    // Adding twice is a no-op.
    if (added_) return;
    added_ = true;
    links().push_back(shared_from_this());
    if (!paused_) Application::setNeedsFrame();
}

void DisplayLink::invalidate() {
    if (!added_) return;
    added_ = false;
    // Keeps the link alive while erasing what may be its last strong reference.
    auto self = shared_from_this();
    std::erase(links(), self);
    // Releases whatever the callback captured.
    callback_ = nullptr;
}

void DisplayLink::setPaused(bool paused) {
    paused_ = paused;
    if (!paused && added_) Application::setNeedsFrame();
}

bool DisplayLink::anyRunning() {
    return std::any_of(links().begin(), links().end(), [](auto& l) { return !l->paused_; });
}

double DisplayLink::preferredFramesPerSecond() {
    double best = 0;
    for (auto& l : links())
        if (!l->paused_)
            best = std::max(best, double(l->range_.preferred > 0 ? l->range_.preferred : l->range_.maximum));
    return best;
}

void DisplayLink::tickAll(double now, double frameInterval) {
    // Iterates over a copy, because a callback may pause, add or invalidate links.
    auto list = links(); // a callback may pause, add or invalidate links
    for (auto& l : list) {
        // Skips links paused or invalidated earlier in this same tick.
        if (l->paused_ || !l->added_ || !l->callback_) continue;
        l->timestamp_ = now;
        l->duration_ = frameInterval;
        // A local copy keeps the callback alive if it invalidates its own link.
        auto callback = l->callback_;
        callback(*l);
    }
}

void DisplayLink::removeAll() {
    for (auto& l : links()) {
        l->added_ = false;
        l->callback_ = nullptr;
    }
    links().clear();
}

} // namespace ui

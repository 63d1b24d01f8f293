/*
 * Keeps one lazily made display link in a function-local static. wake unpauses it and pushes the
 * shared handler's disableTime five seconds ahead, and each frame callback pauses the link once
 * that time has passed. reset invalidates and drops the link, so the next wake builds a new one.
 */
#include "Keyboard/DraggingDisplayLinkHandler.h"

#include "ui/DisplayLink.h"
#include "ui/Time.h"

namespace tessaly {

namespace {

// How long the display stays at its high rate after the last touch event.
constexpr double keepRunningFor = 5;

std::shared_ptr<ui::DisplayLink>& link() {
    static std::shared_ptr<ui::DisplayLink> theLink;
    return theLink;
}

} // namespace

DraggingDisplayLinkHandler& DraggingDisplayLinkHandler::shared() {
    static DraggingDisplayLinkHandler handler;
    return handler;
}

std::shared_ptr<ui::DisplayLink> DraggingDisplayLinkHandler::displayLink() {
    return link();
}

std::shared_ptr<ui::DisplayLink> makeDraggingDisplayLink() {
    auto made = ui::DisplayLink::make(
        [](ui::DisplayLink& running) { DraggingDisplayLinkHandler::shared().onDisplayLink(running); });
    made->setPaused(true);
    made->setPreferredFrameRateRange({60, 120, 120});
    made->addToMainLoop();
    return made;
}

void DraggingDisplayLinkHandler::wake() {
    if (!link()) link() = makeDraggingDisplayLink();
    if (link()->isPaused()) link()->setPaused(false);
    // Each touch event restarts the window: a wake at t = 100 keeps frames running until the first
    // frame after t = 105.
    shared().disableTime = ui::absoluteTime() + keepRunningFor;
}

void DraggingDisplayLinkHandler::onDisplayLink(ui::DisplayLink& running) {
    if (ui::absoluteTime() > disableTime) running.setPaused(true);
}

void DraggingDisplayLinkHandler::reset() {
    if (link()) link()->invalidate();
    link().reset();
    shared().disableTime = std::numeric_limits<double>::max();
}

} // namespace tessaly

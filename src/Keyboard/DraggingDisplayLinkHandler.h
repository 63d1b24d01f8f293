#pragma once

#include <limits>
#include <memory>

namespace ui {
class DisplayLink;
}

namespace tessaly {

// One shared display link that holds the display at up to 120 frames per second while the keyboard,
// the scrollbar, the side panel or a page's back gesture is touched or dragged, and pauses itself
// at the first frame more than 5 s after the last such touch event.
class DraggingDisplayLinkHandler {
public:
    static DraggingDisplayLinkHandler& shared();
    // The link, made paused at the first wake; null before it.
    static std::shared_ptr<ui::DisplayLink> displayLink();

    // Called at every touch-began and touch-moved event of the dragged views: makes the link if
    // needed, runs it and keeps it running until 5 s from now.
    static void wake();

    // Absolute time after which the next frame pauses the link.
    double disableTime = std::numeric_limits<double>::max();

    // Every frame of the running link: pauses it once its time is up.
    void onDisplayLink(ui::DisplayLink& link);

    // Drops the link and the handler's state (tests start from no link).
    static void reset();
};

// Creates the display link aimed at the shared handler, at 60-120 frames per second (120 preferred),
// joined to the main loop and paused.
std::shared_ptr<ui::DisplayLink> makeDraggingDisplayLink();

} // namespace tessaly

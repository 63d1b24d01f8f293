#pragma once

namespace ui {

// Where the last frame's time went, stage by stage, in milliseconds of the steady clock, and how
// many pixels it composed and handed to the display: what a benchmark prints to show what a
// frame costs and why.
struct FrameStages {
    double animate = 0; // animations and display links stepped
    double layout = 0;  // pending layout run
    double damage = 0;  // what changed since the last frame worked out
    double compose = 0; // views composited into the canvas
    double present = 0; // the back-end showing the frame
    long composedPixels = 0;
    long presentedPixels = 0;
};

} // namespace ui

#pragma once

#include "ui/Canvas.h"
#include "ui/FrameStages.h"
#include "ui/Renderer.h"

#include <memory>

namespace ui {

class Backend;
class Window;

// The user interface's run loop on the main thread: input is dispatched the moment it
// arrives, then due work of the main queue runs, then, while something changed, animates or a
// display link runs, frames follow at the display's rate; one is drawn and presented only when
// something on screen changed or moves. With nothing to draw it sleeps until input, a queued
// closure or a timer.
class MainLoop {
public:
    MainLoop(Backend& backend, std::shared_ptr<Window> window);
    ~MainLoop();
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    // Runs until quit() or the back-end asks to quit.
    void run();
    void quit() { quit_ = true; }
    // One pass: input, due closures, and a frame when one is due. With `mayWait` the pass first
    // sleeps until there is something to do.
    void runOnce(bool mayWait);
    // Draws a frame now (animations and display links step to the clock's time).
    void drawFrame();

    // The last frame drawn: in the loop's own canvas, or in the pixels the back-end lent.
    const Canvas& canvas() const { return *target_; }
    const Renderer& renderer() const { return renderer_; }
    unsigned framesDrawn() const { return frames_; }
    // Where the last frame's time went.
    const FrameStages& lastFrameStages() const { return stages_; }
    // True when the loop would draw continuously (animations or running display links).
    bool wantsFrames() const;

private:
    double frameInterval() const;
    // Steps animations and display links to the clock's time; returns whether what is on
    // screen may have changed.
    bool step();
    void render();

    Backend& backend_;
    std::shared_ptr<Window> window_;
    Canvas canvas_;
    Canvas* target_ = &canvas_;
    Renderer renderer_;
    double lastFrame_ = -1e9;
    unsigned frames_ = 0;
    FrameStages stages_;
    bool quit_ = false;
};

} // namespace ui

#pragma once

#include "ui/Geometry.h"

#include <cairo.h>
#include <vector>

namespace ui {

class Canvas;

// Where frames go and input comes from: a window on the desktop, or nothing at all in tests.
class Backend {
public:
    virtual ~Backend() = default;

    // Size of the drawing area in points, and pixels per point.
    virtual Size size() const = 0;
    virtual double scale() const = 0;
    // Hands every input waiting now to the application at once, then waits for more for up to
    // `timeout` seconds (negative: until input or wake()). Returns as soon as input was handled.
    virtual void pumpInput(double timeout) = 0;
    // Ends a wait in pumpInput; safe from any thread.
    virtual void wake() = 0;
    // The canvas to draw a frame of this many pixels into, when the back-end lends its own
    // pixels (a window's framebuffer) so that presenting copies nothing; null: the caller's own.
    virtual Canvas* frameCanvas(int pixelWidth, int pixelHeight) { return nullptr; }
    // Shows the frame drawn into `canvas` (the lent one or the caller's own), of which only the
    // `changed` pixels differ from the frame presented before (all of them when the canvas is
    // another one than last time).
    virtual void present(const Canvas& canvas, const std::vector<cairo_rectangle_int_t>& changed) = 0;
    // Frames per second of the display.
    virtual double refreshRate() const { return 60; }
    virtual bool quitRequested() const { return false; }
};

} // namespace ui

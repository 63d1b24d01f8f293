#pragma once

#include "ui/Geometry.h"

#include <cairo.h>
#include <string>

namespace ui {

// The pixels one frame is drawn into: a cairo image surface of the window's size in pixels,
// either its own or over pixels that a back-end lends (a window's framebuffer).
class Canvas {
public:
    Canvas() = default;
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Makes sure the surface has this many pixels; returns whether it was remade. A canvas over
    // lent pixels becomes one of its own when the size differs.
    bool resize(int pixelWidth, int pixelHeight);
    // Draws into `pixels` from now on: native-endian xRGB words, `stride` bytes a row, which stay
    // valid until the next wrap, resize or the canvas's end.
    void wrap(unsigned char* pixels, int pixelWidth, int pixelHeight, int stride);
    cairo_surface_t* surface() const { return surface_; }
    // A new value, unique among all canvases, whenever the canvas takes other pixels: what was
    // drawn into it before is gone.
    unsigned generation() const { return generation_; }
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    int stride() const;
    const unsigned char* data() const;
    // Premultiplied ARGB of one pixel; 0 outside.
    unsigned pixel(int x, int y) const;
    bool writePng(const std::string& path) const;

private:
    void release();

    cairo_surface_t* surface_ = nullptr;
    const unsigned char* lent_ = nullptr;
    unsigned generation_ = 0;
    int width_ = 0;
    int height_ = 0;
};

} // namespace ui

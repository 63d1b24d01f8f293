#pragma once

#include "ui/Geometry.h"

#include <cairo.h>
#include <string>

namespace ui {

// The pixels one frame is drawn into: a cairo image surface of the window's size in pixels.
class Canvas {
public:
    Canvas() = default;
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Makes sure the surface has this many pixels; returns whether it was remade.
    bool resize(int pixelWidth, int pixelHeight);
    cairo_surface_t* surface() const { return surface_; }
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    int stride() const;
    const unsigned char* data() const;
    // Premultiplied ARGB of one pixel; 0 outside.
    unsigned pixel(int x, int y) const;
    bool writePng(const std::string& path) const;

private:
    cairo_surface_t* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

} // namespace ui

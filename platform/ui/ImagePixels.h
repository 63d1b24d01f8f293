#pragma once

#include <cairo.h>

namespace ui {

// The cairo surface behind an Image; toolkit-internal.
struct ImagePixels {
    cairo_surface_t* surface = nullptr;
    bool opaque = false;

    explicit ImagePixels(cairo_surface_t* s);
    ~ImagePixels();
    ImagePixels(const ImagePixels&) = delete;
    ImagePixels& operator=(const ImagePixels&) = delete;
};

// Whether every pixel of an image surface is fully opaque.
bool surfaceIsOpaque(cairo_surface_t* surface);

} // namespace ui

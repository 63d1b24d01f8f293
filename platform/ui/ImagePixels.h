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

} // namespace ui

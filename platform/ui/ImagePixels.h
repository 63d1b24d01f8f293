#pragma once

#include <cairo.h>
#include <memory>

namespace ui {

// The cairo surface behind an Image; toolkit-internal.
struct ImagePixels {
    cairo_surface_t* surface = nullptr;
    bool opaque = false;

    explicit ImagePixels(cairo_surface_t* s);
    ~ImagePixels();
    ImagePixels(const ImagePixels&) = delete;
    ImagePixels& operator=(const ImagePixels&) = delete;

    // The pixels at half the width and height (rounded up), made on first use. Drawing to far
    // fewer pixels starts from the nearest such level, so that the filter reads a handful of
    // pixels for each one it writes.
    const ImagePixels& halved() const;

private:
    mutable std::unique_ptr<ImagePixels> halved_;
};

// Whether every pixel of an image surface is fully opaque.
bool surfaceIsOpaque(cairo_surface_t* surface);

} // namespace ui

/*
 * Canvas owns one cairo RGB24 image surface. resize allocates it, while wrap creates it over
 * pixels the back-end lends. Both first release the old surface and stamp a fresh generation, so
 * drawing code can tell that earlier contents are gone.
 */
#include "ui/Canvas.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace ui {

namespace {

// A process-wide atomic counter keeps generations unique across canvases and threads. The first
// value it hands out is 1, so 0 means the canvas never had a surface.
unsigned newGeneration() {
    static std::atomic<unsigned> last{0};
    return ++last;
}

} // namespace

Canvas::~Canvas() {
    release();
}

void Canvas::release() {
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = nullptr;
    lent_ = nullptr;
}

void Canvas::wrap(unsigned char* pixels, int pixelWidth, int pixelHeight, int stride) {
    // The same pointer, size and stride keep the existing surface and its generation.
    if (surface_ && lent_ == pixels && pixelWidth == width_ && pixelHeight == height_ &&
        stride == this->stride())
        return;
    release();
    width_ = pixelWidth;
    height_ = pixelHeight;
    surface_ = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_RGB24, width_, height_, stride);
    generation_ = newGeneration();
    lent_ = pixels;
}

bool Canvas::resize(int pixelWidth, int pixelHeight) {
    if (surface_ && pixelWidth == width_ && pixelHeight == height_) return false;
    release();
    // Sizes are clamped to at least one pixel each way.
    width_ = std::max(1, pixelWidth);
    height_ = std::max(1, pixelHeight);
    // Windows are opaque: RGB24 lets every opaque blit take the copying fast path.
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
    generation_ = newGeneration();
    return true;
}

int Canvas::stride() const {
    return surface_ ? cairo_image_surface_get_stride(surface_) : 0;
}

const unsigned char* Canvas::data() const {
    if (!surface_) return nullptr;
    // Pending cairo drawing is flushed so the bytes read reflect it.
    cairo_surface_flush(surface_);
    return cairo_image_surface_get_data(surface_);
}

unsigned Canvas::pixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const unsigned char* d = data();
    // RGB24 leaves the top byte unspecified, so it is forced to 0xFF to report the pixel as
    // opaque.
    return reinterpret_cast<const std::uint32_t*>(d + y * stride())[x] | 0xFF000000u;
}

bool Canvas::writePng(const std::string& path) const {
    if (!surface_) return false;
    return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

} // namespace ui

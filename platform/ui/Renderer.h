#pragma once

#include "ui/Canvas.h"
#include "ui/Color.h"
#include "ui/Geometry.h"

#include <cairo.h>
#include <memory>
#include <unordered_map>

namespace ui {

class View;
class Window;

// Composites a view tree, with the values animations show now, onto a canvas. The drawn
// content of each view (images, text, custom drawing) is kept as a raster at the canvas's
// scale until the view's content or size changes, so a frame is mostly blits.
class Renderer {
public:
    Renderer() = default;
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Lays out and draws the window at `scale` pixels per point, filling the canvas.
    void render(Window& window, Canvas& canvas, double scale);
    size_t cachedRasterCount() const { return cache_.size(); }

private:
    struct Raster {
        std::weak_ptr<View> view;
        unsigned version = 0;
        double width = 0, height = 0, x = 0, y = 0; // content extent in points
        double scale = 0;
        cairo_surface_t* surface = nullptr;
        bool opaque = false;
        unsigned lastUsed = 0;
    };

    void drawView(cairo_t* cr, View& view);
    // Fills the background where no opaque subview will paint over it anyway.
    void fillBackground(cairo_t* cr, View& view, const Rect& bounds, const Color& color, double radius);
    // The device pixels an opaque subview will paint whole, given the parent's scale and the
    // device position of the parent's bounds origin.
    bool coversOpaquely(View& view, double scale, double ox, double oy, cairo_rectangle_int_t& out) const;
    void drawContent(cairo_t* cr, View& view, double alpha);
    Raster& raster(View& view);
    void prune();

    std::unordered_map<const View*, Raster> cache_;
    double scale_ = 1;
    unsigned frame_ = 0;
    double clipWidth_ = 0, clipHeight_ = 0;
};

} // namespace ui

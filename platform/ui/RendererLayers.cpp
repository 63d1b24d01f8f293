// The renderer's layers: views drawn once into a picture of their own that later frames copy.

#include "ui/DeviceSpace.h"
#include "ui/PixelCopy.h"
#include "ui/Renderer.h"
#include "ui/View.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace ui {

bool Renderer::drawTurned(cairo_t* cr, View& view) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    bool turned = m.xy != 0 || m.yx != 0 || std::abs(m.xx - scale_) > 1e-9 || std::abs(m.yy - scale_) > 1e-9;
    if (!turned || building_ || view.presentationAlpha() < 1) return false;
    std::vector<double> state;
    if (!subtreeState(view, true, state)) return false;
    state.insert(state.end(), {m.xx, m.yx, m.xy, m.yy, scale_});
    TurnedLayer& layer = layers_[&view];
    // Chosen once a frame, so that every pass of the frame draws the view the same way.
    if (layer.decidedIn != frame_) {
        layer.decidedIn = frame_;
        layer.lastUsed = frame_;
        bool current = layer.surface && layer.state == state && keptFor(layer.view, view);
        layer.direct = false;
        if (!current) {
            // A turn that changes every frame is drawn directly; one that holds for a second frame
            // gets its layer.
            if (layer.requested != state) {
                layer.requested = std::move(state);
                layer.direct = true;
            } else {
                bool fresh = !layer.surface;
                buildLayer(layer, view, m);
                layer.state = std::move(state);
                // Where the view was drawn directly, it is drawn again from the layer.
                if (fresh && intoCanvas_) {
                    int w = cairo_image_surface_get_width(layer.surface);
                    int h = cairo_image_surface_get_height(layer.surface);
                    pendingDamage_.push_back(
                        {int(std::round(m.x0)) + layer.originX, int(std::round(m.y0)) + layer.originY, w, h});
                }
            }
        }
    }
    if (layer.direct) return false;
    int x = int(std::round(m.x0)) + layer.originX, y = int(std::round(m.y0)) + layer.originY;
    if (intoCanvas_)
        layer.shown = {x, y, cairo_image_surface_get_width(layer.surface),
                       cairo_image_surface_get_height(layer.surface)};
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, layer.surface, x, y);
    cairo_paint(cr);
    cairo_restore(cr);
    return true;
}

void Renderer::retire(TurnedLayer& layer) {
    if (layer.surface && layer.shown.width > 0) pendingDamage_.push_back(layer.shown);
    if (layer.surface) cairo_surface_destroy(layer.surface);
    layer.surface = nullptr;
    layer.shown = {};
}

void Renderer::buildLayer(TurnedLayer& layer, View& view, const cairo_matrix_t& m) {
    cairo_matrix_t turn = m;
    turn.x0 = turn.y0 = 0;
    double x0, y0, x1, y1;
    deviceBox(turn, subtreeExtent(view), x0, y0, x1, y1);
    // A pixel of margin: filtered edges spill over by up to one.
    int ix0 = int(std::floor(x0)) - 1, iy0 = int(std::floor(y0)) - 1;
    int w = std::max(1, int(std::ceil(x1)) + 1 - ix0), h = std::max(1, int(std::ceil(y1)) + 1 - iy0);
    if (layer.surface) cairo_surface_destroy(layer.surface);
    layer.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    layer.originX = ix0;
    layer.originY = iy0;
    layer.view = view.sharedView();
    cairo_t* lc = cairo_create(layer.surface);
    cairo_translate(lc, -ix0, -iy0);
    cairo_transform(lc, &turn);
    PixelBox canvas = drawn_;
    drawn_ = {0, 0, double(w), double(h)};
    building_ = true;
    bool intoCanvas = std::exchange(intoCanvas_, false);
    drawBody(lc, view, true);
    intoCanvas_ = intoCanvas;
    building_ = false;
    drawn_ = canvas;
    cairo_destroy(lc);
}

bool Renderer::subtreeState(View& v, bool root, std::vector<double>& out) {
    // Shadows reach beyond the extent a layer is sized by.
    if (v.shadowOpacity() > 0) return false;
    Rect pb = v.presentationBounds(), b = v.bounds(), e = v.contentExtent();
    Color pc = v.presentationBackgroundColor(), c = v.backgroundColor();
    out.insert(out.end(), {double(reinterpret_cast<std::uintptr_t>(&v)),
                           double(v.isHidden()),
                           v.presentationAlpha(),
                           double(v.contentVersion()),
                           double(v.clipsToBounds()),
                           v.cornerRadius(),
                           v.zPosition(),
                           double(v.subviews().size()),
                           pb.minX(),
                           pb.minY(),
                           pb.width(),
                           pb.height(),
                           b.minX(),
                           b.minY(),
                           b.width(),
                           b.height(),
                           e.minX(),
                           e.minY(),
                           e.width(),
                           e.height(),
                           pc.red,
                           pc.green,
                           pc.blue,
                           pc.alpha,
                           c.red,
                           c.green,
                           c.blue,
                           c.alpha});
    if (!root) {
        Point p = v.presentationCenter();
        AffineTransform t = v.presentationTransform();
        out.insert(out.end(), {p.x, p.y, t.a, t.b, t.c, t.d, t.tx, t.ty});
    }
    for (auto& sub : v.subviews())
        if (!subtreeState(*sub, false, out)) return false;
    return true;
}

Rect Renderer::subtreeExtent(View& v) const {
    Rect b = shownBounds(v, scale_);
    Rect extent = fillArea(v, b);
    if (v.hasCustomDrawing() && !v.clipsToBounds()) extent = extent.unionWith(v.contentExtent());
    if (v.clipsToBounds()) return extent;
    for (auto& sub : v.subviews())
        if (!sub->isHidden()) extent = extent.unionWith(extentInSuperview(*sub));
    return extent;
}

AffineTransform Renderer::toSuperview(View& view) const {
    Rect b = shownBounds(view, scale_);
    Point c = view.presentationCenter();
    return AffineTransform::translation(-b.midX(), -b.midY())
        .concatenating(view.presentationTransform())
        .concatenating(AffineTransform::translation(c.x, c.y));
}

Rect Renderer::extentInSuperview(View& sub) const {
    return toSuperview(sub).apply(subtreeExtent(sub));
}

namespace {

// Views with at least this many subviews get a moving layer once they move in two frames running,
// and so do views whose opaque square background covers at least this share of the canvas (a
// panel sliding in).
constexpr size_t movingLayerSubviews = 16;
constexpr double movingPanelShare = 1.0 / 16;
// A moving layer that reaches beyond its view's bounds holds at most this many canvases' worth of
// pixels.
constexpr double largestMovingLayer = 2;
// Frames a moving layer is kept while its view does not move.
constexpr unsigned stillFramesKept = 30;
// Device pixels a moving layer holds beyond the view's bounds.
constexpr int layerMargin = 3;

bool sameRange(const std::vector<double>& a, size_t aBegin, size_t aEnd, const std::vector<double>& b,
               size_t bBegin, size_t bEnd) {
    return aEnd - aBegin == bEnd - bBegin &&
           std::equal(a.begin() + long(aBegin), a.begin() + long(aEnd), b.begin() + long(bBegin));
}

} // namespace

void Renderer::retire(MovingLayer& layer) {
    if (layer.surface && layer.shown.width > 0) pendingDamage_.push_back(layer.shown);
    layer.shown = {};
    destroy(layer);
}

void Renderer::destroy(MovingLayer& layer) {
    if (layer.surface) cairo_surface_destroy(layer.surface);
    if (layer.valid) cairo_region_destroy(layer.valid);
    layer.surface = nullptr;
    layer.valid = nullptr;
}

cairo_rectangle_int_t Renderer::layerBox(const MovingLayer& layer, View& sub) const {
    Rect r = extentInSuperview(sub);
    // A pixel of margin: filtered edges spill over by up to one.
    int x0 = int(std::floor(scale_ * r.minX())) - layer.originX - 1;
    int y0 = int(std::floor(scale_ * r.minY())) - layer.originY - 1;
    int x1 = int(std::ceil(scale_ * r.maxX())) - layer.originX + 1;
    int y1 = int(std::ceil(scale_ * r.maxY())) - layer.originY + 1;
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Renderer::movesAsLayer(View& view, const cairo_matrix_t& m) const {
    if (view.subviews().size() >= movingLayerSubviews) return true;
    // A panel is one on the canvas, not a part of another layer (a key of a dragged row).
    if (!intoCanvas_ || view.subviews().empty() || view.presentationBackgroundColor().alpha < 1 ||
        view.cornerRadius() > 0)
        return false;
    double x0, y0, x1, y1;
    deviceBox(m, shownBounds(view, scale_), x0, y0, x1, y1);
    return (x1 - x0) * (y1 - y0) >= movingPanelShare * canvasPixels_;
}

void Renderer::resetLayer(MovingLayer& layer, View& view, const Rect& extent) {
    destroy(layer);
    // The layer holds all the subtree may paint and a margin for what pokes out a little (a
    // turned key); only what comes into sight is drawn.
    Rect b = shownBounds(view, scale_);
    layer.originX = int(std::floor(scale_ * extent.minX())) - layerMargin;
    layer.originY = int(std::floor(scale_ * extent.minY())) - layerMargin;
    int w = int(std::ceil(scale_ * extent.maxX())) + layerMargin - layer.originX;
    int h = int(std::ceil(scale_ * extent.maxY())) + layerMargin - layer.originY;
    layer.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(w, 1), std::max(h, 1));
    // The whole pixels inside the bounds, which an opaque square background fills.
    int ix0 = int(std::ceil(scale_ * b.minX())) - layer.originX,
        iy0 = int(std::ceil(scale_ * b.minY())) - layer.originY;
    int ix1 = int(std::floor(scale_ * b.maxX())) - layer.originX,
        iy1 = int(std::floor(scale_ * b.maxY())) - layer.originY;
    bool opaque =
        view.presentationBackgroundColor().alpha >= 1 && view.cornerRadius() <= 0 && ix1 > ix0 && iy1 > iy0;
    layer.interior =
        opaque ? cairo_rectangle_int_t{ix0, iy0, ix1 - ix0, iy1 - iy0} : cairo_rectangle_int_t{0, 0, 0, 0};
    layer.valid = cairo_region_create();
    layer.children.clear();
    layer.ends.clear();
    layer.boxes.clear();
}

bool Renderer::drawMoving(cairo_t* cr, View& view) {
    if (building_) return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (!movesAsLayer(view, m)) return false;
    bool straight =
        m.xy == 0 && m.yx == 0 && std::abs(m.xx - scale_) < 1e-9 && std::abs(m.yy - scale_) < 1e-9;
    if (!straight || view.presentationAlpha() < 1 || view.shadowOpacity() > 0) return false;
    MovingLayer& layer = moving_[&view];
    if (!keptFor(layer.view, view)) {
        destroy(layer);
        layer = MovingLayer{};
        layer.view = view.sharedView();
    }
    // Where the view itself lies on the device: content scrolling inside it (its bounds' origin)
    // moves its subviews, not the view.
    Rect at = shownBounds(view, scale_);
    // Once a frame, whatever number of passes it takes.
    if (layer.lastUsed != frame_) {
        Point place{m.x0 + scale_ * at.minX(), m.y0 + scale_ * at.minY()};
        bool moved = place != layer.lastOrigin;
        layer.lastOrigin = place;
        layer.lastUsed = frame_;
        layer.moves = moved ? layer.moves + 1 : 0;
        layer.still = moved ? 0 : layer.still + 1;
    }
    // A view that has come to rest gives its layer's memory back, and so does one whose content
    // scrolls: the layer would be drawn anew every frame, its subviews' rasters are copied directly.
    bool scrolled = layer.surface && layer.boundsOrigin != at.origin;
    if (layer.still > stillFramesKept || scrolled) retire(layer);
    if (scrolled) return false;
    if (!layer.surface && layer.moves < 2) return false;

    // The layer holds the bounds, and what reaches beyond them (a panel's edge pulled into sight)
    // unless that makes it larger than a few canvases: then the view is drawn directly.
    Rect pb = shownBounds(view, scale_), b = view.bounds(), e = subtreeExtent(view).unionWith(pb);
    double slack = (layerMargin - 1) / scale_;
    bool beyond = e.minX() < pb.minX() - slack || e.minY() < pb.minY() - slack ||
                  e.maxX() > pb.maxX() + slack || e.maxY() > pb.maxY() + slack;
    if (beyond && scale_ * scale_ * e.width() * e.height() > largestMovingLayer * canvasPixels_) {
        retire(layer);
        return false;
    }
    // A subtree that grew beyond the layer needs a larger one.
    bool outgrown =
        layer.surface &&
        (scale_ * e.minX() - slack < layer.originX || scale_ * e.minY() - slack < layer.originY ||
         scale_ * e.maxX() + slack > layer.originX + cairo_image_surface_get_width(layer.surface) ||
         scale_ * e.maxY() + slack > layer.originY + cairo_image_surface_get_height(layer.surface));
    // The view's own drawing: a change there redraws the whole layer.
    Color pc = view.presentationBackgroundColor(), c = view.backgroundColor();
    std::vector<double> own{scale_,
                            double(view.contentVersion()),
                            double(view.clipsToBounds()),
                            view.cornerRadius(),
                            double(view.subviews().size()),
                            pb.minX(),
                            pb.minY(),
                            pb.width(),
                            pb.height(),
                            b.minX(),
                            b.minY(),
                            b.width(),
                            b.height(),
                            pc.red,
                            pc.green,
                            pc.blue,
                            pc.alpha,
                            c.red,
                            c.green,
                            c.blue,
                            c.alpha};
    std::vector<double> children;
    std::vector<size_t> ends;
    for (auto& sub : view.subviews()) {
        if (!subtreeState(*sub, false, children)) {
            retire(layer);
            return false;
        }
        ends.push_back(children.size());
    }
    if (!layer.surface || own != layer.own || outgrown) {
        resetLayer(layer, view, e);
        layer.own = std::move(own);
        layer.boundsOrigin = pb.origin;
    }

    // What changed inside since the last frame: where each changed subview was and is now.
    cairo_region_t* damage = cairo_region_create();
    bool sameChildren = ends.size() == layer.ends.size() && layer.boxes.size() == ends.size();
    if (!sameChildren) {
        cairo_region_destroy(layer.valid);
        layer.valid = cairo_region_create();
        layer.boxes.clear();
        for (auto& sub : view.subviews())
            layer.boxes.push_back(layerBox(layer, *sub));
    } else {
        for (size_t i = 0; i < ends.size(); ++i) {
            size_t begin = i ? ends[i - 1] : 0, oldBegin = i ? layer.ends[i - 1] : 0;
            if (sameRange(children, begin, ends[i], layer.children, oldBegin, layer.ends[i])) continue;
            cairo_region_union_rectangle(damage, &layer.boxes[i]);
            layer.boxes[i] = layerBox(layer, *view.subviews()[i]);
            cairo_region_union_rectangle(damage, &layer.boxes[i]);
        }
    }
    cairo_region_subtract(layer.valid, damage);
    cairo_region_destroy(damage);
    layer.children = std::move(children);
    layer.ends = std::move(ends);

    // The part of the layer on the canvas, brought up to date where it is not.
    int dx = int(std::lround(m.x0)) + layer.originX, dy = int(std::lround(m.y0)) + layer.originY;
    int lw = cairo_image_surface_get_width(layer.surface), lh = cairo_image_surface_get_height(layer.surface);
    int vx0 = std::max(0, int(std::floor(drawn_.x0)) - dx),
        vy0 = std::max(0, int(std::floor(drawn_.y0)) - dy);
    int vx1 = std::min(lw, int(std::ceil(drawn_.x1)) - dx),
        vy1 = std::min(lh, int(std::ceil(drawn_.y1)) - dy);
    if (vx1 <= vx0 || vy1 <= vy0) return true;
    cairo_rectangle_int_t seen{vx0, vy0, vx1 - vx0, vy1 - vy0};
    cairo_region_t* stale = cairo_region_create_rectangle(&seen);
    cairo_region_subtract(stale, layer.valid);
    if (!cairo_region_is_empty(stale)) {
        cairo_rectangle_int_t box;
        cairo_region_get_extents(stale, &box);
        // A ragged region makes a slow clip: its box is redrawn instead.
        if (cairo_region_num_rectangles(stale) > 4) {
            cairo_region_destroy(stale);
            stale = cairo_region_create_rectangle(&box);
        }
        cairo_t* lc = cairo_create(layer.surface);
        addRegion(lc, stale);
        cairo_clip(lc);
        // Start from nothing: the view is drawn over what lies below it when the layer is copied.
        cairo_set_operator(lc, CAIRO_OPERATOR_CLEAR);
        cairo_paint(lc);
        cairo_set_operator(lc, CAIRO_OPERATOR_OVER);
        cairo_translate(lc, -layer.originX, -layer.originY);
        cairo_scale(lc, scale_, scale_);
        PixelBox canvas = drawn_;
        drawn_ = {double(box.x), double(box.y), double(box.x + box.width), double(box.y + box.height)};
        bool intoCanvas = std::exchange(intoCanvas_, false);
        drawBody(lc, view, true);
        intoCanvas_ = intoCanvas;
        drawn_ = canvas;
        cairo_destroy(lc);
        cairo_region_union(layer.valid, stale);
    }
    cairo_region_destroy(stale);

    if (intoCanvas_) layer.shown = {dx, dy, lw, lh};
    // The opaque inside is copied; the rim, where the view may be partly see-through, blended.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, layer.surface, dx, dy);
    cairo_region_t* rim = cairo_region_create_rectangle(&seen);
    cairo_region_t* inside = cairo_region_create_rectangle(&seen);
    cairo_region_intersect_rectangle(inside, &layer.interior);
    cairo_region_subtract_rectangle(rim, &layer.interior);
    cairo_region_translate(inside, dx, dy);
    if (!copyPixels(cr, layer.surface, dx, dy, inside)) {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        if (addRegion(cr, inside) > 0) cairo_fill(cr);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    if (addRegion(cr, rim, dx, dy) > 0) cairo_fill(cr);
    cairo_region_destroy(inside);
    cairo_region_destroy(rim);
    cairo_restore(cr);
    return true;
}

} // namespace ui

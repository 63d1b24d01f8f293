// The renderer's layers: views drawn once into a picture of their own that later frames copy.

#include "ui/DeviceBox.h"
#include "ui/Renderer.h"
#include "ui/View.h"

#include <cmath>
#include <cstdint>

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
    layer.lastUsed = frame_;
    bool current = layer.surface && layer.state == state && !layer.view.expired() && layer.view.lock().get() == &view;
    if (!current) {
        // A turn that changes every frame is drawn directly; one that holds for a second frame
        // gets its layer.
        if (layer.requested != state) {
            layer.requested = std::move(state);
            return false;
        }
        buildLayer(layer, view, m);
        layer.state = std::move(state);
    }
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, layer.surface, std::round(m.x0) + layer.originX, std::round(m.y0) + layer.originY);
    cairo_paint(cr);
    cairo_restore(cr);
    return true;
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
    double cw = clipWidth_, ch = clipHeight_;
    clipWidth_ = w;
    clipHeight_ = h;
    building_ = true;
    drawBody(lc, view, true);
    building_ = false;
    clipWidth_ = cw;
    clipHeight_ = ch;
    cairo_destroy(lc);
}

bool Renderer::subtreeState(View& v, bool root, std::vector<double>& out) {
    // Shadows reach beyond the extent a layer is sized by.
    if (v.shadowOpacity() > 0) return false;
    Rect pb = v.presentationBounds(), b = v.bounds(), e = v.contentExtent();
    Color pc = v.presentationBackgroundColor(), c = v.backgroundColor();
    out.insert(out.end(), {double(reinterpret_cast<std::uintptr_t>(&v)), double(v.isHidden()), v.presentationAlpha(),
                           double(v.contentVersion()), double(v.clipsToBounds()), v.cornerRadius(), v.zPosition(),
                           double(v.subviews().size()), pb.minX(), pb.minY(), pb.width(), pb.height(), b.minX(),
                           b.minY(), b.width(), b.height(), e.minX(), e.minY(), e.width(), e.height(), pc.red,
                           pc.green, pc.blue, pc.alpha, c.red, c.green, c.blue, c.alpha});
    if (!root) {
        Point p = v.presentationCenter();
        AffineTransform t = v.presentationTransform();
        out.insert(out.end(), {p.x, p.y, t.a, t.b, t.c, t.d, t.tx, t.ty});
    }
    for (auto& sub : v.subviews())
        if (!subtreeState(*sub, false, out)) return false;
    return true;
}

Rect Renderer::subtreeExtent(View& v) {
    Rect b = v.presentationBounds();
    Rect extent = b;
    if (v.hasCustomDrawing()) extent = extent.unionWith(v.contentExtent());
    if (v.clipsToBounds()) return b;
    for (auto& sub : v.subviews()) {
        if (sub->isHidden()) continue;
        Rect sb = sub->presentationBounds();
        Point c = sub->presentationCenter();
        AffineTransform toParent = AffineTransform::translation(-sb.midX(), -sb.midY())
                                       .concatenating(sub->presentationTransform())
                                       .concatenating(AffineTransform::translation(c.x, c.y));
        extent = extent.unionWith(toParent.apply(subtreeExtent(*sub)));
    }
    return extent;
}


} // namespace ui

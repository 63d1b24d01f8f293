#include "ui/Renderer.h"

#include "ui/GraphicsContext.h"
#include "ui/View.h"
#include "ui/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ui {

namespace {

void roundedRect(cairo_t* cr, const Rect& r, double radius) {
    radius = std::min({radius, r.width() / 2, r.height() / 2});
    if (radius <= 0) {
        cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
        return;
    }
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    cairo_new_sub_path(cr);
    cairo_arc(cr, x1 - radius, y0 + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x0 + radius, y1 - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x0 + radius, y0 + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Device-space box of a rectangle under the current transformation.
void deviceBox(cairo_t* cr, const Rect& r, double& x0, double& y0, double& x1, double& y1) {
    double xs[4] = {r.minX(), r.maxX(), r.minX(), r.maxX()};
    double ys[4] = {r.minY(), r.minY(), r.maxY(), r.maxY()};
    x0 = y0 = 1e300;
    x1 = y1 = -1e300;
    for (int i = 0; i < 4; ++i) {
        double x = xs[i], y = ys[i];
        cairo_user_to_device(cr, &x, &y);
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
}

bool surfaceIsOpaque(cairo_surface_t* s) {
    cairo_surface_flush(s);
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x)
            if ((row[x] >> 24) != 0xFF) return false;
    }
    return true;
}

} // namespace

Renderer::~Renderer() {
    for (auto& [key, r] : cache_)
        if (r.surface) cairo_surface_destroy(r.surface);
}

void Renderer::render(Window& window, Canvas& canvas, double scale) {
    window.layoutIfNeeded();
    Rect b = window.bounds();
    canvas.resize(int(std::lround(b.width() * scale)), int(std::lround(b.height() * scale)));
    scale_ = scale;
    clipWidth_ = canvas.pixelWidth();
    clipHeight_ = canvas.pixelHeight();
    ++frame_;
    cairo_t* cr = cairo_create(canvas.surface());
    Color bg = window.isHidden() ? Color::black() : window.presentationBackgroundColor();
    if (bg.alpha < 1) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
    }
    cairo_scale(cr, scale, scale);
    // The window sits at the canvas's origin whatever its own frame says.
    Rect wb = window.presentationBounds();
    cairo_translate(cr, -wb.minX(), -wb.minY());
    if (!window.isHidden()) {
        if (!bg.isClear()) fillBackground(cr, window, wb, bg, 0);
        std::vector<View*> subs;
        for (auto& s : window.subviews())
            subs.push_back(s.get());
        std::stable_sort(subs.begin(), subs.end(),
                         [](View* a, View* c) { return a->zPosition() < c->zPosition(); });
        for (View* s : subs)
            drawView(cr, *s);
    }
    cairo_destroy(cr);
    cairo_surface_mark_dirty(canvas.surface());
    if (frame_ % 120 == 0) prune();
}

void Renderer::drawView(cairo_t* cr, View& view) {
    if (view.isHidden()) return;
    double alpha = view.presentationAlpha();
    if (alpha <= 0) return;
    Rect bounds = view.presentationBounds();
    Point center = view.presentationCenter();
    AffineTransform t = view.presentationTransform();

    cairo_save(cr);
    cairo_translate(cr, center.x, center.y);
    if (!t.isIdentity()) {
        cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
        cairo_transform(cr, &m);
    }
    cairo_translate(cr, -(bounds.minX() + bounds.width() / 2), -(bounds.minY() + bounds.height() / 2));

    double x0, y0, x1, y1;
    deviceBox(cr, bounds, x0, y0, x1, y1);
    bool visible = x1 > 0 && y1 > 0 && x0 < clipWidth_ && y0 < clipHeight_;
    const auto& subviews = view.subviews();
    if (!visible && (view.clipsToBounds() || subviews.empty())) {
        cairo_restore(cr);
        return;
    }

    double radius = view.cornerRadius();
    if (view.shadowOpacity() > 0 && visible) {
        // A soft shadow: the shape in a few widening, fading rings.
        Color c = view.shadowColor();
        Size off = view.shadowOffset();
        double blur = std::max(view.shadowRadius(), 0.0);
        int rings = blur > 0 ? 4 : 1;
        for (int i = rings; i >= 1; --i) {
            double grow = blur * i / rings;
            Rect r = bounds.offsetBy(off.width, off.height).insetBy(-grow / 2, -grow / 2);
            roundedRect(cr, r, radius + grow / 2);
            cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * view.shadowOpacity() * alpha / rings);
            cairo_fill(cr);
        }
    }

    // A translucent view with children is composited as one layer.
    bool group = alpha < 1 && !subviews.empty();
    if (group) cairo_push_group(cr);
    double paintAlpha = group ? 1 : alpha;

    if (view.clipsToBounds()) {
        roundedRect(cr, bounds, radius);
        cairo_clip(cr);
    }
    if (visible) {
        Color bg = view.presentationBackgroundColor();
        if (!bg.isClear()) fillBackground(cr, view, bounds, bg.withAlpha(bg.alpha * paintAlpha), radius);
    }
    if (view.hasCustomDrawing()) drawContent(cr, view, paintAlpha);

    if (!subviews.empty()) {
        bool sorted = true;
        for (size_t i = 1; i < subviews.size() && sorted; ++i)
            sorted = subviews[i - 1]->zPosition() <= subviews[i]->zPosition();
        if (sorted) {
            for (size_t i = 0; i < subviews.size(); ++i)
                drawView(cr, *subviews[i]);
        } else {
            std::vector<View*> order;
            for (auto& s : subviews)
                order.push_back(s.get());
            std::stable_sort(order.begin(), order.end(),
                             [](View* a, View* b) { return a->zPosition() < b->zPosition(); });
            for (View* s : order)
                drawView(cr, *s);
        }
    }

    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
}

bool Renderer::coversOpaquely(View& view, double scale, double ox, double oy,
                              cairo_rectangle_int_t& out) const {
    if (view.isHidden() || view.presentationAlpha() < 1 || view.cornerRadius() > 0) return false;
    if (!view.presentationTransform().isIdentity()) return false;
    Rect b = view.presentationBounds();
    Point c = view.presentationCenter();
    double fx = c.x - b.width() / 2, fy = c.y - b.height() / 2;
    if (view.presentationBackgroundColor().alpha >= 1) {
        // Its own fill: the whole pixels inside its frame.
        int x0 = int(std::ceil(scale * fx + ox)), y0 = int(std::ceil(scale * fy + oy));
        int x1 = int(std::floor(scale * (fx + b.width()) + ox)),
            y1 = int(std::floor(scale * (fy + b.height()) + oy));
        out = {x0, y0, x1 - x0, y1 - y0};
        return x1 > x0 && y1 > y0;
    }
    // Content already rastered opaque over the whole bounds, unchanged since: the pixels its
    // blit will cover.
    if (!view.hasCustomDrawing() || scale != scale_) return false;
    auto it = cache_.find(&view);
    if (it == cache_.end() || !it->second.opaque || it->second.version != view.contentVersion()) return false;
    const Raster& r = it->second;
    Rect e = view.contentExtent();
    bool current = r.x == e.minX() && r.y == e.minY() && r.width == e.width() && r.height == e.height();
    if (!current || r.view.expired() || r.view.lock().get() != &view) return false;
    int pw = cairo_image_surface_get_width(r.surface), ph = cairo_image_surface_get_height(r.surface);
    out = {int(std::round(scale * (fx + r.x - b.minX()) + ox)),
           int(std::round(scale * (fy + r.y - b.minY()) + oy)), pw, ph};
    return true;
}

void Renderer::fillBackground(cairo_t* cr, View& view, const Rect& bounds, const Color& color,
                              double radius) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    bool simple = radius <= 0 && color.alpha >= 1 && m.xy == 0 && m.yx == 0 && m.xx > 0 && m.xx == m.yy;
    if (!simple || view.subviews().empty()) {
        roundedRect(cr, bounds, radius);
        cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
        cairo_fill(cr);
        return;
    }
    // The whole device pixels of the bounds, less those that opaque subviews paint over anyway.
    // Pixels only partly inside stay with what lies below: edges snap to whole pixels here.
    double x0 = m.xx * bounds.minX() + m.x0, x1 = m.xx * bounds.maxX() + m.x0;
    double y0 = m.yy * bounds.minY() + m.y0, y1 = m.yy * bounds.maxY() + m.y0;
    int ix0 = int(std::ceil(std::max(x0, -1.0))), iy0 = int(std::ceil(std::max(y0, -1.0)));
    int ix1 = int(std::floor(std::min(x1, clipWidth_ + 1))),
        iy1 = int(std::floor(std::min(y1, clipHeight_ + 1)));
    if (ix1 <= ix0 || iy1 <= iy0) return;
    cairo_rectangle_int_t inner{ix0, iy0, ix1 - ix0, iy1 - iy0};
    cairo_region_t* region = cairo_region_create_rectangle(&inner);
    // Subviews sit in the bounds coordinates: device = scale × p + offset.
    for (auto& sub : view.subviews()) {
        cairo_rectangle_int_t r;
        if (coversOpaquely(*sub, m.xx, m.x0, m.y0, r)) cairo_region_subtract_rectangle(region, &r);
    }
    int n = cairo_region_num_rectangles(region);
    if (n > 0) {
        cairo_save(cr);
        cairo_identity_matrix(cr);
        for (int i = 0; i < n; ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(region, i, &r);
            cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        }
        cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    cairo_region_destroy(region);
}

Renderer::Raster& Renderer::raster(View& view) {
    Raster& r = cache_[&view];
    Rect extent = view.contentExtent();
    bool sameView = !r.view.expired() && r.view.lock().get() == &view;
    if (sameView && r.surface && r.version == view.contentVersion() && r.scale == scale_ &&
        r.width == extent.width() && r.height == extent.height() && r.x == extent.minX() &&
        r.y == extent.minY())
        return r;
    if (r.surface) cairo_surface_destroy(r.surface);
    r.view = view.sharedView();
    r.version = view.contentVersion();
    r.scale = scale_;
    r.x = extent.minX();
    r.y = extent.minY();
    r.width = extent.width();
    r.height = extent.height();
    int pw = std::max(1, int(std::ceil(r.width * scale_ - 1e-6)));
    int ph = std::max(1, int(std::ceil(r.height * scale_ - 1e-6)));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, pw / std::max(r.width, 1e-9), ph / std::max(r.height, 1e-9));
    cairo_translate(cr, -r.x, -r.y);
    GraphicsContext context(cr, scale_);
    view.draw(context, view.bounds());
    cairo_destroy(cr);
    r.opaque = surfaceIsOpaque(s);
    if (r.opaque) {
        // Opaque content is kept without alpha so that blitting it is a plain copy.
        cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pw, ph);
        cairo_t* c2 = cairo_create(rgb);
        cairo_set_source_surface(c2, s, 0, 0);
        cairo_set_operator(c2, CAIRO_OPERATOR_SOURCE);
        cairo_paint(c2);
        cairo_destroy(c2);
        cairo_surface_destroy(s);
        s = rgb;
    }
    r.surface = s;
    return r;
}

void Renderer::drawContent(cairo_t* cr, View& view, double alpha) {
    Rect extent = view.contentExtent();
    if (extent.width() <= 0 || extent.height() <= 0) return;
    double x0, y0, x1, y1;
    deviceBox(cr, extent, x0, y0, x1, y1);
    if (x1 <= 0 || y1 <= 0 || x0 >= clipWidth_ || y0 >= clipHeight_) return;
    Raster& r = raster(view);
    r.lastUsed = frame_;
    int pw = cairo_image_surface_get_width(r.surface), ph = cairo_image_surface_get_height(r.surface);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_save(cr);
    if (m.xy == 0 && m.yx == 0 && std::abs(m.xx - scale_) < 1e-9 && std::abs(m.yy - scale_) < 1e-9) {
        // Pure translation at the raster's scale: a blit on whole device pixels.
        double dx = r.x, dy = r.y;
        cairo_user_to_device(cr, &dx, &dy);
        double px = std::round(dx), py = std::round(dy);
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, r.surface, px, py);
        cairo_rectangle(cr, px, py, pw, ph);
        if (alpha >= 1) {
            cairo_fill(cr);
        } else {
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, alpha);
        }
    } else {
        cairo_translate(cr, r.x, r.y);
        cairo_scale(cr, r.width / pw, r.height / ph);
        cairo_set_source_surface(cr, r.surface, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_rectangle(cr, 0, 0, pw, ph);
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
}

void Renderer::prune() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        bool gone = it->second.view.expired() || frame_ - it->second.lastUsed > 600;
        if (gone) {
            if (it->second.surface) cairo_surface_destroy(it->second.surface);
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace ui

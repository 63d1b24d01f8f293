#include "ui/Renderer.h"

#include "ui/DamagePasses.h"
#include "ui/DeviceSpace.h"
#include "ui/GraphicsContext.h"
#include "ui/ImagePixels.h"
#include "ui/PixelCopy.h"
#include "ui/View.h"
#include "ui/Window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace ui {

namespace {

// Frames a raster is kept while nothing shows it.
constexpr unsigned keptFrames = 600;

// Whether clipping to the rounded bounds leaves pixels partly covered.
bool hasSoftEdges(cairo_t* cr, const Rect& bounds, double radius) {
    if (radius > 0) return true;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0) return true;
    double x0, y0, x1, y1;
    deviceBox(m, bounds, x0, y0, x1, y1);
    auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    return !(whole(x0) && whole(y0) && whole(x1) && whole(y1));
}

// The device pixels that a raster of the drawing over the device box (x0, y0)-(x1, y1) is copied
// to. Its edges are rounded, not its size, so that drawings sharing an edge meet without
// overlapping: the raster, whole pixels at least as large as the box, may leave out its last
// column or row.
cairo_rectangle_int_t blitBox(cairo_surface_t* raster, double x0, double y0, double x1, double y1) {
    int pw = cairo_image_surface_get_width(raster), ph = cairo_image_surface_get_height(raster);
    int px = int(std::round(x0)), py = int(std::round(y0));
    int width = std::clamp(int(std::round(x1)) - px, 1, pw);
    int height = std::clamp(int(std::round(y1)) - py, 1, ph);
    return {px, py, width, height};
}

// Clips to the whole device pixels that the bounds touch.
void clipToPixelBox(cairo_t* cr, const Rect& bounds) {
    double x0, y0, x1, y1;
    deviceBox(cr, bounds, x0, y0, x1, y1);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, std::floor(x0), std::floor(y0), std::ceil(x1) - std::floor(x0),
                    std::ceil(y1) - std::floor(y0));
    cairo_restore(cr);
    cairo_clip(cr);
}

} // namespace

Renderer::~Renderer() {
    for (auto& [key, r] : cache_)
        if (r.surface) cairo_surface_destroy(r.surface);
    for (auto& shared : shared_)
        cairo_surface_destroy(shared.surface);
    for (auto& [key, layer] : layers_)
        if (layer.surface) cairo_surface_destroy(layer.surface);
    for (auto& [key, layer] : moving_)
        destroy(layer);
    dropBackdrop(true);
}

void Renderer::render(Window& window, Canvas& canvas, double scale) {
    using Clock = std::chrono::steady_clock;
    auto msSince = [](Clock::time_point t) {
        return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    };
    auto start = Clock::now();
    window.layoutIfNeeded();
    Rect b = window.bounds();
    canvas.resize(int(std::lround(b.width() * scale)), int(std::lround(b.height() * scale)));
    stages_.layout = msSince(start);
    start = Clock::now();
    bool rescaled = scale != scale_;
    scale_ = scale;
    canvasPixels_ = double(canvas.pixelWidth()) * canvas.pixelHeight();
    ++frame_;
    records_.collect(window, scale, canvas.pixelWidth(), canvas.pixelHeight());
    if (rescaled) canvasGeneration_ = 0;
    bool holdsLastFrame = canvas.generation() == canvasGeneration_;
    findVeil(canvas.pixelWidth(), canvas.pixelHeight());
    if (!veil_.view) {
        dropBackdrop(false);
    } else {
        backdropUsed_ = frame_;
        updateBackdrop(window, canvas, holdsLastFrame, pendingDamage_);
    }
    // Scrolled content is the last frame's pixels moved; under a veil, only content above it.
    std::optional<PaintRecords::Scroll> scroll;
    if (holdsLastFrame) scroll = records_.scrolledSince(previous_, veil_.view ? veil_.index : 0);
    // Columns that keep their pixels: a list's blank middle.
    if (scroll) records_.splitColumns(previous_, *scroll);
    if (scroll && !worthMoving(*scroll, canvas)) scroll.reset();
    if (scroll)
        for (const auto& columns : scroll->moved)
            movePixels(canvas.surface(), columns, scroll->dx, scroll->dy);
    changed_ = damage(canvas, scroll ? &*scroll : nullptr);
    std::swap(records_, previous_);
    stages_.damage = msSince(start);
    start = Clock::now();
    long composed = 0;
    for (const auto& box : changed_)
        composed += composeArea(window, canvas, {&box, 1});
    if (scroll) {
        composed += composeStillRows(window, canvas, scroll->stillRows);
        // The moved pixels differ from the last frame too; what was composed among them goes to
        // the display with them, not twice.
        std::erase_if(changed_, [&](const cairo_rectangle_int_t& c) {
            return std::any_of(scroll->moved.begin(), scroll->moved.end(),
                               [&](const auto& moved) { return boxContains(moved, c); });
        });
        changed_.insert(changed_.end(), scroll->moved.begin(), scroll->moved.end());
        changed_.insert(changed_.end(), scroll->stillRows.begin(), scroll->stillRows.end());
    }
    if (frame_ % 120 == 0) prune();
    stages_.compose = msSince(start);
    stages_.composedPixels = composed;
}

bool Renderer::worthMoving(const PaintRecords::Scroll& scroll, const Canvas& canvas) const {
    // Moving pixels hands the display the moved columns whole, with the still columns' changed
    // rows: worth it when composing what changed would compose as much.
    std::vector<cairo_rectangle_int_t> boxes = pendingDamage_;
    records_.damageSince(previous_, previous_.records().size(), records_.records().size(), boxes);
    double composed = 0;
    for (const auto& pass : damagePasses(boxes, canvas.pixelWidth(), canvas.pixelHeight()))
        composed += double(pass.width) * pass.height;
    double moving = 0;
    for (const auto* list : {&scroll.moved, &scroll.stillRows})
        for (const auto& r : *list)
            moving += double(r.width) * r.height;
    return composed >= moving;
}

long Renderer::composeArea(Window& window, Canvas& canvas, std::span<const cairo_rectangle_int_t> parts) {
    long pixels = 0;
    for (const auto& part : parts)
        pixels += long(part.width) * part.height;
    // One pass over the views for all the parts, clipped to them.
    auto pass = [&](std::span<const cairo_rectangle_int_t> rects, Span span) {
        cairo_rectangle_int_t around = rects.front();
        for (const auto& r : rects.subspan(1)) {
            const int x1 = std::max(around.x + around.width, r.x + r.width),
                      y1 = std::max(around.y + around.height, r.y + r.height);
            around.x = std::min(around.x, r.x);
            around.y = std::min(around.y, r.y);
            around.width = x1 - around.x;
            around.height = y1 - around.y;
        }
        composeSpan(window, canvas.surface(), around, span,
                    rects.size() > 1 ? rects : std::span<const cairo_rectangle_int_t>());
    };
    if (!veil_.view) {
        pass(parts, Span::all);
        return pixels;
    }
    // Under the veil from the backdrop; around it as usual.
    cairo_region_t* under = cairo_region_create();
    for (const auto& part : parts)
        cairo_region_union_rectangle(under, &part);
    cairo_region_t* around = cairo_region_copy(under);
    cairo_region_intersect_rectangle(under, &veil_.box);
    cairo_region_subtract_rectangle(around, &veil_.box);
    for (auto [region, span] : {std::pair{under, Span::above}, std::pair{around, Span::all}}) {
        std::vector<cairo_rectangle_int_t> rects(size_t(cairo_region_num_rectangles(region)));
        for (size_t i = 0; i < rects.size(); ++i)
            cairo_region_get_rectangle(region, int(i), &rects[i]);
        if (!rects.empty()) pass(rects, span);
    }
    cairo_region_destroy(under);
    cairo_region_destroy(around);
    return pixels;
}

long Renderer::composeStillRows(Window& window, Canvas& canvas,
                                const std::vector<cairo_rectangle_int_t>& rows) {
    // One pass per column (its rows follow one another): the views of the rest of the column are
    // looked at once, not once a row.
    long composed = 0;
    for (size_t first = 0; first < rows.size();) {
        size_t end = first + 1;
        while (end < rows.size() && rows[end].x == rows[first].x && rows[end].width == rows[first].width)
            ++end;
        composed += composeArea(window, canvas, {rows.data() + first, end - first});
        first = end;
    }
    return composed;
}

std::vector<cairo_rectangle_int_t> Renderer::damage(const Canvas& canvas,
                                                    const PaintRecords::Scroll* scroll) {
    int w = canvas.pixelWidth(), h = canvas.pixelHeight();
    std::vector<cairo_rectangle_int_t> boxes = std::move(pendingDamage_);
    pendingDamage_.clear();
    if (canvas.generation() != canvasGeneration_) {
        // Pixels of another frame, or none: all of it.
        canvasGeneration_ = canvas.generation();
        return {{0, 0, w, h}};
    }
    if (!scroll) {
        records_.damageSince(previous_, previous_.records().size(), records_.records().size(), boxes);
        return damagePasses(boxes, w, h);
    }
    // Pixels still to be composed again have moved with the content too.
    for (size_t i = 0, n = boxes.size(); i < n; ++i) {
        const auto& b = scroll->box;
        cairo_rectangle_int_t moved = boxes[i];
        moved.x += scroll->dx;
        moved.y += scroll->dy;
        int x0 = std::max(moved.x, b.x), y0 = std::max(moved.y, b.y);
        int x1 = std::min(moved.x + moved.width, b.x + b.width),
            y1 = std::min(moved.y + moved.height, b.y + b.height);
        if (x1 > x0 && y1 > y0) boxes.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    records_.damageSince(previous_, *scroll, boxes);
    return damagePasses(boxes, w, h);
}

void Renderer::composeSpan(Window& window, cairo_surface_t* target, const cairo_rectangle_int_t& box,
                           Span span, std::span<const cairo_rectangle_int_t> parts) {
    drawn_ = {double(box.x), double(box.y), double(box.x + box.width), double(box.y + box.height)};
    span_ = span;
    intoCanvas_ = target != backdrop_;
    cairo_t* cr = cairo_create(target);
    if (!parts.empty()) {
        for (const auto& part : parts)
            cairo_rectangle(cr, part.x, part.y, part.width, part.height);
        cairo_clip(cr);
    } else if (box.x > 0 || box.y > 0 || box.width < cairo_image_surface_get_width(target) ||
               box.height < cairo_image_surface_get_height(target)) {
        cairo_rectangle(cr, box.x, box.y, box.width, box.height);
        cairo_clip(cr);
    }
    Color bg = window.isHidden() ? Color::black() : window.presentationBackgroundColor();
    // Above the veil, the window's own paint is in the backdrop.
    if (bg.alpha < 1 && span != Span::above) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
    }
    cairo_scale(cr, scale_, scale_);
    // The window sits at the canvas's origin whatever its own frame says.
    Rect wb = window.presentationBounds();
    cairo_translate(cr, -wb.minX(), -wb.minY());
    if (!window.isHidden()) {
        if (!bg.isClear() && span != Span::above)
            fillBackground(cr, window, rasterKind(window, 1), wb, bg, 0);
        drawSubviews(cr, window);
    }
    cairo_destroy(cr);
    intoCanvas_ = false;
    span_ = Span::all;
    cairo_surface_mark_dirty_rectangle(target, box.x, box.y, box.width, box.height);
}

void Renderer::drawView(cairo_t* cr, View& view) {
    if (view.isHidden()) return;
    double alpha = view.presentationAlpha();
    if (alpha <= 0) return;
    if (span_ != Span::all && &view == veil_.view) {
        if (span_ == Span::above) paintVeil(cr);
        return;
    }
    Rect bounds = shownBounds(view, scale_);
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
    deviceBox(cr, fillArea(view, bounds), x0, y0, x1, y1);
    bool visible = drawn_.meets(x0, y0, x1, y1);
    const auto& subviews = view.subviews();
    if (!visible && (view.clipsToBounds() || subviews.empty())) {
        cairo_restore(cr);
        return;
    }

    // The views around the veil are not kept as layers while a pass leaves out part of them.
    bool layered = visible && (span_ == Span::all || !onVeilPath(view)) &&
                   (drawMoving(cr, view) || drawTurned(cr, view));
    if (!layered) drawBody(cr, view, visible);
    cairo_restore(cr);
}

void Renderer::drawBody(cairo_t* cr, View& view, bool visible) {
    // Above the veil, the own paint of the views around it is in the backdrop (they neither clip
    // nor fade: see findVeil).
    if (span_ == Span::above && onVeilPath(view)) {
        drawSubviews(cr, view);
        return;
    }
    Rect bounds = shownBounds(view, scale_);
    double alpha = view.presentationAlpha();
    const auto& subviews = view.subviews();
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
            GraphicsContext(cr, scale_).addRoundedRect(r, radius + grow / 2);
            cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * view.shadowOpacity() * alpha / rings);
            cairo_fill(cr);
        }
    }

    // A clip with soft edges (rounded, or off whole pixels) is applied once to what the view and
    // its subviews paint together: applied to each paint, its partly covered pixels would be
    // blended again and again, letting what lies below show through as a faint ring.
    // A straight view that covers the bounds of a superview which clips too clips away nothing
    // more (a list filling a rounded popup as it springs in): its clip is left out.
    bool clips = view.clipsToBounds() && !clipsNoMoreThanSuperview(view);
    bool softClip = clips && hasSoftEdges(cr, bounds, radius);
    // A translucent view with children is composited as one layer too.
    bool group = softClip || (alpha < 1 && !subviews.empty());
    if (softClip) {
        clipToPixelBox(cr, bounds);
    } else if (clips) {
        GraphicsContext(cr, scale_).addRoundedRect(bounds, radius);
        cairo_clip(cr);
    }
    if (group) cairo_push_group(cr);
    double paintAlpha = group ? 1 : alpha;

    RasterKind kind = rasterKind(view, paintAlpha);
    if (visible && !kind.baked) {
        Color bg = view.presentationBackgroundColor();
        if (!bg.isClear() && softClip) {
            // The clip's edge shapes the background when the group is painted.
            cairo_set_source_rgba(cr, bg.red, bg.green, bg.blue, bg.alpha);
            cairo_paint(cr);
        } else if (!bg.isClear()) {
            fillBackground(cr, view, kind, bounds, bg.withAlpha(bg.alpha * paintAlpha), radius);
        }
    }
    if (view.hasCustomDrawing()) drawContent(cr, view, kind, paintAlpha);

    drawSubviews(cr, view);

    if (group) {
        cairo_pop_group_to_source(cr);
        if (softClip) {
            GraphicsContext(cr, scale_).addRoundedRect(bounds, radius);
            cairo_clip(cr);
        }
        cairo_paint_with_alpha(cr, alpha);
    }
}

bool Renderer::clipsNoMoreThanSuperview(View& view) const {
    View* super = view.superview();
    if (!super || !super->clipsToBounds() || view.cornerRadius() > 0 ||
        !view.presentationTransform().isIdentity())
        return false;
    Rect frame = toSuperview(view).apply(shownBounds(view, scale_)), clip = shownBounds(*super, scale_);
    return frame.minX() <= clip.minX() && frame.minY() <= clip.minY() && frame.maxX() >= clip.maxX() &&
           frame.maxY() >= clip.maxY();
}

void Renderer::drawSubviews(cairo_t* cr, View& parent) {
    const auto& subviews = parent.subviews();
    if (subviews.empty()) return;
    std::vector<View*> order;
    order.reserve(subviews.size());
    for (auto& s : subviews)
        order.push_back(s.get());
    std::stable_sort(order.begin(), order.end(),
                     [](View* a, View* b) { return a->zPosition() < b->zPosition(); });
    size_t begin = 0, end = order.size();
    spanOf(parent, order, begin, end);
    if (begin > 0 || end < order.size())
        order = std::vector<View*>(order.begin() + long(begin), order.begin() + long(end));
    prepareRasters(cr, order);

    // Where the parent's coordinates are whole device pixels apart, the pixels that an opaque
    // subview paints whole are known, and the subviews behind it skip them.
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    std::vector<cairo_rectangle_int_t> covers(order.size());
    std::vector<char> covering(order.size(), 0);
    if (m.xy == 0 && m.yx == 0 && m.xx > 0 && m.xx == m.yy)
        for (size_t i = 0; i < order.size(); ++i)
            covering[i] = coversOpaquely(*order[i], m.xx, m.x0, m.y0, covers[i]);

    for (size_t i = 0; i < order.size(); ++i) {
        View& sub = *order[i];
        if (outsidePass(cr, sub)) continue;
        double x0, y0, x1, y1;
        deviceBox(cr, sub.convertRect(sub.bounds(), &parent), x0, y0, x1, y1);
        cairo_rectangle_int_t box{int(std::floor(x0)), int(std::floor(y0)),
                                  int(std::ceil(x1) - std::floor(x0)), int(std::ceil(y1) - std::floor(y0))};
        cairo_region_t* visible = nullptr;
        for (size_t j = i + 1; j < order.size(); ++j) {
            if (!covering[j]) continue;
            const cairo_rectangle_int_t& c = covers[j];
            if (c.x >= box.x + box.width || c.y >= box.y + box.height || c.x + c.width <= box.x ||
                c.y + c.height <= box.y)
                continue;
            if (!visible) {
                // The canvas and the subview's box: its subviews may reach beyond its bounds.
                int left = std::min(int(drawn_.x0), box.x), top = std::min(int(drawn_.y0), box.y);
                int right = std::max(int(drawn_.x1), box.x + box.width);
                int bottom = std::max(int(drawn_.y1), box.y + box.height);
                cairo_rectangle_int_t all{left, top, right - left, bottom - top};
                visible = cairo_region_create_rectangle(&all);
            }
            cairo_region_subtract_rectangle(visible, &c);
        }
        if (!visible) {
            drawView(cr, sub);
            continue;
        }
        if (!cairo_region_is_empty(visible)) {
            cairo_save(cr);
            cairo_identity_matrix(cr);
            addRegion(cr, visible);
            cairo_set_matrix(cr, &m);
            cairo_clip(cr);
            drawView(cr, sub);
            cairo_restore(cr);
        }
        cairo_region_destroy(visible);
    }
}

bool Renderer::outsidePass(cairo_t* cr, View& sub) const {
    if (sub.isHidden()) return true;
    double x0, y0, x1, y1;
    deviceBox(cr, toSuperview(sub).apply(fillArea(sub, shownBounds(sub, scale_))), x0, y0, x1, y1);
    if (drawn_.meets(x0, y0, x1, y1)) return false;
    if (sub.clipsToBounds() || sub.subviews().empty()) return true;
    // Subviews may reach beyond the bounds: the whole subtree's extent decides.
    deviceBox(cr, extentInSuperview(sub), x0, y0, x1, y1);
    return !drawn_.meets(x0, y0, x1, y1);
}

bool Renderer::coversOpaquely(View& view, double scale, double ox, double oy,
                              cairo_rectangle_int_t& out) const {
    if (view.isHidden() || view.presentationAlpha() < 1 || view.cornerRadius() > 0) return false;
    if (!view.presentationTransform().isIdentity()) return false;
    Rect b = shownBounds(view, scale);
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
    return rasterCover(view, rasterKind(view, 1), scale, scale * (fx - b.minX()) + ox,
                       scale * (fy - b.minY()) + oy, out);
}

bool Renderer::rasterCover(View& view, const RasterKind& kind, double scale, double zeroX, double zeroY,
                           cairo_rectangle_int_t& out) const {
    if (!view.hasCustomDrawing() || scale != scale_) return false;
    auto it = cache_.find(&view);
    if (it == cache_.end() || !it->second.surface || !it->second.opaque ||
        it->second.version != view.contentVersion())
        return false;
    const Raster& r = it->second;
    if (!(r.kind == kind) || !keptFor(r.view, view)) return false;
    const Rect& e = kind.rect;
    out = blitBox(r.surface, scale * e.minX() + zeroX, scale * e.minY() + zeroY, scale * e.maxX() + zeroX,
                  scale * e.maxY() + zeroY);
    return true;
}

void Renderer::fillBackground(cairo_t* cr, View& view, const RasterKind& kind, const Rect& bounds,
                              const Color& color, double radius) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    bool simple = radius <= 0 && color.alpha >= 1 && m.xy == 0 && m.yx == 0 && m.xx > 0 && m.xx == m.yy;
    cairo_rectangle_int_t content;
    bool contentCovers = simple && rasterCover(view, kind, m.xx, m.x0, m.y0, content);
    if (!simple || (view.subviews().empty() && !contentCovers)) {
        GraphicsContext(cr, scale_).addRoundedRect(bounds, radius);
        cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
        cairo_fill(cr);
        return;
    }
    // The whole device pixels of the bounds, less those that its opaque content and opaque
    // subviews paint over anyway.
    // Pixels only partly inside stay with what lies below: edges snap to whole pixels here.
    double x0 = m.xx * bounds.minX() + m.x0, x1 = m.xx * bounds.maxX() + m.x0;
    double y0 = m.yy * bounds.minY() + m.y0, y1 = m.yy * bounds.maxY() + m.y0;
    int ix0 = int(std::ceil(std::max(x0, drawn_.x0 - 1))), iy0 = int(std::ceil(std::max(y0, drawn_.y0 - 1)));
    int ix1 = int(std::floor(std::min(x1, drawn_.x1 + 1))),
        iy1 = int(std::floor(std::min(y1, drawn_.y1 + 1)));
    if (ix1 <= ix0 || iy1 <= iy0) return;
    cairo_rectangle_int_t inner{ix0, iy0, ix1 - ix0, iy1 - iy0};
    cairo_region_t* region = cairo_region_create_rectangle(&inner);
    // Its own opaque content, blitted next, and subviews sit in the bounds coordinates:
    // device = scale × p + offset.
    if (contentCovers) cairo_region_subtract_rectangle(region, &content);
    for (auto& sub : view.subviews()) {
        cairo_rectangle_int_t r;
        if (inSpan(view, *sub) && coversOpaquely(*sub, m.xx, m.x0, m.y0, r))
            cairo_region_subtract_rectangle(region, &r);
    }
    if (!cairo_region_is_empty(region)) {
        cairo_save(cr);
        cairo_identity_matrix(cr);
        addRegion(cr, region);
        cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    cairo_region_destroy(region);
}

Renderer::RasterKind Renderer::rasterKind(View& view, double alpha) const {
    Rect bounds = view.bounds();
    Rect extent = view.contentExtent();
    Color bg = view.presentationBackgroundColor();
    // Baking needs the background to be what is drawn whole (no rounding, animation or separate
    // fading) and the drawing to stay inside it.
    bool inside = extent.minX() >= bounds.minX() && extent.minY() >= bounds.minY() &&
                  extent.maxX() <= bounds.maxX() && extent.maxY() <= bounds.maxY();
    bool bake = view.hasCustomDrawing() && alpha >= 1 && bg.alpha >= 1 && bg == view.backgroundColor() &&
                view.cornerRadius() <= 0 && shownBounds(view, scale_) == bounds && inside;
    if (bake) return {bounds, extent.offsetBy(-bounds.minX(), -bounds.minY()), true, bg};
    return {extent, {{0, 0}, extent.size}, false, {}};
}

Renderer::Raster& Renderer::raster(View& view, const RasterKind& kind) {
    if (Raster* r = reuseRaster(view, kind)) return *r;
    cairo_surface_t* s = rasterSurface(kind);
    paintRaster(s, view, kind);
    return keepRaster(view, kind, s);
}

bool Renderer::isCurrent(const Raster& r, const View& view, const RasterKind& kind) const {
    return keptFor(r.view, view) && r.surface && r.version == view.contentVersion() && r.scale == scale_ &&
           r.kind == kind;
}

Renderer::Raster* Renderer::reuseRaster(View& view, const RasterKind& kind) {
    Raster& r = cache_[&view];
    if (isCurrent(r, view, kind)) return &r;
    if (r.surface) cairo_surface_destroy(r.surface);
    r.surface = nullptr;
    r.view = view.sharedView();
    r.version = view.contentVersion();
    r.scale = scale_;
    r.kind = kind;
    unsigned variant = 0;
    auto content = view.sharedContent(variant);
    if (!content) return nullptr;
    auto same = std::find_if(shared_.begin(), shared_.end(), [&](const SharedRaster& s) {
        return s.content == content && s.variant == variant && s.size == kind.rect.size &&
               s.drawn == kind.drawn && s.scale == r.scale && s.baked == kind.baked &&
               s.background == kind.background;
    });
    if (same == shared_.end()) return nullptr;
    r.surface = cairo_surface_reference(same->surface);
    r.opaque = same->opaque;
    return &r;
}

cairo_surface_t* Renderer::rasterSurface(const RasterKind& kind) const {
    int pw = std::max(1, int(std::ceil(kind.rect.width() * scale_ - 1e-6)));
    int ph = std::max(1, int(std::ceil(kind.rect.height() * scale_ - 1e-6)));
    // Opaque content is kept without alpha so that blitting it is a plain copy. A baked
    // background makes it opaque whatever is drawn over it (drawing only blends over).
    return cairo_image_surface_create(kind.baked ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, pw, ph);
}

Renderer::Raster& Renderer::keepRaster(View& view, const RasterKind& kind, cairo_surface_t* s) {
    Raster& r = cache_[&view];
    r.opaque = kind.baked || surfaceIsOpaque(s);
    if (r.opaque && !kind.baked) {
        int pw = cairo_image_surface_get_width(s), ph = cairo_image_surface_get_height(s);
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
    unsigned variant = 0;
    if (auto content = view.sharedContent(variant))
        shared_.push_back({content, variant, kind.rect.size, kind.drawn, kind.baked, kind.background, r.scale,
                           cairo_surface_reference(s), r.opaque});
    return r;
}

void Renderer::paintRaster(cairo_surface_t* surface, View& view, const RasterKind& kind) const {
    int pw = cairo_image_surface_get_width(surface), ph = cairo_image_surface_get_height(surface);
    const Rect& e = kind.rect;
    cairo_t* cr = cairo_create(surface);
    if (kind.baked) {
        cairo_set_source_rgba(cr, kind.background.red, kind.background.green, kind.background.blue, 1);
        cairo_paint(cr);
    }
    cairo_scale(cr, pw / std::max(e.width(), 1e-9), ph / std::max(e.height(), 1e-9));
    cairo_translate(cr, -e.minX(), -e.minY());
    GraphicsContext context(cr, scale_);
    view.draw(context, view.bounds());
    cairo_destroy(cr);
}

void Renderer::drawContent(cairo_t* cr, View& view, const RasterKind& kind, double alpha) {
    const Rect& extent = kind.rect;
    if (extent.width() <= 0 || extent.height() <= 0) return;
    double x0, y0, x1, y1;
    deviceBox(cr, extent, x0, y0, x1, y1);
    if (!drawn_.meets(x0, y0, x1, y1)) return;
    Raster& r = raster(view, kind);
    r.lastUsed = frame_;
    int pw = cairo_image_surface_get_width(r.surface), ph = cairo_image_surface_get_height(r.surface);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_save(cr);
    if (m.xy == 0 && m.yx == 0 && std::abs(m.xx - scale_) < 1e-9 && std::abs(m.yy - scale_) < 1e-9) {
        // Pure translation at the raster's scale: a blit on whole device pixels.
        cairo_rectangle_int_t box = blitBox(r.surface, x0, y0, x1, y1);
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, r.surface, box.x, box.y);
        cairo_rectangle(cr, box.x, box.y, box.width, box.height);
        if (alpha >= 1) {
            cairo_fill(cr);
        } else {
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, alpha);
        }
    } else {
        // The raster's own edge bounds the paint (nothing is sampled beyond it): no clip path,
        // so that a turned or scaled raster takes pixman's direct filtered path.
        cairo_translate(cr, extent.minX(), extent.minY());
        cairo_scale(cr, extent.width() / pw, extent.height() / ph);
        cairo_set_source_surface(cr, r.surface, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
}

void Renderer::prune() {
    // Views still on screen keep their rasters, drawn in this frame or not.
    for (const auto& record : previous_.records())
        if (auto it = cache_.find(record.view); it != cache_.end()) it->second.lastUsed = frame_;
    for (auto it = cache_.begin(); it != cache_.end();) {
        bool gone = it->second.view.expired() || frame_ - it->second.lastUsed > keptFrames;
        if (gone) {
            if (it->second.surface) cairo_surface_destroy(it->second.surface);
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
    // Moving layers of views that were not drawn in the last frame (or are gone).
    for (auto it = moving_.begin(); it != moving_.end();) {
        if (!it->second.view.expired() && frame_ - it->second.lastUsed <= 1) {
            ++it;
            continue;
        }
        retire(it->second);
        it = moving_.erase(it);
    }
    // Layers of views that stand straight again (or are gone).
    for (auto it = layers_.begin(); it != layers_.end();) {
        if (!it->second.view.expired() && frame_ - it->second.lastUsed <= 1) {
            ++it;
            continue;
        }
        retire(it->second);
        it = layers_.erase(it);
    }
    if (!veil_.view && frame_ - backdropUsed_ > keptFrames) dropBackdrop(true);
    // Shared rasters that no view's raster has referred to for a while: a look that comes back
    // (a key pressed again) finds its raster still there.
    std::erase_if(shared_, [this](SharedRaster& s) {
        if (cairo_surface_get_reference_count(s.surface) > 1) {
            s.unusedSince = 0;
            return false;
        }
        if (!s.unusedSince) s.unusedSince = frame_;
        if (frame_ - s.unusedSince < keptFrames) return false;
        cairo_surface_destroy(s.surface);
        return true;
    });
}

} // namespace ui

// The renderer's veil: a see-through plain colour over still content, composed from a backdrop.

#include "ui/Canvas.h"
#include "ui/DamagePasses.h"
#include "ui/PixelCopy.h"
#include "ui/Renderer.h"
#include "ui/View.h"
#include "ui/Window.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// A veil covers at least this share of the canvas: below it, composing as usual costs less than
// keeping a backdrop.
constexpr double veilShare = 0.25;

bool whole(double v) {
    return std::abs(v - std::round(v)) < 1e-9;
}

} // namespace

void Renderer::findVeil(int width, int height) {
    veil_ = {};
    const auto& records = records_.records();
    // The last one in paint order: the most lies below it. The window's own record is not one.
    for (size_t i = records.size(); i-- > 1;) {
        const PaintRecords::Record& r = records[i];
        auto* view = const_cast<View*>(r.view);
        // A plain colour and nothing else, straight on the device, neither clear nor opaque.
        if (!view->subviews().empty() || r.custom || r.shadowOpacity > 0 || r.radius > 0) continue;
        double alpha = r.alpha * r.background.alpha;
        if (alpha <= 0 || alpha >= 1) continue;
        if (r.matrix[1] != 0 || r.matrix[2] != 0 || r.matrix[0] != scale_ || r.matrix[3] != scale_) continue;
        // On whole pixels.
        double x0 = r.matrix[4] + scale_ * r.bounds.minX(), y0 = r.matrix[5] + scale_ * r.bounds.minY();
        double x1 = r.matrix[4] + scale_ * r.bounds.maxX(), y1 = r.matrix[5] + scale_ * r.bounds.maxY();
        if (!whole(x0) || !whole(y0) || !whole(x1) || !whole(y1)) continue;
        int bx0 = std::max(0, int(std::round(x0))), by0 = std::max(0, int(std::round(y0)));
        int bx1 = std::min(width, int(std::round(x1))), by1 = std::min(height, int(std::round(y1)));
        if (double(bx1 - bx0) * double(by1 - by0) < veilShare * double(width) * double(height)) continue;
        // The views around it paint it as it is: none fades (the veil's alpha is its own) or clips
        // (nothing but the veil lies outside a clip of theirs).
        if (r.alpha != view->presentationAlpha()) continue;
        std::vector<const View*> path{view};
        bool plain = true;
        for (View* up = view->superview(); up && plain; up = up->superview()) {
            plain = !up->clipsToBounds();
            path.push_back(up);
        }
        if (!plain) continue;
        std::reverse(path.begin(), path.end());
        Color c = r.background;
        veil_ = {view, i, std::move(path), {bx0, by0, bx1 - bx0, by1 - by0}, c.withAlpha(alpha)};
        return;
    }
}

void Renderer::dropBackdrop(bool release) {
    if (backdrop_ && release) {
        cairo_surface_destroy(backdrop_);
        backdrop_ = nullptr;
    }
    backdropRecords_.clear();
    backdropBox_ = {};
    backdropVeil_ = nullptr;
}

void Renderer::updateBackdrop(Window& window, Canvas& canvas, bool canvasHoldsLastFrame,
                              const std::vector<cairo_rectangle_int_t>& pending) {
    int w = canvas.pixelWidth(), h = canvas.pixelHeight();
    const cairo_rectangle_int_t& box = veil_.box;
    std::vector<cairo_rectangle_int_t> boxes = pending;
    // Another veil (an overlay over the one that was) has other views below it: the last frame,
    // where it holds, is the backdrop again.
    bool fresh = !backdrop_ || backdropVeil_ != veil_.view || cairo_image_surface_get_width(backdrop_) != w ||
                 cairo_image_surface_get_height(backdrop_) != h || backdropBox_.x != box.x ||
                 backdropBox_.y != box.y || backdropBox_.width != box.width ||
                 backdropBox_.height != box.height;
    if (fresh) {
        if (!backdrop_ || cairo_image_surface_get_width(backdrop_) != w ||
            cairo_image_surface_get_height(backdrop_) != h) {
            if (backdrop_) cairo_surface_destroy(backdrop_);
            backdrop_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        }
        backdropBox_ = box;
        backdropVeil_ = veil_.view;
        if (canvasHoldsLastFrame) {
            // The last frame is the backdrop wherever no view of the last frame that is not below
            // the veil now painted: the difference of the records says where.
            cairo_t* cr = cairo_create(backdrop_);
            cairo_region_t* region = cairo_region_create_rectangle(&box);
            if (!copyPixels(cr, canvas.surface(), 0, 0, region)) {
                cairo_rectangle(cr, box.x, box.y, box.width, box.height);
                cairo_set_source_surface(cr, canvas.surface(), 0, 0);
                cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                cairo_fill(cr);
            }
            cairo_region_destroy(region);
            cairo_destroy(cr);
            backdropRecords_ = previous_;
        } else {
            backdropRecords_.clear();
            boxes.push_back(box);
        }
    }
    records_.damageSince(backdropRecords_, backdropRecords_.records().size(), veil_.index, boxes);
    for (auto& b : boxes) {
        int x0 = std::max(b.x, box.x), y0 = std::max(b.y, box.y);
        int x1 = std::min(b.x + b.width, box.x + box.width),
            y1 = std::min(b.y + b.height, box.y + box.height);
        b = x1 > x0 && y1 > y0 ? cairo_rectangle_int_t{x0, y0, x1 - x0, y1 - y0}
                               : cairo_rectangle_int_t{0, 0, 0, 0};
    }
    std::vector<cairo_rectangle_int_t> passes = damagePasses(boxes, w, h);
    for (auto& pass : passes) {
        int x0 = std::max(pass.x, box.x), y0 = std::max(pass.y, box.y);
        int x1 = std::min(pass.x + pass.width, box.x + box.width);
        int y1 = std::min(pass.y + pass.height, box.y + box.height);
        if (x1 > x0 && y1 > y0) composeSpan(window, backdrop_, {x0, y0, x1 - x0, y1 - y0}, Span::below);
    }
    if (!passes.empty() || fresh) backdropRecords_.assignPrefix(records_, veil_.index);
}

void Renderer::paintVeil(cairo_t* cr) {
    const Color& c = veil_.color;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_region_t* region = cairo_region_create_rectangle(&veil_.box);
    if (!veilPixels(cr, backdrop_, c.red, c.green, c.blue, c.alpha, region)) {
        cairo_rectangle(cr, veil_.box.x, veil_.box.y, veil_.box.width, veil_.box.height);
        cairo_set_source_surface(cr, backdrop_, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_fill_preserve(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
        cairo_fill(cr);
    }
    cairo_region_destroy(region);
    cairo_restore(cr);
}

bool Renderer::onVeilPath(const View& view) const {
    if (!veil_.view) return false;
    return std::find(veil_.path.begin(), veil_.path.end() - 1, &view) != veil_.path.end() - 1;
}

namespace {

// The subview of `parent` on the path down to the veil, or null.
const View* pathChild(const std::vector<const View*>& path, const View& parent) {
    auto at = std::find(path.begin(), path.end(), &parent);
    return at == path.end() || at + 1 == path.end() ? nullptr : *(at + 1);
}

} // namespace

void Renderer::spanOf(const View& parent, const std::vector<View*>& order, size_t& begin, size_t& end) const {
    begin = 0;
    end = order.size();
    if (span_ == Span::all || !veil_.view) return;
    const View* child = pathChild(veil_.path, parent);
    if (!child) return;
    size_t k = size_t(std::find(order.begin(), order.end(), child) - order.begin());
    if (span_ == Span::below)
        end = child == veil_.view ? k : k + 1;
    else
        begin = k;
}

bool Renderer::inSpan(const View& parent, const View& sub) const {
    if (span_ != Span::below || !veil_.view) return true;
    const View* child = pathChild(veil_.path, parent);
    if (!child) return true;
    if (&sub == child) return child != veil_.view;
    // Before the path's child in paint order: lower, or as low and earlier.
    if (sub.zPosition() != child->zPosition()) return sub.zPosition() < child->zPosition();
    const auto& subviews = parent.subviews();
    auto indexOf = [&](const View* v) {
        return std::find_if(subviews.begin(), subviews.end(), [&](auto& s) { return s.get() == v; });
    };
    return indexOf(&sub) < indexOf(child);
}

} // namespace ui

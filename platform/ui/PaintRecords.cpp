#include "ui/PaintRecords.h"

#include "ui/DeviceSpace.h"
#include "ui/View.h"
#include "ui/Window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ui {

bool PaintRecords::Record::samePaint(const Record& o) const {
    return before == o.before && box.x == o.box.x && box.y == o.box.y && box.width == o.box.width &&
           box.height == o.box.height && std::memcmp(matrix, o.matrix, sizeof matrix) == 0 &&
           bounds == o.bounds && modelBounds == o.modelBounds && extent == o.extent &&
           background == o.background && shadowColor == o.shadowColor && alpha == o.alpha &&
           radius == o.radius && shadowOpacity == o.shadowOpacity && shadowRadius == o.shadowRadius &&
           shadowOffset == o.shadowOffset && version == o.version && custom == o.custom && clips == o.clips &&
           hidden == o.hidden;
}

void PaintRecords::collect(Window& window, double scale, int width, int height) {
    records_.clear();
    index_.clear();
    width_ = width;
    height_ = height;
    scale_ = scale;
    Rect wb = window.presentationBounds();
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, scale, scale);
    cairo_matrix_translate(&m, -wb.minX(), -wb.minY());
    // The window itself: its background (or black) under everything.
    Record root;
    root.view = &window;
    root.box = {0, 0, width, height};
    root.matrix[0] = m.xx;
    root.matrix[3] = m.yy;
    root.matrix[4] = m.x0;
    root.matrix[5] = m.y0;
    root.bounds = wb;
    root.background = window.presentationBackgroundColor();
    root.hidden = window.isHidden();
    records_.push_back(root);
    index_[&window] = 0;
    if (window.isHidden()) return;
    std::vector<View*> order;
    for (auto& sub : window.subviews())
        order.push_back(sub.get());
    std::stable_sort(order.begin(), order.end(),
                     [](View* a, View* b) { return a->zPosition() < b->zPosition(); });
    for (View* sub : order)
        visit(*sub, m, 1, {0, 0, width, height});
}

void PaintRecords::assignPrefix(const PaintRecords& from, size_t count) {
    count = std::min(count, from.records_.size());
    records_.assign(from.records_.begin(), from.records_.begin() + long(count));
    index_.clear();
    for (size_t i = 0; i < records_.size(); ++i)
        index_[records_[i].view] = i;
    width_ = from.width_;
    height_ = from.height_;
    scale_ = from.scale_;
}

void PaintRecords::clear() {
    records_.clear();
    index_.clear();
}

long PaintRecords::find(const View* view) const {
    auto it = index_.find(view);
    return it == index_.end() ? -1 : long(it->second);
}

void PaintRecords::visit(View& view, const cairo_matrix_t& parent, double alpha, Clip clip) {
    if (view.isHidden()) return;
    double own = view.presentationAlpha();
    if (own <= 0) return;
    alpha *= own;
    Rect bounds = view.presentationBounds();
    Point center = view.presentationCenter();
    AffineTransform t = view.presentationTransform();
    // As the renderer places it: about its centre, then its bounds' origin.
    cairo_matrix_t m = parent;
    cairo_matrix_translate(&m, center.x, center.y);
    if (!t.isIdentity()) {
        cairo_matrix_t turn{t.a, t.b, t.c, t.d, t.tx, t.ty};
        cairo_matrix_multiply(&m, &turn, &m);
    }
    cairo_matrix_translate(&m, -(bounds.minX() + bounds.width() / 2), -(bounds.minY() + bounds.height() / 2));

    add(view, m, alpha, clip);
    const auto& subviews = view.subviews();
    if (subviews.empty()) return;
    if (view.clipsToBounds()) {
        double x0, y0, x1, y1;
        deviceBox(m, bounds, x0, y0, x1, y1);
        clip.x0 = std::max(clip.x0, int(std::floor(x0)) - margin);
        clip.y0 = std::max(clip.y0, int(std::floor(y0)) - margin);
        clip.x1 = std::min(clip.x1, int(std::ceil(x1)) + margin);
        clip.y1 = std::min(clip.y1, int(std::ceil(y1)) + margin);
        if (clip.x1 <= clip.x0 || clip.y1 <= clip.y0) return;
    }
    std::vector<View*> order;
    order.reserve(subviews.size());
    for (auto& sub : subviews)
        order.push_back(sub.get());
    std::stable_sort(order.begin(), order.end(),
                     [](View* a, View* b) { return a->zPosition() < b->zPosition(); });
    for (View* sub : order)
        visit(*sub, m, alpha, clip);
}

void PaintRecords::add(View& view, const cairo_matrix_t& m, double alpha, const Clip& clip) {
    Rect bounds = view.presentationBounds();
    Color background = view.presentationBackgroundColor();
    bool custom = view.hasCustomDrawing();
    double radius = view.cornerRadius();
    bool clips = view.clipsToBounds();
    double shadow = view.shadowOpacity();
    // What the view paints itself, in its bounds coordinates. A rounded clip shapes what its
    // subviews paint: a change of it is a change of its whole bounds.
    bool any = false;
    Rect area;
    auto include = [&](const Rect& r) {
        area = any ? area.unionWith(r) : r;
        any = true;
    };
    if (!background.isClear() || (clips && radius > 0)) include(bounds);
    Rect extent = custom ? view.contentExtent() : Rect();
    if (custom) include(extent);
    if (shadow > 0) {
        Size off = view.shadowOffset();
        double grow = std::max(view.shadowRadius(), 0.0) / 2;
        include(bounds.offsetBy(off.width, off.height).insetBy(-grow, -grow));
    }
    if (!any) return;
    double x0, y0, x1, y1;
    deviceBox(m, area, x0, y0, x1, y1);
    int bx0 = std::max(clip.x0, int(std::floor(x0)) - margin);
    int by0 = std::max(clip.y0, int(std::floor(y0)) - margin);
    int bx1 = std::min(clip.x1, int(std::ceil(x1)) + margin);
    int by1 = std::min(clip.y1, int(std::ceil(y1)) + margin);
    if (bx1 <= bx0 || by1 <= by0) return;

    Record r;
    r.view = &view;
    r.before = records_.empty() ? nullptr : records_.back().view;
    r.box = {bx0, by0, bx1 - bx0, by1 - by0};
    r.matrix[0] = m.xx;
    r.matrix[1] = m.yx;
    r.matrix[2] = m.xy;
    r.matrix[3] = m.yy;
    r.matrix[4] = m.x0;
    r.matrix[5] = m.y0;
    r.bounds = bounds;
    r.modelBounds = view.bounds();
    r.extent = extent;
    r.background = background;
    r.alpha = alpha;
    r.radius = radius;
    r.clips = clips;
    r.custom = custom;
    r.version = view.contentVersion();
    if (shadow > 0) {
        r.shadowOpacity = shadow;
        r.shadowColor = view.shadowColor();
        r.shadowRadius = view.shadowRadius();
        r.shadowOffset = view.shadowOffset();
    }
    index_[&view] = records_.size();
    records_.push_back(r);
}

void PaintRecords::damageSince(const PaintRecords& before, size_t beforeCount, size_t count,
                               std::vector<cairo_rectangle_int_t>& out) const {
    beforeCount = std::min(beforeCount, before.records_.size());
    count = std::min(count, records_.size());
    std::vector<char> matched(beforeCount, 0);
    for (size_t i = 0; i < count; ++i) {
        const Record& now = records_[i];
        auto it = before.index_.find(now.view);
        if (it == before.index_.end() || it->second >= beforeCount) {
            out.push_back(now.box);
            continue;
        }
        const Record& then = before.records_[it->second];
        matched[it->second] = 1;
        // The first record of either list has no predecessor to compare: a record that was
        // first and is now preceded by another (or the other way round) differs by `before`.
        if (now.samePaint(then)) continue;
        out.push_back(then.box);
        out.push_back(now.box);
    }
    for (size_t i = 0; i < beforeCount; ++i)
        if (!matched[i]) out.push_back(before.records_[i].box);
}

} // namespace ui

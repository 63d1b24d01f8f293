/*
 * Records, for each frame, every view that paints something, in painting order. Each record holds
 * the view's device-pixel box (grown by margin and cut to the clips above it), the cairo matrix
 * that places it and the style values that reach its pixels, with an index from view to record.
 * Comparing two such frames yields damage rectangles for records whose paint differs, appeared or
 * vanished. Pixel-aligned clipping views are noted as scrollers that span their subviews' records.
 * scrolledSince finds one whose content moved by whole pixels over a plain fill, so that the
 * second damageSince can reuse last frame's pixels shifted and damage only what came into sight or
 * changed.
 */
#include "ui/PaintRecords.h"

#include "ui/DeviceSpace.h"
#include "ui/View.h"
#include "ui/Window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ui {

// Every field that reaches the pixels must match. The preceding view counts only when the two
// frames' painting order differs (orderKept false). The view itself is not compared, because
// callers pair records by view.
bool PaintRecords::Record::samePaint(const Record& o, bool orderKept) const {
    return (orderKept || before == o.before) && box.x == o.box.x && box.y == o.box.y &&
           box.width == o.box.width && box.height == o.box.height &&
           std::memcmp(matrix, o.matrix, sizeof matrix) == 0 && bounds == o.bounds &&
           modelBounds == o.modelBounds && extent == o.extent && background == o.background &&
           shadowColor == o.shadowColor && alpha == o.alpha && radius == o.radius &&
           shadowOpacity == o.shadowOpacity && shadowRadius == o.shadowRadius &&
           shadowOffset == o.shadowOffset && version == o.version && custom == o.custom && clips == o.clips &&
           hidden == o.hidden;
}

// True when o, shifted by (dx, dy) device pixels, paints as this record does. Its translation must
// land within 1e-6 of ours; for example, o at x0 = 40 with dx = -12 matches a record at x0 = 28.
// The box, cut to the clips, is taken from this record.
bool PaintRecords::Record::sameMovedPaint(const Record& o, int dx, int dy, bool orderKept) const {
    Record moved = o;
    moved.matrix[4] += dx;
    moved.matrix[5] += dy;
    moved.box = box;
    // Within tolerance, the translation is then overwritten with ours exactly, so samePaint's
    // byte-wise matrix comparison cannot fail on rounding.
    return std::abs(moved.matrix[4] - matrix[4]) < 1e-6 && std::abs(moved.matrix[5] - matrix[5]) < 1e-6 &&
           (moved.matrix[4] = matrix[4], moved.matrix[5] = matrix[5], samePaint(moved, orderKept));
}

// Rebuilds the records from scratch for the window drawn at scale into width × height device
// pixels. The matrix maps the window's presentation bounds onto the canvas: at scale 2 with a
// bounds origin of (0, 100), the point (10, 110) lands at (20, 20).
void PaintRecords::collect(Window& window, double scale, int width, int height) {
    records_.clear();
    index_.clear();
    scrollers_.clear();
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
    // The root record is always first, at index 0, even when hidden. plainBelow stops its search
    // above index 0 and reads the window's colour from records_.front().
    records_.push_back(root);
    index_[&window] = 0;
    if (window.isHidden()) return;
    std::vector<View*> order;
    for (auto& sub : window.subviews())
        order.push_back(sub.get());
    // Siblings paint in ascending zPosition; stable_sort keeps subview order among equal ones, so
    // records come out in painting order.
    std::stable_sort(order.begin(), order.end(),
                     [](View* a, View* b) { return a->zPosition() < b->zPosition(); });
    for (View* sub : order)
        visit(*sub, m, 1, {0, 0, width, height, true, {0, 0, width, height}});
}

void PaintRecords::assignPrefix(const PaintRecords& from, size_t count) {
    // Copies the first count records, capped at how many from holds, together with the canvas
    // geometry, then rebuilds the index from the copied records.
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

// Returns -1 for a view with no record: hidden, fully transparent, painting nothing or clipped
// away.
long PaintRecords::find(const View* view) const {
    auto it = index_.find(view);
    return it == index_.end() ? -1 : long(it->second);
}

// Walks a view's subtree depth-first. It composes the view's placement into the parent's matrix,
// records the view, then narrows the clip for the subviews when the view clips. alpha is the
// product of the ancestors' presentation alphas. A hidden or zero-alpha view is skipped together
// with its whole subtree.
void PaintRecords::visit(View& view, const cairo_matrix_t& parent, double alpha, Clip clip) {
    if (view.isHidden()) return;
    double own = view.presentationAlpha();
    if (own <= 0) return;
    alpha *= own;
    Rect bounds = shownBounds(view, scale_);
    Point center = view.presentationCenter();
    AffineTransform t = view.presentationTransform();
    // As the renderer places it: about its centre, then its bounds' origin.
    cairo_matrix_t m = parent;
    // For example, with centre (50, 50) and bounds of origin (0, 200) and size 100×100, the bounds
    // point (0, 200) lands at (0, 0) in the parent.
    cairo_matrix_translate(&m, center.x, center.y);
    if (!t.isIdentity()) {
        cairo_matrix_t turn{t.a, t.b, t.c, t.d, t.tx, t.ty};
        // turn is applied before m, that is, in the space centred on the view.
        cairo_matrix_multiply(&m, &turn, &m);
    }
    cairo_matrix_translate(&m, -(bounds.minX() + bounds.width() / 2), -(bounds.minY() + bounds.height() / 2));

    // The view's own record precedes those of its subviews, so it paints under them.
    add(view, m, alpha, clip);
    const auto& subviews = view.subviews();
    if (subviews.empty()) return;
    long scroller = -1;
    // straight means no rotation or skew and no scale beyond the canvas scale; only such views can
    // become pixel-aligned scrollers.
    bool straight = m.xy == 0 && m.yx == 0 && m.xx == scale_ && m.yy == scale_;
    if (view.clipsToBounds()) {
        double x0, y0, x1, y1;
        deviceBox(m, bounds, x0, y0, x1, y1);
        auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
        // onPixels means every device edge of the view's clip falls within 1e-6 of a whole pixel.
        bool onPixels = straight && whole(x0) && whole(y0) && whole(x1) && whole(y1);
        // Inside the clips around it, off their margins (unless they are the canvas's edges).
        auto inside = [&](int v0, int v1, int c0, int c1, int edge) {
            return v0 >= c0 + (c0 > 0 ? margin : 0) && v1 <= c1 - (c1 < edge ? margin : 0);
        };
        int ix0 = int(std::round(x0)), iy0 = int(std::round(y0)), ix1 = int(std::round(x1)),
            iy1 = int(std::round(y1));
        // A scroller needs its own clip on whole pixels, every clip above it aligned too, a
        // margin's room inside them and a non-empty area. Its first field is the index at which
        // its subviews' records will start; end is filled in once they are visited.
        if (onPixels && clip.whole && inside(ix0, ix1, clip.x0, clip.x1, width_) &&
            inside(iy0, iy1, clip.y0, clip.y1, height_) && ix1 > ix0 && iy1 > iy0) {
            scroller = long(scrollers_.size());
            scrollers_.push_back(
                {&view, {ix0, iy0, ix1 - ix0, iy1 - iy0}, bounds.origin, records_.size(), 0});
        }
        // Once any clip is off whole pixels, whole stays false down the subtree and box is no
        // longer narrowed.
        clip.whole = clip.whole && onPixels;
        if (clip.whole) {
            // box is the intersection of the aligned clips. For example, box (0,0,800,600) and a
            // view spanning (100,50) to (300,650) give (100,50,200,550).
            int cx0 = std::max(clip.box.x, ix0), cy0 = std::max(clip.box.y, iy0);
            int cx1 = std::min(clip.box.x + clip.box.width, ix1),
                cy1 = std::min(clip.box.y + clip.box.height, iy1);
            clip.box = {cx0, cy0, std::max(0, cx1 - cx0), std::max(0, cy1 - cy0)};
        }
        // The loose edges keep a margin round the view's device box, as record boxes are grown, so
        // that records meeting the clip are not cut short of their margin.
        clip.x0 = std::max(clip.x0, int(std::floor(x0)) - margin);
        clip.y0 = std::max(clip.y0, int(std::floor(y0)) - margin);
        clip.x1 = std::min(clip.x1, int(std::ceil(x1)) + margin);
        clip.y1 = std::min(clip.y1, int(std::ceil(y1)) + margin);
        // An empty clip hides every subview, so the scroller just pushed for this view is taken
        // back and the walk stops here.
        if (clip.x1 <= clip.x0 || clip.y1 <= clip.y0) {
            if (scroller >= 0) scrollers_.pop_back();
            return;
        }
    } else if (straight && clip.whole && clip.box.width > 0 && clip.box.height > 0) {
        // Content scrolling in a view that does not clip moves within the clips around it.
        scroller = long(scrollers_.size());
        // Its box is the aligned clip box around it rather than the view's own bounds.
        scrollers_.push_back({&view, clip.box, bounds.origin, records_.size(), 0});
    }
    std::vector<View*> order;
    order.reserve(subviews.size());
    for (auto& sub : subviews)
        order.push_back(sub.get());
    std::stable_sort(order.begin(), order.end(),
                     [](View* a, View* b) { return a->zPosition() < b->zPosition(); });
    for (View* sub : order)
        visit(*sub, m, alpha, clip);
    // end is one past the last record of the subtree, so the range [first, end) holds exactly what
    // the subviews painted.
    if (scroller >= 0) scrollers_[size_t(scroller)].end = records_.size();
}

// Records a view only if it paints something: a non-clear background or a rounded clip (its
// bounds), custom drawing (its contentExtent), or a shadow. The union of these in device pixels,
// grown by margin on each side and cut to the loose clip, becomes its box. A box emptied by the
// clip adds no record and no index entry.
void PaintRecords::add(View& view, const cairo_matrix_t& m, double alpha, const Clip& clip) {
    Rect bounds = shownBounds(view, scale_);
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
    if (shadow > 0) include(shadowArea(view, bounds));
    if (!any) return;
    double x0, y0, x1, y1;
    deviceBox(m, area, x0, y0, x1, y1);
    // For example, a device area spanning x 10.3 to 20.6 gives a box from 10 - margin to 21 +
    // margin before the clip cuts it.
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
    // wholeClip is read by plainBelow to refuse fills under an unaligned clip.
    r.wholeClip = clip.whole;
    r.clipBox = clip.box;
    if (shadow > 0) {
        r.shadowOpacity = shadow;
        r.shadowColor = view.shadowColor();
        r.shadowRadius = view.shadowRadius();
        r.shadowOffset = view.shadowOffset();
    }
    // The index is taken before the push, so it is the new record's position.
    index_[&view] = records_.size();
    records_.push_back(r);
}

// True when the views that have records both among this frame's first count records and among
// before's first beforeCount records keep the same relative order. Views that are new or lie
// beyond those counts are ignored. For example, old indices 2, 5, 9 keep the order, while 2, 9, 5
// do not.
bool PaintRecords::keepsOrder(const PaintRecords& before, size_t beforeCount, size_t count) const {
    size_t last = 0;
    bool any = false;
    for (size_t i = 0; i < count; ++i) {
        auto it = before.index_.find(records_[i].view);
        if (it == before.index_.end() || it->second >= beforeCount) continue;
        if (any && it->second <= last) return false;
        last = it->second;
        any = true;
    }
    return true;
}

// Damage between before's first beforeCount records and this frame's first count records, with
// both counts capped at the sizes. A new record adds its box, a paired record whose paint differs
// adds both boxes, and an unpaired old record adds its old box.
void PaintRecords::damageSince(const PaintRecords& before, size_t beforeCount, size_t count,
                               std::vector<cairo_rectangle_int_t>& out) const {
    beforeCount = std::min(beforeCount, before.records_.size());
    count = std::min(count, records_.size());
    const bool orderKept = keepsOrder(before, beforeCount, count);
    // matched marks the old records paired with a new one; those left unmarked have vanished.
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
        // Which record precedes it matters where the views painting in both frames changed order:
        // then a record that was first and is now preceded by another (or the other way round)
        // differs by `before` too.
        if (now.samePaint(then, orderKept)) continue;
        out.push_back(then.box);
        out.push_back(now.box);
    }
    for (size_t i = 0; i < beforeCount; ++i)
        if (!matched[i]) out.push_back(before.records_[i].box);
}

namespace {

// The part of `r`, moved by (dx, dy), inside `box`; none when empty.
std::optional<cairo_rectangle_int_t> movedInto(cairo_rectangle_int_t r, int dx, int dy,
                                               const cairo_rectangle_int_t& box) {
    // For example, r (0,0,10,10) moved by (5,0) into box (0,0,12,12) gives (5,0,7,10).
    int x0 = std::max(r.x + dx, box.x), y0 = std::max(r.y + dy, box.y);
    int x1 = std::min(r.x + r.width + dx, box.x + box.width),
        y1 = std::min(r.y + r.height + dy, box.y + box.height);
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    return cairo_rectangle_int_t{x0, y0, x1 - x0, y1 - y0};
}

// Adds what of `r` lies outside every one of `columns`.
void addOutside(const cairo_rectangle_int_t& r, const std::vector<cairo_rectangle_int_t>& columns,
                std::vector<cairo_rectangle_int_t>& out) {
    // When r overlaps no column it is kept whole, without building a cairo region.
    if (std::none_of(columns.begin(), columns.end(), [&](const auto& c) { return boxesMeet(r, c); })) {
        out.push_back(r);
        return;
    }
    // Otherwise r less every column is added as cairo's banded rectangles; the region is created
    // and destroyed here.
    cairo_region_t* outside = cairo_region_create_rectangle(&r);
    for (const auto& c : columns)
        cairo_region_subtract_rectangle(outside, &c);
    for (int i = 0; i < cairo_region_num_rectangles(outside); ++i) {
        cairo_rectangle_int_t part;
        cairo_region_get_rectangle(outside, i, &part);
        out.push_back(part);
    }
    cairo_region_destroy(outside);
}

} // namespace

// True when, among the records below index first, box is covered only by plain fills, so that
// content scrolled inside it reveals nothing else. Searching downward, each record that meets box
// and paints into it must be an axis-aligned fill with no drawing, shadow or radius, under an
// aligned clip. It must span box, with its record box covering box grown by margin. The first
// opaque such fill ends the search.
bool PaintRecords::plainBelow(const cairo_rectangle_int_t& box, size_t first,
                              std::optional<Color>* colour) const {
    if (colour) colour->reset();
    bool seeThrough = false; // a see-through fill lies over the opaque one
    // Margins of record boxes round the box: a record that reaches that far covers it.
    cairo_rectangle_int_t grown{std::max(0, box.x - margin), std::max(0, box.y - margin), 0, 0};
    // At a canvas edge the growth stops there, just as record boxes stop at the canvas edges.
    grown.width = std::min(width_, box.x + box.width + margin) - grown.x;
    grown.height = std::min(height_, box.y + box.height + margin) - grown.y;
    // From the top down to the first opaque fill of the whole box (or the window's own).
    for (size_t i = std::min(first, records_.size()); i-- > 1;) {
        const Record& r = records_[i];
        if (!boxesMeet(r.box, box)) continue;
        double x0, y0, x1, y1;
        cairo_matrix_t m{r.matrix[0], r.matrix[1], r.matrix[2], r.matrix[3], r.matrix[4], r.matrix[5]};
        bool straight = r.matrix[1] == 0 && r.matrix[2] == 0;
        // The painted area is bounded only for straight records without a shadow; any other record
        // that meets box is taken to reach it.
        if (straight && r.shadowOpacity <= 0) {
            // A paint that stops short of the box (a hairline or a title along its edge) is not in
            // it: its fill lies in its bounds, its drawing in the whole pixels round its extent.
            Rect area = r.custom ? r.extent : r.bounds;
            if (r.custom && !r.background.isClear()) area = area.unionWith(r.bounds);
            deviceBox(m, area, x0, y0, x1, y1);
            if (std::ceil(x1) <= box.x || std::ceil(y1) <= box.y || std::floor(x0) >= box.x + box.width ||
                std::floor(y0) >= box.y + box.height)
                continue;
        }
        deviceBox(m, r.bounds, x0, y0, x1, y1);
        bool plain = !r.custom && r.shadowOpacity <= 0 && r.radius <= 0 && straight;
        // A record that reaches box and is not such a fill, or does not cover box fully, means
        // something other than a plain fill lies under the content.
        if (!plain || !r.wholeClip || !boxContains(r.box, grown) || x0 > box.x || y0 > box.y ||
            x1 < box.x + box.width || y1 < box.y + box.height)
            return false;
        // The effective opacity is the record's alpha times its background's alpha; for example,
        // 0.5 × 1 is see-through, so the search goes on below.
        if (r.alpha * r.background.alpha >= 1) {
            if (colour && !seeThrough) *colour = r.background;
            return true;
        }
        seeThrough = true;
    }
    // Reaching the bottom, the window's colour is reported only when it is shown and opaque and no
    // see-through fill lay above; the result is true either way.
    if (colour && !seeThrough && !records_.empty() && !records_.front().hidden &&
        records_.front().background.alpha >= 1)
        *colour = records_.front().background;
    return true;
}

// Picks the scroller whose content moved by a whole, nonzero number of device pixels. It must
// start after index above, keep the same device box in both frames, move by less than that box and
// have a plain fill beneath it in both frames. Of several, the largest box wins. The shift is
// scale × (old origin − new origin): at scale 2, an origin y going from 100 to 110 gives dy = -20,
// so the content moves up.
std::optional<PaintRecords::Scroll> PaintRecords::scrolledSince(const PaintRecords& before,
                                                                size_t above) const {
    std::optional<Scroll> best;
    for (const Scroller& now : scrollers_) {
        auto then = std::find_if(before.scrollers_.begin(), before.scrollers_.end(),
                                 [&](const Scroller& s) { return s.view == now.view; });
        if (now.first <= above) continue;
        if (then == before.scrollers_.end() || std::memcmp(&then->box, &now.box, sizeof now.box) != 0)
            continue;
        double dx = scale_ * (then->origin.x - now.origin.x), dy = scale_ * (then->origin.y - now.origin.y);
        int idx = int(std::lround(dx)), idy = int(std::lround(dy));
        if ((idx == 0 && idy == 0) || std::abs(dx - idx) > 1e-6 || std::abs(dy - idy) > 1e-6) continue;
        // A shift as large as the box leaves no old pixel in it to reuse.
        if (std::abs(idx) >= now.box.width || std::abs(idy) >= now.box.height) continue;
        if (best && double(best->box.width) * best->box.height >= double(now.box.width) * now.box.height)
            continue;
        if (!plainBelow(now.box, now.first) || !before.plainBelow(then->box, then->first)) continue;
        // The whole box starts as the one moved column, with no still columns.
        best = Scroll{now.view,    now.box,   idx,       idy, now.first, now.end,
                      then->first, then->end, {now.box}, {},  {}};
    }
    return best;
}

// Damage when the scroller's content is carried over by shifting last frame's pixels by (dx, dy)
// within the moved columns. Paired content records that only moved add nothing. Other content
// records add their new box outside the still columns, and their old box where it moved to or
// where it stayed.
void PaintRecords::damageSince(const PaintRecords& before, const Scroll& scroll,
                               std::vector<cairo_rectangle_int_t>& out) const {
    // Order is checked here over all records of both frames.
    const bool orderKept = keepsOrder(before, before.records_.size(), records_.size());
    auto inScrolled = [&](size_t i) { return i >= scroll.first && i < scroll.end; };
    auto wasScrolled = [&](size_t i) { return i >= scroll.beforeFirst && i < scroll.beforeEnd; };
    // Last frame's pixels carried along with the content: they lie where the columns that moved
    // took them.
    auto movedPart = [&](const cairo_rectangle_int_t& r) {
        for (const auto& columns : scroll.moved)
            if (auto part = movedInto(r, scroll.dx, scroll.dy, columns)) out.push_back(*part);
    };
    // What the content paints now: in the still columns, the rows whose colours changed say it.
    auto contentPart = [&](const cairo_rectangle_int_t& r) { addOutside(r, scroll.still, out); };
    // What came into sight: each moved column less where its pixels moved to.
    for (const auto& b : scroll.moved) {
        // These are the newly exposed strips. For example, with dy = -20 on a column at y 50 of
        // height 300, the strip runs from y 330 to 350.
        if (scroll.dx > 0) out.push_back({b.x, b.y, scroll.dx, b.height});
        if (scroll.dx < 0) out.push_back({b.x + b.width + scroll.dx, b.y, -scroll.dx, b.height});
        if (scroll.dy > 0) out.push_back({b.x, b.y, b.width, scroll.dy});
        if (scroll.dy < 0) out.push_back({b.x, b.y + b.height + scroll.dy, b.width, -scroll.dy});
    }

    std::vector<char> matched(before.records_.size(), 0);
    for (size_t i = 0; i < records_.size(); ++i) {
        const Record& now = records_[i];
        auto it = before.index_.find(now.view);
        const Record* then = it == before.index_.end() ? nullptr : &before.records_[it->second];
        if (then) matched[it->second] = 1;
        if (inScrolled(i)) {
            // Content paired with an old content record and shifted exactly by the scroll is
            // already right in the moved pixels.
            if (then && wasScrolled(it->second) && now.sameMovedPaint(*then, scroll.dx, scroll.dy, orderKept))
                continue;
            contentPart(now.box);
            if (then) {
                // Its old pixels moved with the rest, or stayed where they were.
                if (wasScrolled(it->second))
                    movedPart(then->box);
                else
                    out.push_back(then->box);
            }
            continue;
        }
        // Anything else: compared as usual, and what of it lies in the box, or lay there and
        // moved with the content, composed again.
        if (then && wasScrolled(it->second)) {
            // It was among the moved content and is not now, so damage is needed wherever its old
            // pixels were carried, plus its new box.
            movedPart(then->box);
            out.push_back(now.box);
            continue;
        }
        if (now.view == scroll.view && then) {
            // The scrolling view's own plain fill of the box: its place on the device holds.
            Record moved = *then;
            // Matrix and bounds come from now because the scroll changes the bounds origin and the
            // translation with it; every other field must still match.
            std::copy(std::begin(now.matrix), std::end(now.matrix), moved.matrix);
            moved.bounds = now.bounds;
            moved.modelBounds = now.modelBounds;
            if (now.samePaint(moved, orderKept)) continue;
        }
        if (!then || !now.samePaint(*then, orderKept)) {
            out.push_back(now.box);
            if (then) out.push_back(then->box);
        }
        // Records after the scrolled range paint above the content, so any part of them inside the
        // box is drawn again over the shifted pixels.
        if (i >= scroll.end)
            if (auto part = movedInto(now.box, 0, 0, scroll.box)) out.push_back(*part);
        // An old record painted above the old content was carried along in the shifted pixels, so
        // the place its copy moved to must be repainted.
        if (then && it->second >= scroll.beforeEnd) movedPart(then->box);
    }
    for (size_t i = 0; i < before.records_.size(); ++i) {
        if (matched[i]) continue;
        const Record& gone = before.records_[i];
        // A vanished content record moved with the rest, so only the place its pixels went to is
        // damaged.
        if (wasScrolled(i)) {
            movedPart(gone.box);
            continue;
        }
        out.push_back(gone.box);
        // A vanished record above the content also left a copy of itself in the shifted pixels.
        if (i >= scroll.beforeEnd) movedPart(gone.box);
    }
}

} // namespace ui

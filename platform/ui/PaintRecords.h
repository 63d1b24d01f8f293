#pragma once

#include "ui/Color.h"
#include "ui/Geometry.h"

#include <cairo.h>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ui {

class View;
class Window;

// What each view of a window paints on the canvas in one frame, in the order it paints, so that
// two frames' records tell which pixels may differ between them: the renderer composes only
// those again and the back-end shows only those. A record holds everything the view's own paint
// depends on (its place and turn on the device, size, drawn content, colours, the alpha of the
// groups around it, its clip, and which view painted just before it); a pixel that no changed,
// new or gone record touches shows the same in both frames.
class PaintRecords {
public:
    struct Record {
        const View* view = nullptr;
        const View* before = nullptr; // the view whose record precedes this one
        cairo_rectangle_int_t box{};  // the device pixels its own paint may touch
        double matrix[6] = {};        // bounds coordinates to device pixels
        Rect bounds, modelBounds, extent;
        Color background, shadowColor;
        double alpha = 1; // its own with that of every view around it
        double radius = 0, shadowOpacity = 0, shadowRadius = 0;
        Size shadowOffset;
        unsigned version = 0;
        bool custom = false, clips = false, hidden = false;
        bool wholeClip = true;           // every clip around it lies on whole device pixels
        cairo_rectangle_int_t clipBox{}; // the pixels those clips leave, when they do

        // Whether it paints as `o` does; `orderKept`: the views painting in both frames paint in the
        // same order, and which one painted just before it need not be the same.
        bool samePaint(const Record& o, bool orderKept = false) const;
        // Whether it paints as `o` moved by (dx, dy) device pixels.
        bool sameMovedPaint(const Record& o, int dx, int dy, bool orderKept) const;
    };

    // Content scrolled by whole device pixels inside a clipping view that stays in place, over
    // what is a plain colour throughout its box in both frames: the last frame's pixels of the box,
    // moved by (dx, dy), show this frame there, but for what changed besides, what came into sight
    // and what lies above the view.
    //
    // An up-and-down scroll may leave columns of the box in place (see splitColumns): columns where
    // the content paints only plain fills that reach across them, so that each row is one colour
    // there and only the rows whose colours differ between the frames change. The rest moves.
    struct Scroll {
        const View* view = nullptr;
        cairo_rectangle_int_t box{};
        int dx = 0, dy = 0;
        size_t first = 0, end = 0;                       // the records of the scrolled content, this frame
        size_t beforeFirst = 0, beforeEnd = 0;           // and in the last
        std::vector<cairo_rectangle_int_t> moved, still; // columns of the box, as above
        std::vector<cairo_rectangle_int_t> stillRows;    // the rows of `still` that changed
    };

    // The records of a window as the renderer will draw it at `scale` onto a canvas of
    // `width` x `height` pixels: views that paint nothing on the canvas have none.
    void collect(Window& window, double scale, int width, int height);
    const std::vector<Record>& records() const { return records_; }
    // Becomes the first `count` records of `from`: what a picture of only those views shows.
    void assignPrefix(const PaintRecords& from, size_t count);
    void clear();
    // The index of the view's record, or -1.
    long find(const View* view) const;

    // The device pixels that may differ between a frame drawn from `before`'s records (its
    // first `beforeCount`) and one drawn from this one's (its first `count`): boxes, unmerged.
    void damageSince(const PaintRecords& before, size_t beforeCount, size_t count,
                     std::vector<cairo_rectangle_int_t>& out) const;
    // The largest view whose content scrolled since `before` as a Scroll describes, if any, among
    // those whose content's records come after the record `above`.
    std::optional<Scroll> scrolledSince(const PaintRecords& before, size_t above = 0) const;
    // Leaves in place the columns of an up-and-down scroll's box that need not move, when they
    // make up much of it (see Scroll): the pixels a list's rows leave blank across the middle.
    void splitColumns(const PaintRecords& before, Scroll& scroll) const;
    // As damageSince over all records, with the last frame's pixels moved as `scroll` says, less
    // the still columns' rows (scroll.stillRows), which are composed apart.
    void damageSince(const PaintRecords& before, const Scroll& scroll,
                     std::vector<cairo_rectangle_int_t>& out) const;

    // Pixels a moving layer may put beyond a view's exact device box (its whole-pixel placing and
    // filtered edges).
    static constexpr int margin = 2;

private:
    struct Clip {
        int x0, y0, x1, y1;        // the pixels records may touch: the clips with their margins
        bool whole = true;         // every clip lies on whole device pixels
        cairo_rectangle_int_t box; // the pixels the clips leave, when whole
    };
    // A view with subviews, straight on whole device pixels, whose content is clipped to `box`: its
    // own bounds when it clips, else the clips around it (a row whose tiles reach beyond it).
    struct Scroller {
        const View* view = nullptr;
        cairo_rectangle_int_t box{};
        Point origin;
        size_t first = 0, end = 0; // its subviews' records
    };
    // Whether the records below `first` paint one plain colour throughout `box` (down to the first
    // opaque one); and `colour`, when one opaque fill alone paints it.
    bool plainBelow(const cairo_rectangle_int_t& box, size_t first,
                    std::optional<Color>* colour = nullptr) const;
    // Whether the views with a record among the first `count` here and the first `beforeCount` of
    // `before` paint in the same order in both: then a pixel that no new, gone or changed record
    // touches is painted by the same records in the same order, whatever came or went between them.
    bool keepsOrder(const PaintRecords& before, size_t beforeCount, size_t count) const;
    void visit(View& view, const cairo_matrix_t& parent, double alpha, Clip clip);
    void add(View& view, const cairo_matrix_t& m, double alpha, const Clip& clip);

    std::vector<Record> records_;
    std::unordered_map<const View*, size_t> index_;
    std::vector<Scroller> scrollers_;
    int width_ = 0, height_ = 0;
    double scale_ = 1;
};

} // namespace ui

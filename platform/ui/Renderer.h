#pragma once

#include "ui/AffineTransform.h"
#include "ui/Canvas.h"
#include "ui/Color.h"
#include "ui/FrameStages.h"
#include "ui/Geometry.h"
#include "ui/PaintRecords.h"

#include <cairo.h>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace ui {

class View;
class Window;

// Composites a view tree, with the values animations show now, onto a canvas. The drawn
// content of each view (images, text, custom drawing) is kept as a raster at the canvas's
// scale until the view's content or size changes, so a frame is mostly blits; views showing the
// same image at the same size share one raster. A view with an opaque plain background under
// drawing that stays inside its bounds has the background in its raster too: the raster is
// opaque, and a frame copies it instead of filling the background and blending the drawing over.
// Opaque views hide what lies behind them, which is then not drawn. Two kinds of layer keep whole
// subtrees: a turned or scaled view whose turn holds (a wobbling key), and a view that keeps
// moving as a whole (a dragged row of keys, a panel sliding in); a frame copies them to whole
// pixels.
//
// A canvas that still holds the renderer's last frame is composed again only where that frame
// and this one may differ (see PaintRecords), and only that part is handed to the display.
//
// A see-through plain colour over a large part of the canvas (a dimming overlay) is a veil: what
// lies below it is kept composed in a backdrop of its own, brought up to date only where it
// changes, so that a frame in which the veil fades or views above it move copies the backdrop
// under the colour instead of composing everything below again.
class Renderer {
public:
    Renderer() = default;
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Lays out and draws the window at `scale` pixels per point, filling the canvas.
    void render(Window& window, Canvas& canvas, double scale);
    // The layout, damage and compose stages of the last render, and the pixels it composed.
    const FrameStages& stages() const { return stages_; }
    // The canvas pixels the last render composed or moved: all that differs from the frame before.
    const std::vector<cairo_rectangle_int_t>& changed() const { return changed_; }
    // Whether a part of the last frame is to be composed again although nothing changed (a
    // view that was drawn from a layer and now is drawn directly, or the other way round).
    bool needsAnotherFrame() const { return !pendingDamage_.empty(); }

private:
    // What a view's raster holds: its drawing over `rect` (bounds coordinates), on an opaque
    // background colour when `baked`; `drawn` is where the drawing's extent lies in the raster.
    struct RasterKind {
        Rect rect;
        Rect drawn;
        bool baked = false;
        Color background;
        friend bool operator==(const RasterKind&, const RasterKind&) = default;
    };

    struct Raster {
        std::weak_ptr<View> view;
        unsigned version = 0;
        RasterKind kind;
        double scale = 0;
        cairo_surface_t* surface = nullptr;
        bool opaque = false;
        unsigned lastUsed = 0;
    };

    // A raster that views of equal content share (they hold references to its surface).
    struct SharedRaster {
        std::shared_ptr<const void> content;
        unsigned variant = 0;
        Size size;
        Rect drawn;
        bool baked = false;
        Color background;
        double scale = 0;
        cairo_surface_t* surface = nullptr;
        bool opaque = false;
        unsigned unusedSince = 0; // the prune that first found no view using it; 0: in use
    };

    // A view turned, scaled or skewed on the device, drawn as it stands, kept as a layer.
    struct TurnedLayer {
        std::weak_ptr<View> view;
        std::vector<double> state, requested; // the subtree and the turn it shows; the last asked for
        cairo_surface_t* surface = nullptr;
        int originX = 0, originY = 0; // device offset of the layer from the view's zero point
        unsigned lastUsed = 0;
        unsigned decidedIn = 0;        // the frame that chose between the layer and direct drawing
        bool direct = true;            // that choice
        cairo_rectangle_int_t shown{}; // canvas pixels it was last copied to
    };

    // A view that moves across the device as a whole (a dragged row of keys, a panel sliding in),
    // kept as a layer of its whole subtree: a frame copies it in one piece and redraws only what
    // changed inside it and what came into sight.
    struct MovingLayer {
        std::weak_ptr<View> view;
        std::vector<double> own;                  // the view's own drawing, and the scale
        std::vector<double> children;             // each subview's subtree, one after another
        std::vector<size_t> ends;                 // where each subview's part of `children` ends
        std::vector<cairo_rectangle_int_t> boxes; // the layer pixels each subview painted
        cairo_surface_t* surface = nullptr;
        int originX = 0, originY = 0;                // the layer's pixel zero in the view's device pixels
        cairo_rectangle_int_t interior{};            // layer pixels the view paints opaquely whatever happens
        cairo_region_t* valid = nullptr;             // layer pixels that show the subtree as it is
        Point lastOrigin{1e300, 1e300};              // the view's device position in the previous frame
        Point boundsOrigin;                          // the bounds' origin (scrolled content) it shows
        unsigned lastUsed = 0, moves = 0, still = 0; // frames moving, and standing, in a row
        cairo_rectangle_int_t shown{};               // canvas pixels it was last copied to
    };

    // Whether what the renderer kept for a view still belongs to `view`, and not to one that was
    // made where a destroyed one was.
    static bool keptFor(const std::weak_ptr<View>& kept, const View& view) {
        return kept.lock().get() == &view;
    }
    // From the view's bounds coordinates to its superview's, as it is shown now.
    AffineTransform toSuperview(View& view) const;

    // Composes the window into the canvas's pixels within `box`.
    void composePass(Window& window, Canvas& canvas, const cairo_rectangle_int_t& box);
    // The canvas pixels to compose this frame.
    std::vector<cairo_rectangle_int_t> damage(const Canvas& canvas, const PaintRecords::Scroll* scroll);
    // Composes the canvas within `parts` (under a veil from the backdrop); the pixels it composed.
    long composeArea(Window& window, Canvas& canvas, std::span<const cairo_rectangle_int_t> parts);
    // Composes the still columns' changed rows of a scroll; the pixels it composed.
    long composeStillRows(Window& window, Canvas& canvas, const std::vector<cairo_rectangle_int_t>& rows);
    // Whether moving the scrolled pixels costs less than composing what changed.
    bool worthMoving(const PaintRecords::Scroll& scroll, const Canvas& canvas) const;
    // A layer that goes: what it showed is composed again next frame, without it.
    void retire(MovingLayer& layer);
    void retire(TurnedLayer& layer);

    void drawView(cairo_t* cr, View& view);
    // Draws the view from its moving layer when it has one or should get one; false: draw it
    // directly.
    bool drawMoving(cairo_t* cr, View& view);
    // Whether the view, at the device matrix `m`, is one that moves as a whole: many subviews (a
    // row of keys) or an opaque background over much of the canvas (a panel).
    bool movesAsLayer(View& view, const cairo_matrix_t& m) const;
    // Makes the layer anew for the subtree's `extent` (in the view's bounds coordinates).
    void resetLayer(MovingLayer& layer, View& view, const Rect& extent);
    // The layer pixels a subview's subtree may paint.
    cairo_rectangle_int_t layerBox(const MovingLayer& layer, View& sub) const;
    static void destroy(MovingLayer& layer);
    // What a view paints in its own coordinates: shadow, background, content and subviews.
    void drawBody(cairo_t* cr, View& view, bool visible);
    // Whether the view is straight and its bounds cover those of its superview, which clips too.
    bool clipsNoMoreThanSuperview(View& view) const;
    // A view whose device matrix turns or scales it is drawn once into a layer at that turn,
    // and while neither its subtree nor the turn changes, each frame copies the layer to the
    // view's whole-pixel position. False: draw it directly.
    bool drawTurned(cairo_t* cr, View& view);
    void buildLayer(TurnedLayer& layer, View& view, const cairo_matrix_t& m);
    // Everything of the subtree that its drawing depends on, apart from the root's position;
    // false when a layer cannot hold it.
    static bool subtreeState(View& view, bool root, std::vector<double>& out);
    // What the subtree paints, in the view's bounds coordinates, or in its superview's.
    Rect subtreeExtent(View& view) const;
    Rect extentInSuperview(View& view) const;
    // The subviews back to front (by z position, then order), each clipped away where an opaque
    // one in front of it paints anyway.
    void drawSubviews(cairo_t* cr, View& parent);
    // Whether nothing of the subview's subtree meets the pixels the pass under way paints (the
    // subviews of a long row that lie off screen); `cr` is in its superview's coordinates.
    bool outsidePass(cairo_t* cr, View& sub) const;
    // Fills the background where neither the view's own opaque content nor an opaque subview
    // will paint over it anyway.
    void fillBackground(cairo_t* cr, View& view, const RasterKind& kind, const Rect& bounds,
                        const Color& color, double radius);
    // The device pixels an opaque subview will paint whole, given the parent's scale and the
    // device position of the parent's bounds origin.
    bool coversOpaquely(View& view, double scale, double ox, double oy, cairo_rectangle_int_t& out) const;
    // The device pixels the view's opaque, current raster of this kind will be blitted to, given
    // the device position of its bounds coordinates' zero.
    bool rasterCover(View& view, const RasterKind& kind, double scale, double zeroX, double zeroY,
                     cairo_rectangle_int_t& out) const;
    // The raster the view's drawing goes to, painted with `alpha` (1 for a baked background).
    RasterKind rasterKind(View& view, double alpha) const;
    void drawContent(cairo_t* cr, View& view, const RasterKind& kind, double alpha);
    Raster& raster(View& view, const RasterKind& kind);
    // Which part of the paint order a pass composes: all of it, what lies below the veil (into
    // the backdrop), or the veil over the backdrop and what lies above it.
    enum class Span { all, below, above };
    struct Veil {
        View* view = nullptr;          // null: no veil this frame
        size_t index = 0;              // its paint record
        std::vector<const View*> path; // the window down to the veil
        cairo_rectangle_int_t box{};   // the device pixels it covers
        Color color;                   // its colour with its alpha
    };
    // This frame's veil: the last record that is one.
    void findVeil(int width, int height);
    // Composes the backdrop again where what lies below the veil changed: from the canvas when it
    // holds the last frame and the backdrop is new.
    void updateBackdrop(Window& window, Canvas& canvas, bool canvasHoldsLastFrame,
                        const std::vector<cairo_rectangle_int_t>& pending);
    // Forgets what the backdrop shows; `release` gives its pixels back too, else they are kept for
    // the next veil (a fresh surface of the canvas's size costs milliseconds to touch).
    void dropBackdrop(bool release);
    // Composes one pass of `span` into `target` within `box`, or only within `parts` of it.
    void composeSpan(Window& window, cairo_surface_t* target, const cairo_rectangle_int_t& box, Span span,
                     std::span<const cairo_rectangle_int_t> parts = {});
    // The backdrop under the veil's colour, within the context's clip.
    void paintVeil(cairo_t* cr);
    bool onVeilPath(const View& view) const;
    // Whether the pass under way paints `sub`, a subview of `parent`.
    bool inSpan(const View& parent, const View& sub) const;
    // The range of `order` (the parent's subviews back to front) the pass under way paints.
    void spanOf(const View& parent, const std::vector<View*>& order, size_t& begin, size_t& end) const;

    // Whether the kept raster shows the view's drawing as it is now, as `kind` at this scale.
    bool isCurrent(const Raster& r, const View& view, const RasterKind& kind) const;
    // The view's raster when it is current or a view of equal content has one to share; null when
    // it is to be painted (and kept with keepRaster).
    Raster* reuseRaster(View& view, const RasterKind& kind);
    cairo_surface_t* rasterSurface(const RasterKind& kind) const;
    void paintRaster(cairo_surface_t* surface, View& view, const RasterKind& kind) const;
    Raster& keepRaster(View& view, const RasterKind& kind, cairo_surface_t* painted);
    // Paints at once, on the worker threads, the new rasters of the image views among the
    // subviews about to be drawn (a key's upper and lower picture when it is first pressed).
    void prepareRasters(cairo_t* cr, const std::vector<View*>& subviews);
    void prune();

    std::unordered_map<const View*, Raster> cache_;
    std::vector<SharedRaster> shared_;
    std::unordered_map<const View*, TurnedLayer> layers_;
    std::unordered_map<const View*, MovingLayer> moving_;
    bool building_ = false;
    double scale_ = 1;
    double canvasPixels_ = 0;
    unsigned frame_ = 0;
    // The device pixels the pass under way paints (the canvas, or a part of a layer).
    struct PixelBox {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool meets(double bx0, double by0, double bx1, double by1) const {
            return bx1 > x0 && by1 > y0 && bx0 < x1 && by0 < y1;
        }
    };
    PixelBox drawn_;
    // Whether the pass under way draws into the canvas (not into a layer).
    bool intoCanvas_ = false;
    FrameStages stages_;
    // This frame's paint records and the last frame's; the canvas they were drawn into.
    PaintRecords records_, previous_;
    unsigned canvasGeneration_ = 0;
    std::vector<cairo_rectangle_int_t> changed_, pendingDamage_;
    Veil veil_;
    Span span_ = Span::all;
    cairo_surface_t* backdrop_ = nullptr;
    PaintRecords backdropRecords_; // what the backdrop shows
    cairo_rectangle_int_t backdropBox_{};
    const View* backdropVeil_ = nullptr; // the veil it lies below
    unsigned backdropUsed_ = 0;          // the last frame with a veil
};

} // namespace ui

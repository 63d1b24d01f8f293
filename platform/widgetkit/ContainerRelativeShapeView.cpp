/*
 * Strokes the outline of a rounded rectangle filling the view's bounds. The corner radius comes
 * from the enclosing widget container: the container's radius minus the view's smallest inset from
 * the container's edges, so the two sets of corners share centres. The stroke style's cap, join,
 * miter limit and dash are mapped to their cairo settings. These are applied inside a save and
 * restore of the graphics context, so they do not carry over to later drawing.
 */
#include "widgetkit/ContainerRelativeShapeView.h"

#include "ui/GraphicsContext.h"
#include "widgetkit/WidgetContainerView.h"

#include <algorithm>
#include <cairo.h>

namespace widgetkit {

namespace {

// Any value other than round or square falls through to the butt cap.
cairo_line_cap_t cairoCap(LineCap cap) {
    switch (cap) {
    case LineCap::round:
        return CAIRO_LINE_CAP_ROUND;
    case LineCap::square:
        return CAIRO_LINE_CAP_SQUARE;
    case LineCap::butt:
        break;
    }
    return CAIRO_LINE_CAP_BUTT;
}

// Any value other than round or bevel falls through to the miter join.
cairo_line_join_t cairoJoin(LineJoin join) {
    switch (join) {
    case LineJoin::round:
        return CAIRO_LINE_JOIN_ROUND;
    case LineJoin::bevel:
        return CAIRO_LINE_JOIN_BEVEL;
    case LineJoin::miter:
        break;
    }
    return CAIRO_LINE_JOIN_MITER;
}

} // namespace

ContainerRelativeShapeView::ContainerRelativeShapeView(ui::Color color, StrokeStyle style)
    : color_(color), style_(std::move(style)) {
    // An outline only: taps go to what lies below it.
    setUserInteractionEnabled(false);
}

double ContainerRelativeShapeView::cornerRadius() const {
    const WidgetContainerView* container = WidgetContainerView::enclosing(this);
    if (!container) return 0;
    ui::Rect inContainer = convertRect(bounds(), container);
    ui::Rect outer = container->bounds();
    // The smallest distance from any edge of this view to the same edge of the container, measured
    // in the container's coordinates.
    double inset = std::min({inContainer.minX() - outer.minX(), inContainer.minY() - outer.minY(),
                             outer.maxX() - inContainer.maxX(), outer.maxY() - inContainer.maxY()});
    // With a container radius of 22 and a view inset 6 on its nearest side, the radius is 16. A
    // negative inset, where the view sticks out, counts as 0 and gives 22. An inset of 22 or more
    // gives 0, a square corner.
    return std::max(0.0, container->cornerRadius() - std::max(0.0, inset));
}

void ContainerRelativeShapeView::draw(ui::GraphicsContext& context, const ui::Rect&) {
    context.setStrokeColor(color_);
    context.setLineWidth(style_.lineWidth);
    context.save();
    auto* cr = context.native();
    cairo_set_line_cap(cr, cairoCap(style_.lineCap));
    cairo_set_line_join(cr, cairoJoin(style_.lineJoin));
    cairo_set_miter_limit(cr, style_.miterLimit);
    // An empty dash vector passes a count of 0, which cairo treats as a solid line.
    cairo_set_dash(cr, style_.dash.data(), static_cast<int>(style_.dash.size()), 0);
    context.addRoundedRect(bounds(), cornerRadius());
    context.strokePath();
    context.restore();
}

} // namespace widgetkit

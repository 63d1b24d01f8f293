#pragma once

#include "ui/Color.h"
#include "ui/View.h"

#include <vector>

namespace widgetkit {

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };

struct StrokeStyle {
    double lineWidth = 1;
    LineCap lineCap = LineCap::butt;
    LineJoin lineJoin = LineJoin::miter;
    double miterLimit = 10;
    std::vector<double> dash;
};

// The outline of the widget container's shape, stroked: the container's rounded rectangle,
// its corners drawn concentric with the container's when the view sits inside it.
class ContainerRelativeShapeView : public ui::View {
public:
    ContainerRelativeShapeView(ui::Color color, StrokeStyle style);

    // The corner radius of the shape in this view's bounds, from the enclosing container.
    double cornerRadius() const;

    void draw(ui::GraphicsContext& context, const ui::Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }

private:
    ui::Color color_;
    StrokeStyle style_;
};

} // namespace widgetkit

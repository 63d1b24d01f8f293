#pragma once

#include "ui/AffineTransform.h"
#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/Geometry.h"

#include <string>

struct _cairo;

namespace ui {

class Image;

// Drawing into a view, in the view's bounds coordinates (points).
class GraphicsContext {
public:
    GraphicsContext(_cairo* cr, double scale) : cr_(cr), scale_(scale) {}

    // Pixels per point of the surface drawn on.
    double scale() const { return scale_; }
    // The underlying cairo context, for the toolkit's own views.
    _cairo* native() const { return cr_; }

    void save();
    void restore();
    void translate(double x, double y);
    void concat(const AffineTransform& t);
    void clip(const Rect& r);

    void setFillColor(const Color& c) { fill_ = c; }
    void setStrokeColor(const Color& c) { stroke_ = c; }
    void setLineWidth(double w) { lineWidth_ = w; }

    void fillRect(const Rect& r);
    void strokeRect(const Rect& r);
    void fillEllipse(const Rect& r);
    void fillRoundedRect(const Rect& r, double radius);
    void strokeLine(Point a, Point b);

    // A path, then fill or stroke it (either one ends the path).
    void moveTo(Point p);
    void lineTo(Point p);
    void curveTo(Point c1, Point c2, Point p);
    void closePath();
    void addRect(const Rect& r);
    void addRoundedRect(const Rect& r, double radius);
    void fillPath();
    void strokePath();

    // Stretches the image over the rectangle; its cap insets keep their size.
    void drawImage(const Image& image, const Rect& r, double alpha = 1);
    // Paints the colour through the image's alpha, stretched over the rectangle.
    void fillMasked(const Image& image, const Rect& r, const Color& color);
    // Text in one or more lines, wrapped at the rectangle's width and centred vertically.
    void drawText(const std::string& text, const Rect& r, const Font& font, const Color& color,
                  TextAlignment alignment = TextAlignment::left);

private:
    void setSource(const Color& c);

    _cairo* cr_;
    double scale_;
    Color fill_ = Color::black();
    Color stroke_ = Color::black();
    double lineWidth_ = 1;
};

} // namespace ui

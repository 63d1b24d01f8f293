/*
 * Draws through a cairo context. The shape calls build a path that fillPath or strokePath paints
 * with the fill or stroke colour and line width. drawImage scales an image into a rectangle,
 * starting from a smaller level when the target has far fewer device pixels, and stretches it in
 * nine slices when it has cap insets. fillMasked paints a colour through an image, and drawText
 * lays text out at the rectangle's width and centres it vertically.
 */
#include "ui/GraphicsContext.h"

#include "ui/Image.h"
#include "ui/ImagePixels.h"
#include "ui/TextLayout.h"

#include <cairo.h>
#include <cmath>

namespace ui {

void GraphicsContext::save() {
    cairo_save(cr_);
}
void GraphicsContext::restore() {
    cairo_restore(cr_);
}
void GraphicsContext::translate(double x, double y) {
    cairo_translate(cr_, x, y);
}

void GraphicsContext::concat(const AffineTransform& t) {
    // The initialiser is positional: its order must match cairo_matrix_t's xx, yx, xy, yy, x0, y0.
    cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
    cairo_transform(cr_, &m);
}

void GraphicsContext::clip(const Rect& r) {
    cairo_rectangle(cr_, r.minX(), r.minY(), r.width(), r.height());
    cairo_clip(cr_);
}

void GraphicsContext::setSource(const Color& c) {
    cairo_set_source_rgba(cr_, c.red, c.green, c.blue, c.alpha);
}

void GraphicsContext::fillRect(const Rect& r) {
    addRect(r);
    fillPath();
}

void GraphicsContext::strokeRect(const Rect& r) {
    addRect(r);
    strokePath();
}

void GraphicsContext::fillEllipse(const Rect& r) {
    // A zero scale would leave cairo with a non-invertible matrix, so flat ellipses draw nothing.
    if (r.width() <= 0 || r.height() <= 0) return;
    cairo_save(cr_);
    cairo_translate(cr_, r.midX(), r.midY());
    cairo_scale(cr_, r.width() / 2, r.height() / 2);
    cairo_new_path(cr_);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
    // Restoring drops the scale before filling; the arc already in the path keeps its ellipse
    // shape.
    cairo_restore(cr_);
    fillPath();
}

void GraphicsContext::fillRoundedRect(const Rect& r, double radius) {
    addRoundedRect(r, radius);
    fillPath();
}

void GraphicsContext::strokeLine(Point a, Point b) {
    moveTo(a);
    lineTo(b);
    strokePath();
}

void GraphicsContext::moveTo(Point p) {
    cairo_move_to(cr_, p.x, p.y);
}
void GraphicsContext::lineTo(Point p) {
    cairo_line_to(cr_, p.x, p.y);
}
void GraphicsContext::curveTo(Point c1, Point c2, Point p) {
    cairo_curve_to(cr_, c1.x, c1.y, c2.x, c2.y, p.x, p.y);
}
void GraphicsContext::closePath() {
    cairo_close_path(cr_);
}
void GraphicsContext::addRect(const Rect& r) {
    cairo_rectangle(cr_, r.minX(), r.minY(), r.width(), r.height());
}

void GraphicsContext::addRoundedRect(const Rect& r, double radius) {
    // The radius is clamped to half the shorter side: a 40×10 rectangle with radius 8 gets 5, so
    // its short ends become half circles.
    radius = std::min({radius, r.width() / 2, r.height() / 2});
    if (radius <= 0) return addRect(r);
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    cairo_new_sub_path(cr_);
    // The corners go top-right, bottom-right, bottom-left, top-left; each arc is joined to the
    // previous one by a straight edge.
    cairo_arc(cr_, x1 - radius, y0 + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr_, x1 - radius, y1 - radius, radius, 0, M_PI / 2);
    cairo_arc(cr_, x0 + radius, y1 - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr_, x0 + radius, y0 + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr_);
}

void GraphicsContext::fillPath() {
    setSource(fill_);
    cairo_fill(cr_);
}

void GraphicsContext::strokePath() {
    setSource(stroke_);
    cairo_set_line_width(cr_, lineWidth_);
    cairo_stroke(cr_);
}

void GraphicsContext::drawImage(const Image& image, const Rect& r, double alpha) {
    if (r.width() <= 0 || r.height() <= 0) return;
    const ImagePixels* level = image.pixels().get();
    double pw = image.pixelWidth(), ph = image.pixelHeight(), s = image.scale();
    EdgeInsets caps = image.capInsets();
    if (caps == EdgeInsets()) {
        // Far fewer device pixels than image pixels: start from a smaller level of the image.
        double dw = r.width(), dh = r.height();
        cairo_user_to_device_distance(cr_, &dw, &dh);
        // Steps down while the device size is at most half the level: with levels of 200 and 100
        // pixels, 400 pixels drawn into 90 device pixels stops at 100, since 180 > 100.
        while (std::abs(dw) * 2 <= pw && std::abs(dh) * 2 <= ph && pw >= 2 && ph >= 2) {
            level = &level->halved();
            s *= double(cairo_image_surface_get_width(level->surface)) / pw;
            pw = cairo_image_surface_get_width(level->surface);
            ph = cairo_image_surface_get_height(level->surface);
        }
    }
    cairo_surface_t* src = level->surface;
    // Nine slices: source and destination edges along each axis.
    double sx[4] = {0, caps.left * s, pw - caps.right * s, pw};
    double sy[4] = {0, caps.top * s, ph - caps.bottom * s, ph};
    double dx[4] = {r.minX(), r.minX() + caps.left, r.maxX() - caps.right, r.maxX()};
    double dy[4] = {r.minY(), r.minY() + caps.top, r.maxY() - caps.bottom, r.maxY()};
    if (caps == EdgeInsets()) {
        // Without caps the first two columns and rows collapse to nothing, so only the last slice,
        // the whole image, is drawn.
        sx[1] = sx[2] = 0;
        dx[1] = dx[2] = r.minX();
        sy[1] = sy[2] = 0;
        dy[1] = dy[2] = r.minY();
    }
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            double sw = sx[i + 1] - sx[i], sh = sy[j + 1] - sy[j];
            double dw = dx[i + 1] - dx[i], dh = dy[j + 1] - dy[j];
            // Skips empty slices, including ones where the caps exceed the rectangle.
            if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) continue;
            cairo_save(cr_);
            cairo_rectangle(cr_, dx[i], dy[j], dw, dh);
            cairo_clip(cr_);
            cairo_translate(cr_, dx[i], dy[j]);
            cairo_scale(cr_, dw / sw, dh / sh);
            cairo_set_source_surface(cr_, src, -sx[i], -sy[j]);
            // Padding repeats the image's outermost pixels, so filtering at its outer edges does
            // not fade into transparency.
            cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
            cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
            cairo_paint_with_alpha(cr_, alpha);
            cairo_restore(cr_);
        }
    }
}

void GraphicsContext::fillMasked(const Image& image, const Rect& r, const Color& color) {
    if (r.width() <= 0 || r.height() <= 0) return;
    cairo_save(cr_);
    cairo_translate(cr_, r.minX(), r.minY());
    // The whole image is scaled onto the rectangle, and the colour shows where the image's pixels
    // have alpha.
    cairo_scale(cr_, r.width() / image.pixelWidth(), r.height() / image.pixelHeight());
    setSource(color);
    cairo_mask_surface(cr_, image.pixels()->surface, 0, 0);
    cairo_restore(cr_);
}

void GraphicsContext::drawText(const std::string& text, const Rect& r, const Font& font, const Color& color,
                               TextAlignment alignment) {
    TextLayout layout(cr_, text, font, alignment, r.width(), 0);
    Size s = layout.size();
    cairo_save(cr_);
    // Centred vertically: text 20 high in a rectangle 40 high starts 10 below its top.
    cairo_translate(cr_, r.minX(), r.minY() + (r.height() - s.height) / 2);
    setSource(color);
    layout.show(cr_);
    cairo_restore(cr_);
}

} // namespace ui

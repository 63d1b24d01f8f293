#pragma once

#include "ui/Font.h"
#include "ui/Geometry.h"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <string>

namespace ui {

// A pango layout of one text in one font; toolkit-internal.
class TextLayout {
public:
    // width <= 0: no wrapping. maxLines 0: any number of lines; otherwise the text is cut
    // to that many lines with an ellipsis at the end.
    TextLayout(cairo_t* cr, const std::string& text, const Font& font, TextAlignment alignment, double width,
               int maxLines);
    // Measures without a surface to draw on.
    TextLayout(const std::string& text, const Font& font, TextAlignment alignment, double width,
               int maxLines);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // Size of the laid-out text in points.
    Size size() const;
    // Width of the widest line without wrapping.
    double naturalWidth() const;
    // Where the text paints, in points from the layout's origin: its glyphs' ink with the room
    // its lines take (placed as the alignment places them).
    Rect paintedRect() const;
    void show(cairo_t* cr);

private:
    void setUp(const std::string& text, const Font& font, TextAlignment alignment, double width,
               int maxLines);

    PangoLayout* layout_ = nullptr;
};

} // namespace ui

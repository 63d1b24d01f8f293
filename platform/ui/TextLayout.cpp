/*
 * Wraps a Pango layout that measures and draws text in points. One constructor binds the layout to
 * a cairo context for drawing; the other uses a shared measuring context. Both use a resolution of
 * 72 so that Pango's units map to points, then setUp applies font, alignment, wrapping and line
 * limit. The measuring methods read Pango extents and divide by PANGO_SCALE, and show draws onto a
 * given cairo context. The destructor releases the layout, and copying is deleted so that release
 * happens once.
 */
#include "ui/TextLayout.h"

namespace ui {

namespace {

// Pango names the heaviest weights differently: heavy maps to ULTRABOLD and black to HEAVY. A
// value outside the enum falls back to normal.
PangoWeight pangoWeight(FontWeight w) {
    switch (w) {
    case FontWeight::ultraLight:
        return PANGO_WEIGHT_ULTRALIGHT;
    case FontWeight::thin:
        return PANGO_WEIGHT_THIN;
    case FontWeight::light:
        return PANGO_WEIGHT_LIGHT;
    case FontWeight::regular:
        return PANGO_WEIGHT_NORMAL;
    case FontWeight::medium:
        return PANGO_WEIGHT_MEDIUM;
    case FontWeight::semibold:
        return PANGO_WEIGHT_SEMIBOLD;
    case FontWeight::bold:
        return PANGO_WEIGHT_BOLD;
    case FontWeight::heavy:
        return PANGO_WEIGHT_ULTRABOLD;
    case FontWeight::black:
        return PANGO_WEIGHT_HEAVY;
    }
    return PANGO_WEIGHT_NORMAL;
}

// A context for measuring: shared, made once, for text that is not drawn yet.
PangoContext* measuringContext() {
    // Built once on first use, as a function-local static, and kept for the life of the process.
    static PangoContext* context = [] {
        PangoFontMap* map = pango_cairo_font_map_get_default();
        PangoContext* c = pango_font_map_create_context(map);
        // Points, not pixels: 1 unit per point, like the drawing contexts.
        pango_cairo_context_set_resolution(c, 72);
        return c;
    }();
    return context;
}

} // namespace

TextLayout::TextLayout(cairo_t* cr, const std::string& text, const Font& font, TextAlignment alignment,
                       double width, int maxLines) {
    layout_ = pango_cairo_create_layout(cr);
    pango_cairo_context_set_resolution(pango_layout_get_context(layout_), 72);
    // After the resolution changes, the layout must be told its context changed, or it keeps
    // metrics computed for the old resolution.
    pango_layout_context_changed(layout_);
    setUp(text, font, alignment, width, maxLines);
}

TextLayout::TextLayout(const std::string& text, const Font& font, TextAlignment alignment, double width,
                       int maxLines) {
    layout_ = pango_layout_new(measuringContext());
    setUp(text, font, alignment, width, maxLines);
}

TextLayout::~TextLayout() {
    g_object_unref(layout_);
}

void TextLayout::setUp(const std::string& text, const Font& font, TextAlignment alignment, double width,
                       int maxLines) {
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, font.family.c_str());
    // Absolute size is in device units, which at resolution 72 equal points, so a 15-point font is
    // 15 × PANGO_SCALE.
    pango_font_description_set_absolute_size(desc, font.size * PANGO_SCALE);
    pango_font_description_set_weight(desc, pangoWeight(font.weight));
    pango_layout_set_font_description(layout_, desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout_, text.c_str(), int(text.size()));
    if (font.monospacedDigits) {
        PangoAttrList* attributes = pango_attr_list_new();
        // The OpenType "tnum" feature gives tabular figures: every digit takes the same width, so
        // changing numbers do not shift.
        pango_attr_list_insert(attributes, pango_attr_font_features_new("tnum 1"));
        pango_layout_set_attributes(layout_, attributes);
        pango_attr_list_unref(attributes);
    }
    pango_layout_set_alignment(layout_, alignment == TextAlignment::center  ? PANGO_ALIGN_CENTER
                                        : alignment == TextAlignment::right ? PANGO_ALIGN_RIGHT
                                                                            : PANGO_ALIGN_LEFT);
    // With no positive width the layout keeps Pango's unset width and never wraps.
    if (width > 0) {
        pango_layout_set_width(layout_, int(width * PANGO_SCALE));
        pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
    }
    if (maxLines > 0) {
        // A negative height tells Pango to allow at most that many lines, and the end ellipsis
        // marks the cut.
        pango_layout_set_height(layout_, -maxLines);
        pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_END);
    }
}

Size TextLayout::size() const {
    PangoRectangle logical;
    pango_layout_get_extents(layout_, nullptr, &logical);
    return {double(logical.width) / PANGO_SCALE, double(logical.height) / PANGO_SCALE};
}

double TextLayout::naturalWidth() const {
    // Measured on a copy so the layout's own width and line limit stay in place; unsetting both
    // gives the widest unwrapped line.
    PangoLayout* copy = pango_layout_copy(layout_);
    pango_layout_set_width(copy, -1);
    pango_layout_set_height(copy, -1);
    PangoRectangle logical;
    pango_layout_get_extents(copy, nullptr, &logical);
    g_object_unref(copy);
    return double(logical.width) / PANGO_SCALE;
}

Rect TextLayout::paintedRect() const {
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout_, &ink, &logical);
    auto rect = [](const PangoRectangle& r) {
        return Rect(double(r.x) / PANGO_SCALE, double(r.y) / PANGO_SCALE, double(r.width) / PANGO_SCALE,
                    double(r.height) / PANGO_SCALE);
    };
    // Text with no ink, such as spaces only or empty text, gives just the logical box; otherwise
    // the union also covers glyphs that reach past it.
    if (ink.width <= 0 || ink.height <= 0) return rect(logical);
    return rect(logical).unionWith(rect(ink));
}

void TextLayout::show(cairo_t* cr) {
    pango_cairo_show_layout(cr, layout_);
}

} // namespace ui

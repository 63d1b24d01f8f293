// Pictures of the screens around the keyboard: the side panel's handle, logo and curls, and the
// instrument tile's shadow and stand-in picture.
#include "Asset.h"

#include <algorithm>
#include <cmath>

namespace tessaly::artwork {

namespace {

// A tab with rounded right corners and a grip; it sits at the panel's right edge over the keys.
void menuHandle(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    const double W = canvas.width(), H = canvas.height();
    cairo_new_path(cr);
    cairo_move_to(cr, 0, 0);
    cairo_arc(cr, W - 11, 11, 10, -M_PI / 2, 0);
    cairo_arc(cr, W - 11, H - 11, 10, 0, M_PI / 2);
    cairo_line_to(cr, 0, H - 1);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 0.16, 0.16, 0.17, 0.82);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    for (double x : {W / 2 - 3, W / 2 + 3}) {
        cairo_move_to(cr, x, H * 0.34);
        cairo_line_to(cr, x, H * 0.66);
    }
    cairo_set_source_rgba(cr, 1, 1, 1, 0.7);
    cairo_set_line_width(cr, 2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

// A grand piano seen from above above the name, in black.
void logo(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    const double W = canvas.width();
    const double left = 14, right = W - 14, keysTop = 126, bottom = 140;
    cairo_new_path(cr);
    cairo_move_to(cr, left, bottom);
    cairo_line_to(cr, left, 30);
    cairo_curve_to(cr, left, 12, left + 8, 4, left + 20, 4);
    cairo_curve_to(cr, left + 36, 4, left + 42, 20, left + 46, 44);
    cairo_curve_to(cr, left + 50, 68, right, 70, right, 104);
    cairo_line_to(cr, right, bottom);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_fill(cr);
    // The keys along the front.
    const int keys = 14;
    const double kw = (right - left - 6) / keys;
    for (int i = 0; i < keys; ++i) {
        cairo_rectangle(cr, left + 3 + i * kw + 0.5, keysTop, kw - 1, bottom - keysTop - 3);
    }
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    for (int i = 0; i < keys - 1; ++i) {
        const int pc = i % 7;
        if (pc == 2 || pc == 6) continue;
        cairo_rectangle(cr, left + 3 + (i + 1) * kw - kw * 0.3, keysTop, kw * 0.6, (bottom - keysTop) * 0.55);
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_fill(cr);
    // Strings and the lid's hinge line.
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    cairo_set_line_width(cr, 0.6);
    for (int i = 0; i < 9; ++i) {
        const double x = left + 10 + i * 7;
        cairo_move_to(cr, x, keysTop - 8);
        cairo_line_to(cr, x, std::max(22.0, 40.0 + i * 7.5 - (i < 4 ? 20 : 0)));
    }
    cairo_stroke(cr);

    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 21);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, "Tessaly", &extents);
    const double scale = std::min(1.0, (W - 8) / extents.width);
    cairo_save(cr);
    cairo_translate(cr, W / 2, 172);
    cairo_scale(cr, scale, scale);
    cairo_move_to(cr, -extents.width / 2 - extents.x_bearing, 0);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_show_text(cr, "Tessaly");
    cairo_restore(cr);
}

// Flourishes that show beside the side panel when it is pulled past its open position.
void curls(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    struct Curl {
        double x, y, size, turn;
        bool clockwise;
    };
    const Curl curlsList[] = {{150, 250, 58, 0.3, true},  {70, 290, 36, 2.2, false},
                              {168, 120, 40, 4.0, false}, {60, 175, 28, 1.1, true},
                              {120, 40, 24, 5.2, true},   {40, 70, 18, 3.0, false},
                              {190, 320, 22, 1.7, false}};
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (const Curl& curl : curlsList) {
        cairo_new_path(cr);
        const int steps = 240;
        for (int i = 0; i <= steps; ++i) {
            const double t = double(i) / steps;  // 0 at the centre, 1 at the tail
            const double angle = t * 3.2 * M_PI; // a little over one and a half turns
            const double radius = curl.size * std::pow(t, 1.6);
            const double a = curl.turn + (curl.clockwise ? angle : -angle);
            cairo_line_to(cr, curl.x + radius * std::cos(a), curl.y + radius * std::sin(a));
        }
        cairo_set_source_rgba(cr, 0.55, 0.55, 0.58, 0.45);
        cairo_set_line_width(cr, std::max(1.2, curl.size / 22));
        cairo_stroke(cr);
    }
}

// The tile's shadow: uniform inside 40 points from each edge, so that it stretches cleanly, and
// falling off softly across the 40-point borders.
void instrumentShadow(Canvas& canvas) {
    const int w = canvas.pixelWidth(), h = canvas.pixelHeight(), s = Canvas::pixelScale;
    cairo_surface_t* target = cairo_get_target(canvas.cr());
    cairo_surface_flush(target);
    unsigned char* data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    // Distance from the middle square makes the fall-off round at the corners by itself.
    const double inset = 40, strength = 0.26;
    const double x0 = inset, y0 = inset, x1 = canvas.width() - inset, y1 = canvas.height() - inset;
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            const double x = (px + 0.5) / s, y = (py + 0.5) / s;
            const double dx = std::max({x0 - x, 0.0, x - x1}), dy = std::max({y0 - y, 0.0, y - y1});
            const double outside = std::hypot(dx, dy);
            const double t = std::clamp(1 - outside / (inset - 2), 0.0, 1.0);
            const double alpha = strength * t * t * t;
            auto* pixel = reinterpret_cast<uint32_t*>(data + py * stride) + px;
            *pixel = uint32_t(std::lround(alpha * 255)) << 24; // premultiplied black
        }
    cairo_surface_mark_dirty(target);
}

// A stand-in picture for an instrument without one: a few keys on a soft backdrop.
void emptyInstrument(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    const double W = canvas.width(), H = canvas.height();
    cairo_pattern_t* backdrop = cairo_pattern_create_linear(0, 0, 0, H);
    cairo_pattern_add_color_stop_rgb(backdrop, 0, 0.86, 0.87, 0.90);
    cairo_pattern_add_color_stop_rgb(backdrop, 1, 0.74, 0.75, 0.79);
    cairo_set_source(cr, backdrop);
    cairo_paint(cr);
    cairo_pattern_destroy(backdrop);

    const int whites = 10;
    const double kw = 20, kh = 84, x0 = (W - whites * kw) / 2, y0 = (H - kh) / 2;
    auto keyboard = [&](cairo_t* m) { roundedRect(m, x0 - 6, y0 - 10, whites * kw + 12, kh + 16, 6); };
    canvas.shadow(keyboard, 8, 0, 6, 0.1, 0.1, 0.2, 0.35);
    keyboard(cr);
    cairo_set_source_rgb(cr, 0.12, 0.12, 0.13);
    cairo_fill(cr);
    for (int i = 0; i < whites; ++i) {
        roundedRect(cr, x0 + i * kw + 0.7, y0, kw - 1.4, kh, 0, 2.5);
        cairo_pattern_t* ivory = cairo_pattern_create_linear(0, y0, 0, y0 + kh);
        cairo_pattern_add_color_stop_rgb(ivory, 0, 0.85, 0.84, 0.80);
        cairo_pattern_add_color_stop_rgb(ivory, 0.1, 0.98, 0.975, 0.95);
        cairo_pattern_add_color_stop_rgb(ivory, 1, 0.94, 0.935, 0.91);
        cairo_set_source(cr, ivory);
        cairo_fill(cr);
        cairo_pattern_destroy(ivory);
    }
    for (int i = 0; i < whites - 1; ++i) {
        const int pc = i % 7;
        if (pc == 2 || pc == 6) continue;
        roundedRect(cr, x0 + (i + 1) * kw - 6, y0, 12, kh * 0.58, 0, 1.5);
        cairo_pattern_t* ebony = cairo_pattern_create_linear(0, y0, 0, y0 + kh * 0.58);
        cairo_pattern_add_color_stop_rgb(ebony, 0, 0.05, 0.05, 0.05);
        cairo_pattern_add_color_stop_rgb(ebony, 1, 0.25, 0.25, 0.26);
        cairo_set_source(cr, ebony);
        cairo_fill(cr);
        cairo_pattern_destroy(ebony);
    }
}

} // namespace

std::vector<Asset> screenAssets() {
    return {
        {"MenuHandle", 26, 72, menuHandle},
        {"LogoBlack", 100, 200, logo},
        {"Curls", 222, 333, curls},
        {"InstrumentShadow", 100, 100, instrumentShadow},
        {"EmptyInstrumentImage", 320, 200, emptyInstrument},
    };
}

} // namespace tessaly::artwork

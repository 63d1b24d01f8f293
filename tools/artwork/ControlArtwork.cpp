// Buttons and small controls: the sustain pedal, play and pause, share, delete, the seek-bar knob,
// checkmarks and chevrons. Glyphs are drawn in the application's pink tint.
#include "Asset.h"

#include <cmath>

namespace tessaly::artwork {

namespace {

// Red, green and blue in cairo's 0 to 1 range; the components are also passed directly to chevron
// for BackButton.
constexpr double pink[3] = {1.0, 45 / 255.0, 85 / 255.0};

void setPink(cairo_t* cr, double alpha = 1) {
    cairo_set_source_rgba(cr, pink[0], pink[1], pink[2], alpha);
}

// Strokes and clears the current path with round caps and joins, so open line ends come out
// rounded.
void strokeRound(cairo_t* cr, double width) {
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// Play triangle with rounded corners, centred on (cx, cy), `size` high.
void playGlyph(cairo_t* cr, double cx, double cy, double size) {
    // The triangle is 0.87 as wide as it is high, with its flat side 0.4 of the width left of cx
    // and its tip 0.6 of the width to the right.
    const double h = size, w = size * 0.87;
    const double x0 = cx - w * 0.4, x1 = cx + w * 0.6;
    cairo_new_path(cr);
    cairo_move_to(cr, x0, cy - h / 2);
    cairo_line_to(cr, x1, cy);
    cairo_line_to(cr, x0, cy + h / 2);
    cairo_close_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, size * 0.12);
    // Stroking with round joins before the fill rounds the three corners and grows the shape by
    // half the 0.12 × size line. Preserve keeps the path for the fill.
    cairo_stroke_preserve(cr);
    cairo_fill(cr);
}

void pauseGlyph(cairo_t* cr, double cx, double cy, double size) {
    const double barW = size * 0.3, gap = size * 0.25;
    // Two bars, each 0.3 of size wide, with a 0.25 gap span 0.85 of size centred on cx. Both
    // sub-paths go to the single fill below.
    roundedRect(cr, cx - gap / 2 - barW, cy - size / 2, barW, size, barW * 0.3);
    roundedRect(cr, cx + gap / 2, cy - size / 2, barW, size, barW * 0.3);
    cairo_fill(cr);
}

void bigButton(Canvas& canvas, bool playing) {
    cairo_t* cr = canvas.cr();
    const double c = canvas.width() / 2;
    // On the 36-point canvas c is 18, and the 16.5 ring radius keeps the 2-point stroke, which
    // reaches 17.5, inside the image.
    cairo_arc(cr, c, c, c - 1.5, 0, 2 * M_PI);
    setPink(cr);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    setPink(cr);
    // The glyph is 0.85 of the half-width, 15.3 points here, and the play triangle is nudged half
    // a point right.
    if (playing)
        pauseGlyph(cr, c, c, c * 0.85);
    else
        playGlyph(cr, c + 0.5, c, c * 0.85);
}

void smallButton(Canvas& canvas, bool playing) {
    cairo_t* cr = canvas.cr();
    // With no ring, the glyph grows to 1.2 of the half-width, which is 16.8 points on the 28-point
    // canvas.
    const double c = canvas.width() / 2;
    setPink(cr);
    if (playing)
        pauseGlyph(cr, c, c, c * 1.2);
    else
        playGlyph(cr, c, c, c * 1.2);
}

void shareGlyph(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    const double W = canvas.width(), H = canvas.height();
    setPink(cr);
    // Open box.
    cairo_move_to(cr, W * 0.32, H * 0.40);
    cairo_line_to(cr, W * 0.12, H * 0.40);
    // Edges inset 1.5 points keep the 2-point stroke half a point clear of the image border.
    cairo_line_to(cr, W * 0.12, H - 1.5);
    cairo_line_to(cr, W * 0.88, H - 1.5);
    cairo_line_to(cr, W * 0.88, H * 0.40);
    cairo_line_to(cr, W * 0.68, H * 0.40);
    strokeRound(cr, 2);
    // Arrow out of it.
    cairo_move_to(cr, W / 2, H * 0.66);
    // The stem and the arrowhead meet at y = 2, so the 1-point round cap ends one point below the
    // top.
    cairo_line_to(cr, W / 2, 2);
    cairo_move_to(cr, W * 0.30, H * 0.18);
    cairo_line_to(cr, W / 2, 2);
    cairo_line_to(cr, W * 0.70, H * 0.18);
    strokeRound(cr, 2);
}

void trashGlyph(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    const double W = canvas.width(), H = canvas.height();
    setPink(cr);
    // The lid line and the handle above it are stroked together.
    cairo_move_to(cr, 1.5, H * 0.2);
    cairo_line_to(cr, W - 1.5, H * 0.2);
    cairo_move_to(cr, W * 0.36, H * 0.2);
    cairo_line_to(cr, W * 0.36, 1.5);
    cairo_line_to(cr, W * 0.64, 1.5);
    cairo_line_to(cr, W * 0.64, H * 0.2);
    strokeRound(cr, 2);
    // The body narrows from 0.15–0.85 of the width at the top to 0.21–0.79 at the bottom.
    cairo_move_to(cr, W * 0.15, H * 0.28);
    cairo_line_to(cr, W * 0.21, H - 1.5);
    cairo_line_to(cr, W * 0.79, H - 1.5);
    cairo_line_to(cr, W * 0.85, H * 0.28);
    strokeRound(cr, 2);
    for (double x : {0.38, 0.62}) {
        cairo_move_to(cr, W * x, H * 0.40);
        cairo_line_to(cr, W * x, H * 0.82);
    }
    // The two inner ribs share one thinner stroke.
    strokeRound(cr, 1.6);
}

void knob(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    // On the 22-point canvas c is 11 and r is 8. The 3-point inset leaves room for the shadow,
    // which is blurred 1.5 points and moved 1 point down.
    const double c = canvas.width() / 2, r = c - 3;
    canvas.shadow([&](cairo_t* m) { cairo_arc(m, c, c, r, 0, 2 * M_PI); }, 1.5, 0, 1, 0, 0, 0, 0.35);
    // The face is filled after the shadow, so it covers the part of the shadow under the disc.
    cairo_arc(cr, c, c, r, 0, 2 * M_PI);
    // The gradient runs down the disc, from white at its top edge to light grey at its bottom
    // edge.
    cairo_pattern_t* face = cairo_pattern_create_linear(0, c - r, 0, c + r);
    cairo_pattern_add_color_stop_rgb(face, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(face, 1, 0.93, 0.93, 0.94);
    cairo_set_source(cr, face);
    // The fill keeps the path, so the faint hairline outline follows the same circle.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(face);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.12);
    cairo_set_line_width(cr, 0.5);
    cairo_stroke(cr);
}

void checkmark(Canvas& canvas, bool checked) {
    cairo_t* cr = canvas.cr();
    const double c = canvas.width() / 2, r = c - 1;
    // The unchecked state is a grey ring of radius r − 0.5, so the 1.5-point stroke ends 0.75
    // points inside the edge.
    if (!checked) {
        cairo_arc(cr, c, c, r - 0.5, 0, 2 * M_PI);
        cairo_set_source_rgb(cr, 0.78, 0.78, 0.80);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        return;
    }
    cairo_arc(cr, c, c, r, 0, 2 * M_PI);
    setPink(cr);
    cairo_fill(cr);
    // The tick is stroked in white over the pink disc; with r = 10 the line is 2 points wide.
    cairo_move_to(cr, c - r * 0.45, c + r * 0.02);
    cairo_line_to(cr, c - r * 0.12, c + r * 0.36);
    cairo_line_to(cr, c + r * 0.48, c - r * 0.34);
    cairo_set_source_rgb(cr, 1, 1, 1);
    strokeRound(cr, r * 0.2);
}

void chevron(Canvas& canvas, bool pointsLeft, double width, double r, double g, double b) {
    cairo_t* cr = canvas.cr();
    // Insetting by half the line width plus half a point keeps the round caps inside, so a 2-point
    // chevron ends 1.5 points from the edges. pointsLeft swaps the tip and tail sides.
    const double W = canvas.width(), H = canvas.height(), inset = width / 2 + 0.5;
    const double tip = pointsLeft ? inset : W - inset, tail = pointsLeft ? W - inset : inset;
    cairo_move_to(cr, tail, inset);
    cairo_line_to(cr, tip, H / 2);
    cairo_line_to(cr, tail, H - inset);
    cairo_set_source_rgb(cr, r, g, b);
    strokeRound(cr, width);
}

void deleteBadge(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    // On the 34-point canvas r is 15. A grey disc 2 points smaller leaves a white rim, and the
    // cross arms reach 0.36 r, 5.4 points, from the centre.
    const double c = canvas.width() / 2, r = c - 2;
    canvas.shadow([&](cairo_t* m) { cairo_arc(m, c, c, r, 0, 2 * M_PI); }, 1.5, 0, 0.8, 0, 0, 0, 0.3);
    cairo_arc(cr, c, c, r, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    cairo_arc(cr, c, c, r - 2, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 0.40, 0.40, 0.42);
    cairo_fill(cr);
    const double d = r * 0.36;
    cairo_move_to(cr, c - d, c - d);
    cairo_line_to(cr, c + d, c + d);
    cairo_move_to(cr, c + d, c - d);
    cairo_line_to(cr, c - d, c + d);
    cairo_set_source_rgb(cr, 1, 1, 1);
    strokeRound(cr, 2.4);
}

// A brass pedal seen from above, hanging from the top edge on a dark mount.
void sustainPedal(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    const double W = canvas.width(), H = canvas.height(), c = W / 2;
    // The outline starts 2 points above the canvas, so the pedal runs off the top edge. Because it
    // begins with a new path, the same outline serves for the shadow mask, the fill and the clip.
    auto pedal = [&](cairo_t* m) {
        cairo_new_path(m);
        cairo_move_to(m, c - 9, -2);
        cairo_line_to(m, c + 9, -2);
        cairo_curve_to(m, c + 11, H * 0.35, c + W * 0.40, H * 0.55, c + W * 0.40, H * 0.72);
        cairo_curve_to(m, c + W * 0.40, H * 0.90, c + W * 0.22, H - 5, c, H - 5);
        cairo_curve_to(m, c - W * 0.22, H - 5, c - W * 0.40, H * 0.90, c - W * 0.40, H * 0.72);
        cairo_curve_to(m, c - W * 0.40, H * 0.55, c - 11, H * 0.35, c - 9, -2);
        cairo_close_path(m);
    };
    // Mount the pedal hangs from.
    canvas.shadow([&](cairo_t* m) { roundedRect(m, c - 15, -6, 30, H * 0.22 + 6, 5); }, 2, 0, 1.5, 0, 0, 0,
                  0.4);
    // The mount also starts above the top edge, so only its lower corners show. Its shadow is
    // painted first so that this fill covers it.
    roundedRect(cr, c - 15, -6, 30, H * 0.22 + 6, 5);
    cairo_pattern_t* mount = cairo_pattern_create_linear(c - 15, 0, c + 15, 0);
    cairo_pattern_add_color_stop_rgb(mount, 0, 0.10, 0.10, 0.10);
    cairo_pattern_add_color_stop_rgb(mount, 0.5, 0.26, 0.26, 0.26);
    cairo_pattern_add_color_stop_rgb(mount, 1, 0.08, 0.08, 0.08);
    cairo_set_source(cr, mount);
    cairo_fill(cr);
    cairo_pattern_destroy(mount);

    // As with the mount, the shadow goes down before the pedal. The padded mask lets the part
    // above the canvas still blur in.
    canvas.shadow(pedal, 2.5, 0, 2.5, 0, 0, 0, 0.5);
    pedal(cr);
    cairo_pattern_t* brass = cairo_pattern_create_linear(c - W * 0.4, 0, c + W * 0.4, 0);
    cairo_pattern_add_color_stop_rgb(brass, 0, 0.52, 0.38, 0.14);
    cairo_pattern_add_color_stop_rgb(brass, 0.35, 0.93, 0.80, 0.47);
    cairo_pattern_add_color_stop_rgb(brass, 0.5, 0.99, 0.90, 0.62);
    cairo_pattern_add_color_stop_rgb(brass, 0.75, 0.78, 0.62, 0.30);
    cairo_pattern_add_color_stop_rgb(brass, 1, 0.45, 0.32, 0.11);
    cairo_set_source(cr, brass);
    // The fill keeps the path, so the dark outline is stroked along it.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(brass);
    cairo_set_source_rgba(cr, 0.32, 0.22, 0.06, 0.9);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);

    // Grooves across the foot plate.
    cairo_save(cr);
    pedal(cr);
    // Clipping to the pedal makes the grooves stop at its outline, and the restore below removes
    // the clip again.
    cairo_clip(cr);
    for (int i = 0; i < 4; ++i) {
        // There are four grooves 0.07 H apart starting at 0.62 H; on the 84-point canvas they fall
        // at about 52.1, 58.0, 63.8 and 69.7.
        const double y = H * 0.62 + i * H * 0.07;
        cairo_move_to(cr, 0, y);
        cairo_line_to(cr, W, y);
        cairo_set_source_rgba(cr, 0.35, 0.24, 0.07, 0.55);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        // A light line one point below each dark one completes the groove.
        cairo_move_to(cr, 0, y + 1);
        cairo_line_to(cr, W, y + 1);
        cairo_set_source_rgba(cr, 1, 0.95, 0.8, 0.45);
        cairo_set_line_width(cr, 0.6);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

} // namespace

std::vector<Asset> controlAssets() {
    // Sizes are in points. The lambdas fix the playing, checked or direction flag for each variant
    // of a shared drawing.
    return {
        {"SustainPedal", 60, 84, sustainPedal},
        {"PlayBigButton", 36, 36, [](Canvas& c) { bigButton(c, false); }},
        {"PauseBigButton", 36, 36, [](Canvas& c) { bigButton(c, true); }},
        {"PlayButton", 28, 28, [](Canvas& c) { smallButton(c, false); }},
        {"PauseButton", 28, 28, [](Canvas& c) { smallButton(c, true); }},
        {"ShareButton", 22, 28, shareGlyph},
        {"DeleteButton", 22, 26, trashGlyph},
        {"Knob", 22, 22, knob},
        {"CheckmarkChecked", 22, 22, [](Canvas& c) { checkmark(c, true); }},
        {"CheckmarkUnchecked", 22, 22, [](Canvas& c) { checkmark(c, false); }},
        {"DisclosureIndicator", 8, 13, [](Canvas& c) { chevron(c, false, 2, 0.77, 0.77, 0.79); }},
        {"BackButton", 13, 21, [](Canvas& c) { chevron(c, true, 3, pink[0], pink[1], pink[2]); }},
        {"DeleteButtonRound", 34, 34, deleteBadge},
    };
}

} // namespace tessaly::artwork

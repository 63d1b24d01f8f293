// Piano keys: ivory white keys split at the black-key line into a top and a bottom image, black keys
// with bevels, each in a normal and a pressed look and three resolutions; and the one-octave picture
// of the scrollbar strip; and the application's icon, a few of those keys.
#include "Asset.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace tessaly::artwork {

namespace {

// Left edges of the twelve pitch classes within an octave of 168 units (a white key is 24 units
// wide, a black key 14), as the keyboard lays them out.
constexpr double keyUnits[12] = {0, 15, 24, 43, 48, 72, 85, 96, 113, 120, 141, 144};
constexpr double whiteUnits = 24;
constexpr double blackUnits = 14;

bool isBlack(int pitchClass) {
    return pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
}

// Height of the upper part of the key (as high as a black key) in points, per size suffix. In pixels
// (twice that) each sits at the top of the black-key heights its suffix serves, so the images are
// scaled down, hardly ever up.
struct KeySize {
    const char* suffix;
    double top;
};
constexpr KeySize keySizes[] = {{"_very_small", 140}, {"_small", 350}, {"", 560}};

// A row is about 3.2 white-key widths high and black keys take 0.57 of it.
double whiteWidthFor(double top) {
    return std::round(top / (0.57 * 3.2));
}
double bottomHeightFor(double top) {
    return std::round(top * 43.0 / 57.0);
}
double blackWidthFor(double top) {
    return std::round(whiteWidthFor(top) * blackUnits / whiteUnits);
}

// The black keys that overlap a white key, as spans in the white key's own units.
std::vector<std::pair<double, double>> blackNeighbours(int pitchClass) {
    std::vector<std::pair<double, double>> spans;
    for (int octave = -1; octave <= 1; ++octave)
        for (int b = 0; b < 12; ++b) {
            if (!isBlack(b)) continue;
            const double left = keyUnits[b] + 168.0 * octave - keyUnits[pitchClass];
            if (left < whiteUnits && left + blackUnits > 0) spans.emplace_back(left, left + blackUnits);
        }
    return spans;
}

void addStop(cairo_pattern_t* p, double at, double r, double g, double b, double a = 1) {
    cairo_pattern_add_color_stop_rgba(p, at, r, g, b, a);
}

void fillWith(cairo_t* cr, cairo_pattern_t* p) {
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// The whole white key, W wide and H high, whose upper `top` points lie beside the black keys.
void drawWhiteKey(Canvas& canvas, int pitchClass, bool pressed, double W, double H, double top) {
    cairo_t* cr = canvas.cr();
    const double u = W / whiteUnits;
    const double gap = 0.45 * u;    // dark seam on each side
    const double margin = 0.35 * u; // below the front edge
    const double radius = 1.3 * u;
    const double bodyX = gap, bodyW = W - 2 * gap, bodyH = H - margin;
    auto body = [&](cairo_t* c) { roundedRect(c, bodyX, 0, bodyW, bodyH, 0, radius); };

    cairo_save(cr);
    body(cr);
    cairo_clip(cr);

    // Ivory, shaded where the key runs under the fallboard; a pressed key sinks into that shade.
    cairo_pattern_t* face = cairo_pattern_create_linear(0, 0, 0, H);
    if (pressed) {
        addStop(face, 0, 0.42, 0.41, 0.38);
        addStop(face, 0.08, 0.70, 0.69, 0.65);
        addStop(face, 0.30, 0.81, 0.80, 0.76);
        addStop(face, 1, 0.84, 0.83, 0.79);
    } else {
        addStop(face, 0, 0.72, 0.71, 0.67);
        addStop(face, 0.035, 0.93, 0.92, 0.885);
        addStop(face, 0.14, 0.985, 0.978, 0.952);
        addStop(face, 0.80, 0.99, 0.984, 0.96);
        addStop(face, 1, 0.965, 0.957, 0.93);
    }
    cairo_rectangle(cr, 0, 0, W, H);
    fillWith(cr, face);

    // Soft shade cast by the black keys beside this one: around their sides and beyond their ends.
    const double shade = pressed ? 0.7 : 0.55;
    for (auto [left, right] : blackNeighbours(pitchClass)) {
        canvas.shadow(
            [&](cairo_t* c) {
                roundedRect(c, left * u, -2 * u, (right - left) * u, top + 2 * u, 0, 0.8 * u);
            },
            1.5 * u, 0.2 * u, 1.4 * u, 0.1, 0.08, 0.05, shade);
    }

    // Rounded sides: a lit left edge and a shaded right edge.
    cairo_pattern_t* sides = cairo_pattern_create_linear(bodyX, 0, bodyX + bodyW, 0);
    addStop(sides, 0, 1, 1, 1, pressed ? 0.15 : 0.45);
    addStop(sides, 0.06, 1, 1, 1, 0);
    addStop(sides, 0.90, 0, 0, 0, 0);
    addStop(sides, 1, 0.2, 0.15, 0.1, pressed ? 0.22 : 0.16);
    cairo_rectangle(cr, 0, 0, W, H);
    fillWith(cr, sides);

    // The front edge of the key: a narrow band facing the player, hidden further when pressed.
    const double lip = (pressed ? 0.8 : 1.8) * u;
    cairo_pattern_t* front = cairo_pattern_create_linear(0, bodyH - lip, 0, bodyH);
    addStop(front, 0, 0.84, 0.83, 0.79);
    addStop(front, 1, pressed ? 0.62 : 0.70, pressed ? 0.61 : 0.69, pressed ? 0.58 : 0.655);
    cairo_rectangle(cr, 0, bodyH - lip, W, lip);
    fillWith(cr, front);
    cairo_set_source_rgba(cr, 1, 1, 1, pressed ? 0.35 : 0.8);
    cairo_rectangle(cr, 0, bodyH - lip - 0.18 * u, W, 0.18 * u);
    cairo_fill(cr);
    cairo_restore(cr);
}

// A black key, W wide and H high.
void drawBlackKey(Canvas& canvas, bool pressed, double W, double H) {
    cairo_t* cr = canvas.cr();
    const double u = W / blackUnits;
    const double side = 1.5 * u;                    // bevel width on each side
    const double front = (pressed ? 1.2 : 3.6) * u; // sloped front face
    const double radius = 0.9 * u;

    cairo_save(cr);
    roundedRect(cr, 0, 0, W, H, 0, radius);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0.02, 0.02, 0.02);
    cairo_paint(cr);

    const double k = pressed ? 0.5 : 1.0; // everything darker once pushed down
    auto polygon = [&](std::initializer_list<std::pair<double, double>> points) {
        cairo_new_path(cr);
        for (auto [x, y] : points)
            cairo_line_to(cr, x, y);
        cairo_close_path(cr);
    };

    // Side bevels: lit on the left, in shade on the right.
    polygon({{0, 0}, {side, 0}, {side, H - front}, {0, H}});
    cairo_pattern_t* left = cairo_pattern_create_linear(0, 0, side, 0);
    addStop(left, 0, 0.10 * k, 0.10 * k, 0.10 * k);
    addStop(left, 1, 0.24 * k, 0.24 * k, 0.235 * k);
    fillWith(cr, left);
    polygon({{W - side, 0}, {W, 0}, {W, H}, {W - side, H - front}});
    cairo_pattern_t* right = cairo_pattern_create_linear(W - side, 0, W, 0);
    addStop(right, 0, 0.10 * k, 0.10 * k, 0.10 * k);
    addStop(right, 1, 0.03, 0.03, 0.03);
    fillWith(cr, right);

    // Front face, turned towards the player and catching the light.
    polygon({{0, H}, {side, H - front}, {W - side, H - front}, {W, H}});
    cairo_pattern_t* face = cairo_pattern_create_linear(0, H - front, 0, H);
    addStop(face, 0, 0.36 * k, 0.36 * k, 0.35 * k);
    addStop(face, 1, 0.16 * k, 0.16 * k, 0.155 * k);
    fillWith(cr, face);

    // Top surface: satin black, a little lighter towards the front.
    cairo_rectangle(cr, side, 0, W - 2 * side, H - front);
    cairo_pattern_t* topFace = cairo_pattern_create_linear(0, 0, 0, H - front);
    addStop(topFace, 0, 0.06 * k, 0.06 * k, 0.06 * k);
    addStop(topFace, 0.5, 0.13 * k, 0.13 * k, 0.128 * k);
    addStop(topFace, 1, 0.19 * k, 0.19 * k, 0.185 * k);
    fillWith(cr, topFace);

    // A long soft reflection along the top surface.
    cairo_rectangle(cr, side + 0.25 * (W - 2 * side), 0.06 * H, 0.22 * (W - 2 * side), H - front - 0.1 * H);
    cairo_pattern_t* shine = cairo_pattern_create_linear(0, 0.06 * H, 0, H - front - 0.04 * H);
    addStop(shine, 0, 1, 1, 1, 0);
    addStop(shine, 0.7, 1, 1, 1, pressed ? 0.04 : 0.10);
    addStop(shine, 1, 1, 1, 1, 0);
    fillWith(cr, shine);

    // Crisp edge where the top surface meets the front face.
    cairo_set_source_rgba(cr, 1, 1, 1, pressed ? 0.10 : 0.28);
    cairo_rectangle(cr, side, H - front - 0.12 * u, W - 2 * side, 0.24 * u);
    cairo_fill(cr);

    // The fallboard's shade over the far end.
    cairo_rectangle(cr, 0, 0, W, H);
    cairo_pattern_t* fallboard = cairo_pattern_create_linear(0, 0, 0, (pressed ? 9 : 4) * u);
    addStop(fallboard, 0, 0, 0, 0, pressed ? 0.9 : 0.5);
    addStop(fallboard, 1, 0, 0, 0, 0);
    fillWith(cr, fallboard);
    cairo_restore(cr);
}

std::string keyName(int pitchClass, bool pressed, bool topPart, const char* suffix) {
    return "key_image_" + std::to_string(pitchClass) + (pressed ? "_pressed" : "_normal") +
           (topPart ? "_top" : "_bottom") + suffix;
}

// One octave of small keys from C, for the scrollbar's overview.
void drawOctaveStrip(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    const double W = canvas.width(), H = canvas.height();
    const double u = W / 168;
    cairo_set_source_rgb(cr, 0.12, 0.12, 0.12);
    cairo_paint(cr);
    for (int pc = 0; pc < 12; ++pc) {
        if (isBlack(pc)) continue;
        const double x = keyUnits[pc] * u;
        roundedRect(cr, x + 0.6 * u, 0, whiteUnits * u - 1.2 * u, H - 0.6 * u, 0, 1.5 * u);
        cairo_pattern_t* ivory = cairo_pattern_create_linear(0, 0, 0, H);
        addStop(ivory, 0, 0.80, 0.79, 0.75);
        addStop(ivory, 0.08, 0.96, 0.955, 0.93);
        addStop(ivory, 1, 0.93, 0.925, 0.90);
        fillWith(cr, ivory);
    }
    for (int pc = 0; pc < 12; ++pc) {
        if (!isBlack(pc)) continue;
        roundedRect(cr, keyUnits[pc] * u, 0, blackUnits * u, 0.6 * H, 0, 1.2 * u);
        cairo_pattern_t* ebony = cairo_pattern_create_linear(0, 0, 0, 0.6 * H);
        addStop(ebony, 0, 0.05, 0.05, 0.05);
        addStop(ebony, 1, 0.22, 0.22, 0.22);
        fillWith(cr, ebony);
    }
}

} // namespace

void drawAppIcon(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    const double s = canvas.width();
    const double inset = s / 16;

    // A dark case, lit from above, with the keys set into it below a strip of red felt.
    roundedRect(cr, inset, inset, s - 2 * inset, s - 2 * inset, 0.2 * s);
    cairo_pattern_t* case_ = cairo_pattern_create_linear(0, inset, 0, s - inset);
    addStop(case_, 0, 0.24, 0.23, 0.25);
    addStop(case_, 1, 0.07, 0.07, 0.08);
    fillWith(cr, case_);

    const double keysX = 0.17 * s, keysY = 0.25 * s, keysW = 0.66 * s, keysH = 0.6 * s;
    cairo_set_source_rgb(cr, 0.62, 0.10, 0.20);
    cairo_rectangle(cr, keysX, keysY - 0.045 * s, keysW, 0.045 * s);
    cairo_fill(cr);

    // C, D and E with the two black keys between them, laid out as on the keyboard.
    const double white = keysW / 3, u = white / whiteUnits, top = 0.57 * keysH;
    for (int pc = 0; pc < 5; ++pc) {
        if (isBlack(pc)) continue;
        cairo_save(cr);
        cairo_translate(cr, keysX + keyUnits[pc] * u, keysY);
        drawWhiteKey(canvas, pc, false, white, keysH, top);
        cairo_restore(cr);
    }
    for (int pc = 0; pc < 5; ++pc) {
        if (!isBlack(pc)) continue;
        cairo_save(cr);
        cairo_translate(cr, keysX + keyUnits[pc] * u, keysY);
        drawBlackKey(canvas, false, blackUnits * u, top);
        cairo_restore(cr);
    }
}

std::vector<Asset> keyAssets() {
    std::vector<Asset> assets;
    for (const KeySize& size : keySizes) {
        const double top = size.top, bottom = bottomHeightFor(top);
        const double whiteW = whiteWidthFor(top), blackW = blackWidthFor(top);
        for (int pc = 0; pc < 12; ++pc)
            for (bool pressed : {false, true}) {
                if (isBlack(pc)) {
                    assets.push_back({keyName(pc, pressed, true, size.suffix), blackW, top,
                                      [=](Canvas& c) { drawBlackKey(c, pressed, blackW, top); }});
                    continue;
                }
                assets.push_back({keyName(pc, pressed, true, size.suffix), whiteW, top, [=](Canvas& c) {
                                      drawWhiteKey(c, pc, pressed, whiteW, top + bottom, top);
                                  }});
                assets.push_back({keyName(pc, pressed, false, size.suffix), whiteW, bottom, [=](Canvas& c) {
                                      cairo_translate(c.cr(), 0, -top);
                                      drawWhiteKey(c, pc, pressed, whiteW, top + bottom, top);
                                  }});
            }
    }
    assets.push_back({"Scrollbar", 168, 90, drawOctaveStrip});
    return assets;
}

} // namespace tessaly::artwork

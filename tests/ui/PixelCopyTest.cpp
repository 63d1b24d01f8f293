/*
 * Checks the cairo pixel routines copyPixels, veilPixels and movePixels against what cairo itself
 * draws or holds. Each case builds patterned source and target surfaces. It runs the routine on
 * one context and cairo's own SOURCE (and OVER) fills on a twin context with the same set-up, then
 * compares the two targets pixel by pixel. When a routine returns false, the test does the cairo
 * drawing on that context itself, so the pictures must match either way and only the expected
 * accept-or-decline answer differs per case. movePixels is checked against a copy of the pixels
 * shifted by index.
 */
#include "ui/PixelCopy.h"

#include <cairo.h>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ui;

namespace {

// A 32-bit surface whose every pixel differs from its neighbours, with alpha varying where it has
// one; other formats stay blank.
cairo_surface_t* patterned(cairo_format_t format, int w, int h, unsigned seed) {
    // The surface is returned even for formats the loop does not fill; the caller owns it and
    // destroys it with cairo_surface_destroy.
    cairo_surface_t* s = cairo_image_surface_create(format, w, h);
    // Only the two 32-bit formats are written, because the loop stores one uint32 per pixel; an
    // RGB16_565 surface keeps the zeroed contents cairo creates it with.
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return s;
    // Flushing before writing the data directly makes cairo finish any drawing it still holds for
    // the surface.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        // Rows start stride bytes apart, and stride may exceed w * 4, so each row is addressed
        // from the start of the data.
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            // Mixes x, y and the seed so that neighbouring pixels differ and two seeds give two
            // different pictures of one size.
            unsigned v = (unsigned(x) * 2654435761u) ^ (unsigned(y) * 40503u) ^ seed;
            // For ARGB32 the top 6 bits of v give alpha from 0x40 up to 0x40 + 63 * 3 = 0xFD, so
            // every pixel is partly see-through but none is clear; RGB24 pixels take 0xFF.
            unsigned a = format == CAIRO_FORMAT_ARGB32 ? 0x40u + (v >> 26) * 3 : 0xFFu;
            // Premultiplied: no channel above alpha.
            unsigned r = (v & 0xFF) * a / 255, g = ((v >> 8) & 0xFF) * a / 255,
                     b = ((v >> 16) & 0xFF) * a / 255;
            // Packs A, R, G, B into one native-endian word, the layout cairo uses for its 32-bit
            // formats.
            row[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    // Tells cairo the pixels were changed outside it, so later cairo drawing reads the new values.
    cairo_surface_mark_dirty(s);
    return s;
}

// The pixels as cairo reads them: RGB24 leaves the top byte undefined.
std::vector<std::uint32_t> pixelsOf(cairo_surface_t* s) {
    // Pending cairo drawing must reach memory before the words are read.
    cairo_surface_flush(s);
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    // With RGB24 the top byte is masked off, so two surfaces with one picture compare equal
    // whatever that byte holds.
    std::uint32_t mask = cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24 ? 0xFFFFFFu : 0xFFFFFFFFu;
    std::vector<std::uint32_t> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.push_back(
                reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) + y * stride)[x] &
                mask);
    // Pixels come out row by row with no stride padding, so index y * w + x addresses pixel (x,
    // y).
    return out;
}

// The region is the union of the boxes, with overlaps merged; the caller destroys it with
// cairo_region_destroy.
cairo_region_t* regionOf(const std::vector<cairo_rectangle_int_t>& boxes) {
    cairo_region_t* r = cairo_region_create();
    for (const auto& b : boxes)
        cairo_region_union_rectangle(r, &b);
    return r;
}

// One copyPixels scenario: source and target formats and pixel sizes, the source's offset (dx, dy)
// on the target, the region to fill in target coordinates, a set-up run on both contexts, and
// whether the copy is expected to happen.
struct Case {
    std::string name;
    cairo_format_t target, source;
    int tw, th, sw, sh, dx, dy;
    std::vector<cairo_rectangle_int_t> region;
    std::function<void(cairo_t*)> setUp; // clip, matrix or group of the context
    bool copies;                         // false: the copy declines and cairo draws
};

// For cases whose context is used just as cairo_create made it.
void noSetUp(cairo_t*) {}

// All boxes go into one path before a single cairo_clip, so the clip is their union; integer boxes
// keep it on whole pixels.
void clipTo(cairo_t* cr, std::initializer_list<cairo_rectangle_t> boxes) {
    for (const auto& b : boxes)
        cairo_rectangle(cr, b.x, b.y, b.width, b.height);
    cairo_clip(cr);
}

} // namespace

// Whatever the copy does, the target ends up as cairo's SOURCE fill of the region leaves it.
TEST(PixelCopyTest, CopiesWhatCairoPaintsOrDeclines) {
    // Where a region reaches beyond the source, cairo's SOURCE fill from a surface pattern writes
    // transparent there (black in RGB24). A copy must therefore clear those pixels too, as in
    // "inside" (source 40x30 at (10, 7) under a full 64x48 region), in both off-edge cases, and in
    // "wholly off", where the source at x = 70 lies entirely right of the target.
    const cairo_format_t rgb = CAIRO_FORMAT_RGB24, argb = CAIRO_FORMAT_ARGB32;
    const std::vector<Case> cases = {
        {"inside", rgb, argb, 64, 48, 40, 30, 10, 7, {{0, 0, 64, 48}}, noSetUp, true},
        {"equal formats", argb, argb, 64, 48, 40, 30, 10, 7, {{12, 9, 20, 15}}, noSetUp, true},
        {"opaque formats", rgb, rgb, 64, 48, 40, 30, 10, 7, {{12, 9, 20, 15}}, noSetUp, true},
        {"off the left and top", rgb, argb, 64, 48, 40, 30, -13, -11, {{0, 0, 64, 48}}, noSetUp, true},
        {"off the right and bottom", rgb, argb, 64, 48, 40, 30, 50, 40, {{-5, -5, 80, 80}}, noSetUp, true},
        {"wholly off", rgb, argb, 64, 48, 40, 30, 70, 0, {{0, 0, 64, 48}}, noSetUp, true},
        {"ragged region",
         rgb,
         argb,
         64,
         48,
         60,
         40,
         2,
         3,
         {{0, 0, 20, 10}, {30, 5, 10, 30}, {5, 20, 50, 4}},
         noSetUp,
         true},
        {"rectangle clips",
         rgb,
         argb,
         64,
         48,
         60,
         40,
         2,
         3,
         {{0, 0, 64, 48}},
         [](cairo_t* cr) {
             // Two separate pixel-aligned rectangles: a clip copyPixels is still expected to
             // handle.
             clipTo(cr, {{4, 4, 20, 30}, {30, 10, 25, 8}});
         },
         true},
        {"a clip and a translation undone",
         rgb,
         argb,
         64,
         48,
         60,
         40,
         2,
         3,
         {{0, 0, 64, 48}},
         [](cairo_t* cr) {
             // The clip is made while translated by (5, 6), so it covers device pixels 5..35 by
             // 6..36. Resetting the matrix leaves that clip but unscaled drawing, which copyPixels
             // is expected to accept.
             cairo_translate(cr, 5, 6);
             clipTo(cr, {{0, 0, 30, 30}});
             cairo_identity_matrix(cr);
         },
         true},
        {"large, shared among threads",
         rgb,
         argb,
         1400,
         900,
         1500,
         1000,
         -40,
         -30,
         {{0, 0, 1400, 900}},
         [](cairo_t* cr) {
             // An L-shaped clip on a 1400x900 target; the 1500x1000 source at (-40, -30) covers
             // all of it.
             clipTo(cr, {{0, 0, 1400, 500}, {100, 500, 1000, 400}});
         },
         true},
        {"a round clip",
         rgb,
         argb,
         64,
         48,
         60,
         40,
         2,
         3,
         {{0, 0, 64, 48}},
         [](cairo_t* cr) {
             // An arc from 0 to 6.3 radians, just over a full turn, is a round clip that no set of
             // rectangles matches, so copyPixels must decline.
             cairo_arc(cr, 30, 20, 15, 0, 6.3);
             cairo_clip(cr);
         },
         false},
        {"a clip off whole pixels",
         rgb,
         argb,
         64,
         48,
         60,
         40,
         2,
         3,
         {{0, 0, 64, 48}},
         [](cairo_t* cr) {
             // Starting at x = 4.5, the clip covers half of pixel column 4, so copyPixels is
             // expected to decline.
             clipTo(cr, {{4.5, 4, 20, 30}});
         },
         false},
        {"a group",
         rgb,
         argb,
         64,
         48,
         60,
         40,
         2,
         3,
         {{0, 0, 64, 48}},
         [](cairo_t* cr) { cairo_push_group(cr); },
         false},
        {"a scale",
         rgb,
         argb,
         64,
         48,
         60,
         40,
         2,
         3,
         {{0, 0, 32, 24}},
         [](cairo_t* cr) { cairo_scale(cr, 2, 2); },
         false},
        {"a conversion", argb, rgb, 64, 48, 60, 40, 2, 3, {{0, 0, 64, 48}}, noSetUp, false},
        {"a conversion to fewer bits",
         CAIRO_FORMAT_RGB16_565,
         argb,
         64,
         48,
         60,
         40,
         2,
         3,
         {{0, 0, 64, 48}},
         noSetUp,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The source has one seed and both targets another, so the targets start identical and
        // differ afterwards only by how they were drawn.
        cairo_surface_t* source = patterned(c.source, c.sw, c.sh, 0x5A5A5A5Au);
        cairo_surface_t* copied = patterned(c.target, c.tw, c.th, 0x12345678u);
        cairo_surface_t* painted = patterned(c.target, c.tw, c.th, 0x12345678u);
        cairo_region_t* region = regionOf(c.region);

        // Cairo's SOURCE fill of the region, then the group (if any) put down.
        auto paint = [&](cairo_t* cr) {
            // The surface pattern is placed at (dx, dy) in user space, so under "a scale" both the
            // offset and the 32x24 region are doubled and cover the 64x48 target.
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(cr, source, c.dx, c.dy);
            for (const auto& b : c.region)
                cairo_rectangle(cr, b.x, b.y, b.width, b.height);
            cairo_fill(cr);
        };
        // A pushed group makes the group target differ from the surface target; popping it and
        // painting puts the group's contents on the surface before the context is destroyed.
        auto finish = [](cairo_t* cr) {
            if (cairo_get_group_target(cr) != cairo_get_target(cr)) {
                cairo_pop_group_to_source(cr);
                cairo_paint(cr);
            }
            cairo_destroy(cr);
        };
        cairo_t* cr = cairo_create(copied);
        c.setUp(cr);
        // The region is in target pixels, while the set-up applies the clip, matrix or group to
        // the context the copy sees.
        bool copies = copyPixels(cr, source, c.dx, c.dy, region);
        EXPECT_EQ(copies, c.copies);
        if (!copies) paint(cr); // what a declined copy leaves to its caller
        finish(cr);
        // The reference target is drawn by cairo alone, with the same set-up, so any clip or group
        // acts on both sides alike.
        cairo_t* ref = cairo_create(painted);
        c.setUp(ref);
        paint(ref);
        finish(ref);

        // pixelsOf reads 32-bit words, which do not match the 16-bit pixels of RGB16_565, so for
        // that case only the declining is checked.
        if (c.target != CAIRO_FORMAT_RGB16_565) {
            EXPECT_EQ(pixelsOf(copied), pixelsOf(painted));
        }
        // Each case frees its region and surfaces before the next one starts.
        cairo_region_destroy(region);
        cairo_surface_destroy(source);
        cairo_surface_destroy(copied);
        cairo_surface_destroy(painted);
    }
}

// Cairo reading the target after a copy sees the copied pixels (it is told they changed).
TEST(PixelCopyTest, CairoReadsWhatWasCopied) {
    cairo_surface_t* source = patterned(CAIRO_FORMAT_RGB24, 16, 16, 1);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 16, 16);
    cairo_t* cr = cairo_create(target);
    // Painting the target blue first means any pixel the copy did not reach, or that cairo does
    // not see as changed, shows up blue in the snapshot.
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_paint(cr);
    cairo_region_t* all = regionOf({{0, 0, 16, 16}});
    // One format, a full region, no clip and no offset: a copy that must happen.
    ASSERT_TRUE(copyPixels(cr, source, 0, 0, all));
    cairo_surface_t* snapshot = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 16, 16);
    cairo_t* sc = cairo_create(snapshot);
    // The target is read back through cairo as a source, so the snapshot shows what cairo takes
    // the target to hold after copyPixels.
    cairo_set_source_surface(sc, target, 0, 0);
    cairo_paint(sc);
    cairo_destroy(sc);
    EXPECT_EQ(pixelsOf(snapshot), pixelsOf(source));
    cairo_region_destroy(all);
    cairo_destroy(cr);
    cairo_surface_destroy(snapshot);
    cairo_surface_destroy(target);
    cairo_surface_destroy(source);
}

// A colour over a backdrop in one pass leaves, to the bit, what cairo leaves when it paints the
// backdrop (SOURCE) and fills the colour over it, for any colour and alpha; it declines where a
// copy declines.
TEST(PixelCopyTest, VeilsWhatCairoVeilsOrDeclines) {
    const struct {
        std::string name;
        cairo_format_t format;
        int w, h;
        std::vector<cairo_rectangle_int_t> region;
        std::function<void(cairo_t*)> setUp;
        bool veils;
    } cases[] = {
        {"whole", CAIRO_FORMAT_RGB24, 64, 48, {{0, 0, 64, 48}}, noSetUp, true},
        {"with alpha", CAIRO_FORMAT_ARGB32, 64, 48, {{3, 4, 50, 30}}, noSetUp, true},
        {"ragged region",
         CAIRO_FORMAT_RGB24,
         64,
         48,
         {{0, 0, 20, 10}, {30, 5, 10, 30}, {5, 20, 50, 4}},
         noSetUp,
         true},
        {"rectangle clips",
         CAIRO_FORMAT_RGB24,
         64,
         48,
         {{0, 0, 64, 48}},
         [](cairo_t* cr) {
             clipTo(cr, {{4, 4, 20, 30}, {30, 10, 25, 8}});
         },
         true},
        {"large, shared among threads",
         CAIRO_FORMAT_RGB24,
         1400,
         900,
         {{0, 0, 1400, 900}},
         [](cairo_t* cr) {
             clipTo(cr, {{0, 0, 1400, 500}, {100, 500, 1000, 400}});
         },
         true},
        {"a group",
         CAIRO_FORMAT_RGB24,
         64,
         48,
         {{0, 0, 64, 48}},
         [](cairo_t* cr) { cairo_push_group(cr); },
         false},
        {"a scale",
         CAIRO_FORMAT_RGB24,
         64,
         48,
         {{0, 0, 32, 24}},
         [](cairo_t* cr) { cairo_scale(cr, 2, 2); },
         false},
    };
    // The alphas run from 0 to 1, with a tiny 0.013 and non-grey colours among them, so rounding
    // at each alpha and the no-op alpha 0 are compared with cairo to the bit.
    const struct {
        double r, g, b, a;
    } colors[] = {{0, 0, 0, 0.6},  {0, 0, 0, 0.013},       {0, 0, 0, 0.5},      {0, 0, 0, 1},
                  {1, 1, 1, 0.35}, {1, 0.176, 0.333, 0.7}, {0.2, 0.4, 0.9, 0.0}};
    for (const auto& c : cases)
        for (const auto& color : colors) {
            SCOPED_TRACE(c.name + " alpha " + std::to_string(color.a));
            cairo_surface_t* backdrop = patterned(c.format, c.w, c.h, 0x5A5A5A5Au);
            cairo_surface_t* veiled = patterned(c.format, c.w, c.h, 0x12345678u);
            cairo_surface_t* painted = patterned(c.format, c.w, c.h, 0x12345678u);
            cairo_region_t* region = regionOf(c.region);
            // One path serves both fills: fill_preserve keeps the region path after the SOURCE
            // copy of the backdrop at (0, 0), and the OVER fill of the colour then clears it.
            auto paint = [&](cairo_t* cr) {
                for (const auto& b : c.region)
                    cairo_rectangle(cr, b.x, b.y, b.width, b.height);
                cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                cairo_set_source_surface(cr, backdrop, 0, 0);
                cairo_fill_preserve(cr);
                cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
                cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
                cairo_fill(cr);
            };
            auto finish = [](cairo_t* cr) {
                if (cairo_get_group_target(cr) != cairo_get_target(cr)) {
                    cairo_pop_group_to_source(cr);
                    cairo_paint(cr);
                }
                cairo_destroy(cr);
            };
            cairo_t* cr = cairo_create(veiled);
            c.setUp(cr);
            // veilPixels takes the colour as separate doubles and the region in target pixels, the
            // same ones the reference paint uses.
            bool veils = veilPixels(cr, backdrop, color.r, color.g, color.b, color.a, region);
            EXPECT_EQ(veils, c.veils);
            if (!veils) paint(cr);
            finish(cr);
            cairo_t* ref = cairo_create(painted);
            c.setUp(ref);
            paint(ref);
            finish(ref);
            // EXPECT_TRUE with == reports only the traced case on failure, not the two full pixel
            // lists.
            EXPECT_TRUE(pixelsOf(veiled) == pixelsOf(painted));
            cairo_region_destroy(region);
            cairo_surface_destroy(backdrop);
            cairo_surface_destroy(veiled);
            cairo_surface_destroy(painted);
        }
}

// Moved pixels land where they were moved to within the box, and what nothing moved into keeps its
// pixels: a small box on the calling thread, large ones shared among the threads, every direction.
TEST(PixelCopyTest, MovesPixelsWithinTheBox) {
    const struct {
        const char* name;
        cairo_rectangle_int_t box;
        int dx, dy;
    } cases[] = {
        {"small, up", {3, 5, 40, 30}, 0, -4},
        {"up", {10, 6, 600, 500}, 0, -37},
        {"down", {10, 6, 600, 500}, 0, 41},
        {"left", {0, 0, 640, 520}, -29, 0},
        {"right", {5, 9, 620, 480}, 33, 0},
        {"diagonally", {5, 9, 620, 480}, -7, 12},
        {"further than the box", {5, 9, 100, 80}, 0, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cairo_surface_t* s = patterned(CAIRO_FORMAT_RGB24, 640, 520, 7);
        const auto before = pixelsOf(s);
        // The box is in surface pixels, and dx, dy move its pixels within it on this one surface.
        movePixels(s, c.box, c.dx, c.dy);
        const auto after = pixelsOf(s);
        auto inBox = [&](int x, int y) {
            return x >= c.box.x && y >= c.box.y && x < c.box.x + c.box.width && y < c.box.y + c.box.height;
        };
        size_t wrong = 0;
        for (int y = 0; y < 520; ++y)
            for (int x = 0; x < 640; ++x) {
                // A pixel takes a moved value only when both it and its source (x - dx, y - dy)
                // lie in the box. For example, in "small, up" the box holds rows 5..34 and dy is
                // -4, so row 31 would come from row 35, outside the box, and keeps its old pixel.
                bool moved = inBox(x, y) && inBox(x - c.dx, y - c.dy);
                std::uint32_t expected =
                    moved ? before[size_t((y - c.dy) * 640 + x - c.dx)] : before[size_t(y * 640 + x)];
                // Mismatches are counted rather than asserted one by one, so a failing case gives
                // one message.
                wrong += after[size_t(y * 640 + x)] != expected;
            }
        EXPECT_EQ(wrong, 0u);
        cairo_surface_destroy(s);
    }
}

#pragma once

#include <cairo.h>

namespace ui {

// Copies the pixels of the image surface `source`, its top-left corner placed at device pixel
// (dx, dy) of the context's target, into `region` (device pixels of the target) less what the
// context clips away: what cairo's SOURCE operator paints there, at memory speed (large copies
// are shared among a few threads). It works with whole pixels only: it declines (returns false,
// having drawn nothing) when the context draws into a group, its matrix is not the identity, its
// clip is not whole-pixel rectangles, either surface is not a plain image surface, or the formats
// need a conversion (only equal 32-bit formats, or ARGB32 into RGB24, are copied). Then the
// caller draws with cairo. Clears the context's current path.
bool copyPixels(cairo_t* cr, cairo_surface_t* source, int dx, int dy, const cairo_region_t* region);

// A see-through colour over still content: puts the colour (not premultiplied) over the pixels
// of `backdrop` (a surface of the target's size and place) into `region` less what the context
// clips away, in one pass among a few threads: what cairo's SOURCE paint of the backdrop followed
// by an OVER fill of the colour leaves, to the bit. Declines as copyPixels does.
bool veilPixels(cairo_t* cr, cairo_surface_t* backdrop, double red, double green, double blue, double alpha,
                const cairo_region_t* region);

// Moves the pixels of `box` in an image surface by (dx, dy), within the box: what lands outside it
// is dropped, and the part of the box that nothing moved into keeps its pixels.
void movePixels(cairo_surface_t* surface, const cairo_rectangle_int_t& box, int dx, int dy);

} // namespace ui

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

} // namespace ui

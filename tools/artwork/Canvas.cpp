/*
 * Keeps a cairo ARGB32 image at pixelScale pixels per point, with the context prescaled so that
 * drawings work in points, and writes it out as a PNG. shadow renders a caller's path into a
 * padded 8-bit alpha mask under the canvas's current matrix. It softens the mask with three
 * horizontal and three vertical boxBlur passes, then paints the colour through it in device
 * pixels. roundedRect builds the rounded sub-paths that the drawings fill, clip and shade.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessaly::artwork {

namespace {

// One box-blur pass along rows (stride 1) or columns (stride = row length) of an 8-bit mask.
void boxBlur(std::vector<float>& data, int width, int height, int radius, bool horizontal) {
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    // A horizontal pass walks each row with stride 1, and a vertical pass walks each column,
    // stepping one whole row per sample.
    const int step = horizontal ? 1 : width;
    std::vector<float> line(length);
    for (int l = 0; l < lines; ++l) {
        float* base = data.data() + (horizontal ? l * width : l);
        // The line is copied first, because the loop below writes results over samples that the
        // sliding window still has to read.
        for (int i = 0; i < length; ++i)
            line[i] = base[i * step];
        const float norm = 1.0f / float(2 * radius + 1);
        float sum = 0;
        // The first window is centred on sample 0, with samples past either end repeated from the
        // edge.
        for (int i = -radius; i <= radius; ++i)
            sum += line[std::clamp(i, 0, length - 1)];
        for (int i = 0; i < length; ++i) {
            base[i * step] = sum * norm;
            sum += line[std::min(i + radius + 1, length - 1)] - line[std::max(i - radius, 0)];
        }
    }
}

} // namespace

Canvas::Canvas(double widthPoints, double heightPoints)
    : widthPoints_(widthPoints), heightPoints_(heightPoints),
      pixelWidth_(int(std::lround(widthPoints * pixelScale))),
      pixelHeight_(int(std::lround(heightPoints * pixelScale))),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth_, pixelHeight_)),
      cr_(cairo_create(surface_)) {
    cairo_scale(cr_, pixelScale, pixelScale);
}

Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

void Canvas::shadow(const std::function<void(cairo_t*)>& shape, double radius, double dx, double dy, double r,
                    double g, double b, double a) {
    // The mask reaches beyond the canvas by three radii, so that shapes lying partly outside still
    // blur into it as they would on a larger picture.
    const int pad = int(std::ceil(3 * radius * pixelScale)) + 1;
    const int width = pixelWidth_ + 2 * pad, height = pixelHeight_ + 2 * pad;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t* mc = cairo_create(mask);
    // The pad shift makes mask pixel (pad, pad) match canvas pixel (0, 0). Copying the canvas's
    // matrix, scale and any caller translation, then lets the shape land where it would on the
    // canvas.
    cairo_translate(mc, pad, pad);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr_, &matrix);
    cairo_transform(mc, &matrix);
    cairo_translate(mc, dx, dy);
    shape(mc);
    cairo_set_source_rgba(mc, 0, 0, 0, 1);
    cairo_fill(mc);
    cairo_destroy(mc);
    cairo_surface_flush(mask);

    // Three box passes each way come close to a gaussian of the given radius.
    const int stride = cairo_image_surface_get_stride(mask);
    unsigned char* bytes = cairo_image_surface_get_data(mask);
    std::vector<float> values(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            values[size_t(y) * width + x] = bytes[y * stride + x];
    // A 1.5-point radius gives 1.5 × 2 / 1.7 ≈ 1.76, which rounds to a box radius of 2, a
    // five-pixel window; the radius never drops below 1.
    const int box = std::max(1, int(std::lround(radius * pixelScale / 1.7)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(values, width, height, box, true);
        boxBlur(values, width, height, box, false);
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bytes[y * stride + x] =
                (unsigned char)std::clamp(std::lround(values[size_t(y) * width + x]), 0L, 255L);
    cairo_surface_mark_dirty(mask);

    cairo_save(cr_);
    // Under the identity matrix, the offset of minus pad is in device pixels, so the padded mask
    // lines up with the canvas. Save and restore return the caller's matrix and source, and the
    // clip still limits the paint.
    cairo_identity_matrix(cr_);
    cairo_set_source_rgba(cr_, r, g, b, a);
    cairo_mask_surface(cr_, mask, -pad, -pad);
    cairo_restore(cr_);
    cairo_surface_destroy(mask);
}

bool Canvas::writePng(const std::string& path) const {
    cairo_surface_flush(surface_);
    return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius) {
    roundedRect(cr, x, y, w, h, radius, radius);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double topRadius, double bottomRadius) {
    // Each radius is limited to half the width and half the height, so a 10 by 30 rectangle asked
    // for radius 8 gets 5.
    const double t = std::min({topRadius, w / 2, h / 2});
    const double b = std::min({bottomRadius, w / 2, h / 2});
    // A new sub-path keeps the shape from joining the current point, so several shapes can share
    // one path and one fill, as the pause glyph's bars do.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - t, y + t, t, -M_PI / 2, 0);
    cairo_arc(cr, x + w - b, y + h - b, b, 0, M_PI / 2);
    cairo_arc(cr, x + b, y + h - b, b, M_PI / 2, M_PI);
    cairo_arc(cr, x + t, y + t, t, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

} // namespace tessaly::artwork

#include "ui/PixelCopy.h"

#include "ui/WorkerThreads.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace ui {

namespace {

// Below this many bytes a copy stays on the calling thread: waking helpers costs more.
constexpr size_t sharedCopyBytes = size_t(1) << 20;
// Rows a band handed to one thread holds at least.
constexpr int bandRows = 32;

// A run of rows of one rectangle: `rows` rows of `bytes` bytes.
struct Band {
    unsigned char* to;
    const unsigned char* from;
    int toStride, fromStride, bytes, rows;
};

void copyBand(const Band& b) {
    for (int y = 0; y < b.rows; ++y)
        std::memcpy(b.to + std::ptrdiff_t(y) * b.toStride, b.from + std::ptrdiff_t(y) * b.fromStride,
                    size_t(b.bytes));
}

bool plainImage(cairo_surface_t* s) {
    if (cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
        return false;
    double ox, oy, sx, sy;
    cairo_surface_get_device_offset(s, &ox, &oy);
    cairo_surface_get_device_scale(s, &sx, &sy);
    return ox == 0 && oy == 0 && sx == 1 && sy == 1 && cairo_image_surface_get_data(s);
}

// The pixels the context may paint, as a region; null when its clip is not whole-pixel
// rectangles. Clipping to the target's extents first makes an unclipped context's clip a list.
cairo_region_t* clipRegion(cairo_t* cr, int width, int height) {
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    cairo_restore(cr);
    cairo_region_t* region = nullptr;
    if (list->status == CAIRO_STATUS_SUCCESS) {
        region = cairo_region_create();
        for (int i = 0; i < list->num_rectangles && region; ++i) {
            const cairo_rectangle_t& r = list->rectangles[i];
            auto whole = [](double v) { return v == std::floor(v); };
            if (!whole(r.x) || !whole(r.y) || !whole(r.width) || !whole(r.height)) {
                cairo_region_destroy(region);
                region = nullptr;
                break;
            }
            cairo_rectangle_int_t box{int(r.x), int(r.y), int(r.width), int(r.height)};
            cairo_region_union_rectangle(region, &box);
        }
    }
    cairo_rectangle_list_destroy(list);
    return region;
}

} // namespace

bool copyPixels(cairo_t* cr, cairo_surface_t* source, int dx, int dy, const cairo_region_t* region) {
    cairo_new_path(cr);
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_get_group_target(cr) != target || !plainImage(target) || !plainImage(source)) return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || m.x0 != 0 || m.y0 != 0) return false;
    cairo_format_t to = cairo_image_surface_get_format(target), from = cairo_image_surface_get_format(source);
    bool wordCopy = (to == from && (to == CAIRO_FORMAT_ARGB32 || to == CAIRO_FORMAT_RGB24)) ||
                    (to == CAIRO_FORMAT_RGB24 && from == CAIRO_FORMAT_ARGB32);
    if (!wordCopy) return false;
    int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
    cairo_region_t* area = clipRegion(cr, tw, th);
    if (!area) return false;
    // What is asked for; where the source does not reach, SOURCE leaves nothing.
    cairo_region_intersect(area, const_cast<cairo_region_t*>(region));
    cairo_rectangle_int_t placed{dx, dy, cairo_image_surface_get_width(source),
                                 cairo_image_surface_get_height(source)};
    cairo_region_t* beyond = cairo_region_copy(area);
    cairo_region_subtract_rectangle(beyond, &placed);
    cairo_region_intersect_rectangle(area, &placed);

    cairo_surface_flush(source);
    cairo_surface_flush(target);
    unsigned char* toData = cairo_image_surface_get_data(target);
    const unsigned char* fromData = cairo_image_surface_get_data(source);
    int toStride = cairo_image_surface_get_stride(target),
        fromStride = cairo_image_surface_get_stride(source);
    std::vector<Band> bands;
    size_t bytes = 0;
    int n = cairo_region_num_rectangles(area);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(area, i, &r);
        bytes += size_t(r.width) * size_t(r.height) * 4;
        for (int y = 0; y < r.height; y += bandRows)
            bands.push_back(
                {toData + std::ptrdiff_t(r.y + y) * toStride + std::ptrdiff_t(r.x) * 4,
                 fromData + std::ptrdiff_t(r.y - dy + y) * fromStride + std::ptrdiff_t(r.x - dx) * 4,
                 toStride, fromStride, r.width * 4, std::min(bandRows, r.height - y)});
    }
    for (int i = 0; i < cairo_region_num_rectangles(beyond); ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(beyond, i, &r);
        for (int y = r.y; y < r.y + r.height; ++y)
            std::memset(toData + std::ptrdiff_t(y) * toStride + std::ptrdiff_t(r.x) * 4, 0,
                        size_t(r.width) * 4);
    }
    if (bytes >= sharedCopyBytes) {
        WorkerThreads::shared().run(bands.size(), [&](size_t i) { copyBand(bands[i]); });
    } else {
        for (const Band& b : bands)
            copyBand(b);
    }
    cairo_region_union(area, beyond);
    for (int i = 0; i < cairo_region_num_rectangles(area); ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(area, i, &r);
        cairo_surface_mark_dirty_rectangle(target, r.x, r.y, r.width, r.height);
    }
    cairo_region_destroy(beyond);
    cairo_region_destroy(area);
    return true;
}

} // namespace ui

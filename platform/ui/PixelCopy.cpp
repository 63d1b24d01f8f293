#include "ui/PixelCopy.h"

#include "ui/DeviceSpace.h"
#include "ui/WorkerThreads.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ui {

namespace {

// Below this many bytes a copy stays on the calling thread: waking helpers costs more.
constexpr size_t sharedCopyBytes = size_t(1) << 20;
// Rows a band handed to one thread holds at least.
constexpr int bandRows = 32;

// A run of rows of one rectangle: `rows` rows of `bytes` bytes.
struct Band {
    std::uint8_t* to;
    const std::uint8_t* from;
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

// The target pixels a copy of `source` placed at (dx, dy) may write: the region less what the
// context clips away, split into what the source covers (`area`) and what it does not
// (`beyond`). False when the context or the surfaces rule out a plain copy.
bool copyArea(cairo_t* cr, cairo_surface_t* source, int dx, int dy, const cairo_region_t* region,
              cairo_region_t*& area, cairo_region_t*& beyond) {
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
    area = clipRegion(cr, tw, th);
    if (!area) return false;
    // What is asked for; where the source does not reach, SOURCE leaves nothing.
    cairo_region_intersect(area, const_cast<cairo_region_t*>(region));
    cairo_rectangle_int_t placed{dx, dy, cairo_image_surface_get_width(source),
                                 cairo_image_surface_get_height(source)};
    beyond = cairo_region_copy(area);
    cairo_region_subtract_rectangle(beyond, &placed);
    cairo_region_intersect_rectangle(area, &placed);
    cairo_surface_flush(source);
    cairo_surface_flush(target);
    return true;
}

// The bands of rows of `rows` rows each that copy `area` of the source placed at (dx, dy).
std::vector<Band> bandsOf(cairo_surface_t* target, cairo_surface_t* source, int dx, int dy,
                          const cairo_region_t* area, int rows, size_t& bytes) {
    unsigned char* toData = cairo_image_surface_get_data(target);
    const unsigned char* fromData = cairo_image_surface_get_data(source);
    int toStride = cairo_image_surface_get_stride(target),
        fromStride = cairo_image_surface_get_stride(source);
    std::vector<Band> bands;
    bytes = 0;
    int n = cairo_region_num_rectangles(area);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(area, i, &r);
        bytes += size_t(r.width) * size_t(r.height) * 4;
        for (int y = 0; y < r.height; y += rows)
            bands.push_back(
                {toData + std::ptrdiff_t(r.y + y) * toStride + std::ptrdiff_t(r.x) * 4,
                 fromData + std::ptrdiff_t(r.y - dy + y) * fromStride + std::ptrdiff_t(r.x - dx) * 4,
                 toStride, fromStride, r.width * 4, std::min(rows, r.height - y)});
    }
    return bands;
}

void clearBeyond(cairo_surface_t* target, const cairo_region_t* beyond) {
    unsigned char* toData = cairo_image_surface_get_data(target);
    int toStride = cairo_image_surface_get_stride(target);
    for (int i = 0; i < cairo_region_num_rectangles(beyond); ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(beyond, i, &r);
        for (int y = r.y; y < r.y + r.height; ++y)
            std::memset(toData + std::ptrdiff_t(y) * toStride + std::ptrdiff_t(r.x) * 4, 0,
                        size_t(r.width) * 4);
    }
}

void markDirty(cairo_surface_t* target, cairo_region_t* area, const cairo_region_t* beyond) {
    cairo_region_union(area, beyond);
    for (int i = 0; i < cairo_region_num_rectangles(area); ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(area, i, &r);
        cairo_surface_mark_dirty_rectangle(target, r.x, r.y, r.width, r.height);
    }
}

} // namespace

bool copyPixels(cairo_t* cr, cairo_surface_t* source, int dx, int dy, const cairo_region_t* region) {
    cairo_region_t *area = nullptr, *beyond = nullptr;
    if (!copyArea(cr, source, dx, dy, region, area, beyond)) return false;
    cairo_surface_t* target = cairo_get_target(cr);
    size_t bytes = 0;
    std::vector<Band> bands = bandsOf(target, source, dx, dy, area, bandRows, bytes);
    clearBeyond(target, beyond);
    if (bytes >= sharedCopyBytes) {
        WorkerThreads::shared().run(bands.size(), [&](size_t i) { copyBand(bands[i]); });
    } else {
        for (const Band& b : bands)
            copyBand(b);
    }
    markDirty(target, area, beyond);
    cairo_region_destroy(beyond);
    cairo_region_destroy(area);
    return true;
}

namespace {

// The premultiplied pixel that cairo's OVER of the colour puts on a transparent one: the colour
// as cairo's compositing reads it.
std::uint32_t premultiplied(double red, double green, double blue, double alpha) {
    cairo_surface_t* one = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* c = cairo_create(one);
    cairo_set_source_rgba(c, red, green, blue, alpha);
    cairo_rectangle(c, 0, 0, 1, 1);
    cairo_fill(c);
    cairo_destroy(c);
    cairo_surface_flush(one);
    std::uint32_t pixel = *reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(one));
    cairo_surface_destroy(one);
    return pixel;
}

// One pixel of `veilBand`: two channels a word at a time.
inline std::uint32_t veiled(std::uint32_t p, std::uint32_t keep, std::uint32_t color) {
    std::uint32_t rb = (p & 0x00FF00FFu) * keep + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    std::uint32_t ag = ((p >> 8) & 0x00FF00FFu) * keep + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return (rb | ag) + color;
}

// One band of rows: `to` = `color` OVER `from`, in the arithmetic of cairo's compositing: each
// channel c + d × (255 − a) / 255, rounded as pixman rounds (no channel overflows: c ≤ a).
void veilBand(const Band& b, std::uint32_t color) {
    const std::uint32_t keep = 255 - (color >> 24);
    const int pixels = b.bytes / 4;
    for (int y = 0; y < b.rows; ++y) {
        auto* to = reinterpret_cast<std::uint32_t*>(b.to + std::ptrdiff_t(y) * b.toStride);
        const auto* from = reinterpret_cast<const std::uint32_t*>(b.from + std::ptrdiff_t(y) * b.fromStride);
        int x = 0;
#if defined(__SSE2__)
        // Four pixels at a time, each channel in a 16-bit lane.
        const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(0x80);
        const __m128i factor = _mm_set1_epi16(short(keep)), add = _mm_set1_epi32(int(color));
        auto scale = [&](__m128i lanes) {
            __m128i t = _mm_add_epi16(_mm_mullo_epi16(lanes, factor), half);
            return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
        };
        for (; x + 4 <= pixels; x += 4) {
            __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
            __m128i low = scale(_mm_unpacklo_epi8(p, zero)), high = scale(_mm_unpackhi_epi8(p, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x),
                             _mm_add_epi8(_mm_packus_epi16(low, high), add));
        }
#endif
        for (; x < pixels; ++x)
            to[x] = veiled(from[x], keep, color);
    }
}

} // namespace

bool veilPixels(cairo_t* cr, cairo_surface_t* backdrop, double red, double green, double blue, double alpha,
                const cairo_region_t* region) {
    cairo_region_t *area = nullptr, *beyond = nullptr;
    if (!copyArea(cr, backdrop, 0, 0, region, area, beyond)) return false;
    cairo_surface_t* target = cairo_get_target(cr);
    size_t bytes = 0;
    std::vector<Band> bands = bandsOf(target, backdrop, 0, 0, area, bandRows, bytes);
    clearBeyond(target, beyond);
    const std::uint32_t color = premultiplied(red, green, blue, alpha);
    if (bytes >= sharedCopyBytes) {
        WorkerThreads::shared().run(bands.size(), [&](size_t i) { veilBand(bands[i], color); });
    } else {
        for (const Band& b : bands)
            veilBand(b, color);
    }
    // Where the backdrop does not reach, SOURCE left nothing for the colour to go over.
    if (!cairo_region_is_empty(beyond)) {
        cairo_save(cr);
        addRegion(cr, beyond);
        cairo_set_source_rgba(cr, red, green, blue, alpha);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    markDirty(target, area, beyond);
    cairo_region_destroy(beyond);
    cairo_region_destroy(area);
    return true;
}

void movePixels(cairo_surface_t* surface, const cairo_rectangle_int_t& box, int dx, int dy) {
    int x0 = std::max(box.x, box.x + dx), x1 = std::min(box.x + box.width, box.x + box.width + dx);
    int y0 = std::max(box.y, box.y + dy), y1 = std::min(box.y + box.height, box.y + box.height + dy);
    if (x1 <= x0 || y1 <= y0) return;
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Rows `first` to `end` of the columns `left` to `right`, in the order that reads each row
    // before it is written over.
    auto move = [&](int first, int end, int left, int right) {
        for (int i = 0; i < end - first; ++i) {
            int y = dy > 0 ? end - 1 - i : first + i;
            std::memmove(data + std::ptrdiff_t(y) * stride + std::ptrdiff_t(left) * 4,
                         data + std::ptrdiff_t(y - dy) * stride + std::ptrdiff_t(left - dx) * 4,
                         size_t(right - left) * 4);
        }
    };
    const size_t bytes = size_t(x1 - x0) * 4 * size_t(y1 - y0);
    if (bytes < sharedCopyBytes || (dx != 0 && dy != 0)) {
        move(y0, y1, x0, x1);
    } else if (dy == 0) {
        // Sideways each row moves within itself: bands of rows are shared among the threads.
        int bands = (y1 - y0 + bandRows - 1) / bandRows;
        WorkerThreads::shared().run(size_t(bands), [&](size_t i) {
            int first = y0 + int(i) * bandRows;
            move(first, std::min(y1, first + bandRows), x0, x1);
        });
    } else {
        // Up or down each column moves within itself: strips of columns are shared.
        constexpr int strips = 8;
        int width = (x1 - x0 + strips - 1) / strips;
        WorkerThreads::shared().run(size_t(strips), [&](size_t i) {
            int left = x0 + int(i) * width, right = std::min(x1, left + width);
            if (right > left) move(y0, y1, left, right);
        });
    }
    cairo_surface_mark_dirty_rectangle(surface, x0, y0, x1 - x0, y1 - y0);
}

} // namespace ui

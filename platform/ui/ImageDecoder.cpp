/*
 * Decodes picture files with gdk-pixbuf after checking the file type, the file size and the
 * header's dimensions, and reports each refusal as an ImageDecodeFailure. The decoded pixbuf is
 * turned upright, converted to a premultiplied cairo surface and wrapped in an Image.
 * decodeInBackground runs decode on its own queue and posts the result to the main queue. It
 * checks the shared Request before decoding and again before calling done.
 */
#include "ui/ImageDecoder.h"

#include "foundation/DispatchQueue.h"
#include "ui/Image.h"
#include "ui/ImagePixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <system_error>

namespace ui {

namespace {

// One picture at a time: a large one takes its memory only while it is decoded.
foundation::DispatchQueue& decodingQueue() {
    static auto* queue = new foundation::DispatchQueue("ui.image-decoding");
    return *queue;
}

// The pixbuf's pixels as a cairo surface (premultiplied; without alpha when it has none).
cairo_surface_t* surfaceFrom(GdkPixbuf* pixbuf) {
    int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
    bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
    // Without alpha the surface is RGB24, whose top byte cairo ignores; 255 is still written
    // there.
    cairo_surface_t* s = cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return s;
    unsigned char* dst = cairo_image_surface_get_data(s);
    int dstStride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        const guchar* p = src + size_t(y) * size_t(stride);
        auto* row = reinterpret_cast<std::uint32_t*>(dst + size_t(y) * size_t(dstStride));
        for (int x = 0; x < w; ++x, p += channels) {
            std::uint32_t a = alpha ? p[3] : 255;
            // Premultiplied with rounding: red 200 at alpha 128 gives (200·128+127)/255 = 100; the
            // pixel is packed as A, R, G, B in a native 32-bit word, which is cairo's layout.
            auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

} // namespace

DecodedImage ImageDecoder::decode(const std::string& path, Size size, double scale) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    // A missing path, or one that is not a regular file such as a directory, counts as missing.
    if (ec || !std::filesystem::is_regular_file(status)) return {nullptr, ImageDecodeFailure::missing};
    auto bytes = std::filesystem::file_size(path, ec);
    if (ec) return {nullptr, ImageDecodeFailure::missing};
    if (bytes > maximumFileSize) return {nullptr, ImageDecodeFailure::tooLarge};

    // The header alone: the dimensions decide before any pixel is decoded.
    int width = 0, height = 0;
    if (!gdk_pixbuf_get_file_info(path.c_str(), &width, &height) || width <= 0 || height <= 0)
        return {nullptr, ImageDecodeFailure::notAnImage};
    // Multiplied as doubles so that large dimensions cannot overflow int: 10000×8000 is 80 million
    // pixels, above 8192² (about 67 million), so it is refused.
    if (double(width) * double(height) > maximumPixels) return {nullptr, ImageDecodeFailure::tooLarge};

    // The smallest size that still covers the place it is shown in, in the picture's proportions.
    double wanted = std::max(size.width * scale / width, size.height * scale / height);
    // A 4000×3000 picture for 100×100 points at scale 2 gives wanted = max(200/4000, 200/3000) ≈
    // 0.067, so it decodes at 267×200 and covers 200×200. k is capped at 1 so a picture is never
    // enlarged, and a zero target size keeps the full size.
    double k = wanted > 0 ? std::min(1.0, wanted) : 1.0;
    int w = std::max(1, int(std::lround(width * k))), h = std::max(1, int(std::lround(height * k)));
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_scale(path.c_str(), w, h, FALSE, &error);
    if (!pixbuf) {
        if (error) g_error_free(error);
        return {nullptr, ImageDecodeFailure::notAnImage};
    }
    // Pictures turned by their camera are shown upright.
    GdkPixbuf* upright = gdk_pixbuf_apply_embedded_orientation(pixbuf);
    // The turned pixbuf holds its own reference, so the original is released here and the turned
    // one after conversion.
    g_object_unref(pixbuf);
    cairo_surface_t* surface = upright ? surfaceFrom(upright) : nullptr;
    if (upright) g_object_unref(upright);
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        if (surface) cairo_surface_destroy(surface);
        return {nullptr, ImageDecodeFailure::notAnImage};
    }
    return {std::make_shared<Image>(std::make_shared<ImagePixels>(surface), scale > 0 ? scale : 1),
            ImageDecodeFailure::none};
}

std::shared_ptr<ImageDecoder::Request>
ImageDecoder::decodeInBackground(const std::string& path, Size size, double scale,
                                 std::function<void(DecodedImage)> done) {
    auto request = std::make_shared<Request>();
    decodingQueue().async([request, path, size, scale, done = std::move(done)]() mutable {
        // A request cancelled before its turn skips the decode entirely.
        if (request->isCancelled()) return;
        auto result = std::make_shared<DecodedImage>(decode(path, size, scale));
        foundation::DispatchQueue::main().async([request, result, done = std::move(done)] {
            // Checked again on the main queue, so a cancel that arrives during the decode still
            // keeps done from running.
            if (!request->isCancelled()) done(std::move(*result));
        });
    });
    return request;
}

} // namespace ui

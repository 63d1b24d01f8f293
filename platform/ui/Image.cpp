/*
 * Builds Images over shared ImagePixels from PNG files, from raw premultiplied pixels or from
 * named bundle assets. Named lookups go through a process-wide map that also keeps misses as null,
 * so each name is searched once until clearCache. resizable returns a new Image over the same
 * ImagePixels with cap insets added. ImagePixels checks opacity when it is made and builds its
 * half-size level on demand.
 */
#include "ui/Image.h"

#include "ui/ImagePixels.h"
#include "ui/Screen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

namespace ui {

namespace {

std::map<std::string, std::shared_ptr<Image>>& cache() {
    static std::map<std::string, std::shared_ptr<Image>> images;
    return images;
}

} // namespace

bool surfaceIsOpaque(cairo_surface_t* s) {
    // RGB24 has no alpha, so it is opaque without reading pixels; otherwise the top byte of each
    // native 32-bit ARGB32 word is alpha, and any value but 0xFF makes the image not opaque.
    if (cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24) return true;
    // Flushed so that pending cairo drawing is in the data before it is read.
    cairo_surface_flush(s);
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x)
            if ((row[x] >> 24) != 0xFF) return false;
    }
    return true;
}

ImagePixels::ImagePixels(cairo_surface_t* s) : surface(s), opaque(surfaceIsOpaque(s)) {}

ImagePixels::~ImagePixels() {
    cairo_surface_destroy(surface);
}

const ImagePixels& ImagePixels::halved() const {
    if (halved_) return *halved_;
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    // Rounded up, with at least one pixel: 5×1 halves to 3×1, not 2×0.
    int hw = std::max(1, (w + 1) / 2), hh = std::max(1, (h + 1) / 2);
    cairo_surface_t* half = cairo_image_surface_create(cairo_image_surface_get_format(surface), hw, hh);
    cairo_t* cr = cairo_create(half);
    cairo_scale(cr, double(hw) / w, double(hh) / h);
    cairo_set_source_surface(cr, surface, 0, 0);
    // PAD keeps edge pixels from blending with the transparent area outside the surface, and
    // SOURCE writes the result instead of blending it onto the new surface.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    halved_ = std::make_unique<ImagePixels>(half);
    return *halved_;
}

Image::Image(std::shared_ptr<ImagePixels> pixels, double scale) : pixels_(std::move(pixels)), scale_(scale) {}

std::string Image::bundlePath() {
    // A set, non-empty environment variable wins; otherwise the executable is found through
    // /proc/self/exe, and if that fails the relative path "resources" is used.
    if (const char* env = std::getenv("TESSALY_BUNDLE"); env && *env) return env;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "resources";
    // An executable at <dir>/bin/app gives <dir>/resources.
    return (exe.parent_path().parent_path() / "resources").string();
}

std::shared_ptr<Image> Image::fromFile(const std::string& path, double scale) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return std::make_shared<Image>(std::make_shared<ImagePixels>(s), scale);
}

std::shared_ptr<Image> Image::fromPixels(int pixelWidth, int pixelHeight, const unsigned* argb,
                                         double scale) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);
    int stride = cairo_image_surface_get_stride(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < pixelHeight; ++y)
        std::memcpy(data + y * stride, argb + size_t(y) * size_t(pixelWidth), size_t(pixelWidth) * 4);
    cairo_surface_mark_dirty(s);
    return std::make_shared<Image>(std::make_shared<ImagePixels>(s), scale);
}

std::shared_ptr<Image> Image::named(const std::string& name) {
    auto& images = cache();
    if (auto it = images.find(name); it != images.end()) return it->second;
    std::filesystem::path dir = std::filesystem::path(bundlePath()) / "Assets";
    int screen = std::max(1, int(std::lround(Screen::main().scale())));
    int order[] = {screen, 1, 2, 3};
    std::shared_ptr<Image> image;
    for (int s : order) {
        std::string file = s == 1 ? name + ".png" : name + "@" + std::to_string(s) + "x.png";
        std::error_code ec;
        if (!std::filesystem::exists(dir / file, ec)) continue;
        image = fromFile((dir / file).string(), s);
        // A file that exists but fails to load falls through to the next scale.
        if (image) break;
    }
    // Stored even when null, so a missing asset is not searched for again.
    images[name] = image;
    return image;
}

void Image::clearCache() {
    cache().clear();
}

int Image::pixelWidth() const {
    return cairo_image_surface_get_width(pixels_->surface);
}
int Image::pixelHeight() const {
    return cairo_image_surface_get_height(pixels_->surface);
}
Size Image::size() const {
    return {pixelWidth() / scale_, pixelHeight() / scale_};
}
bool Image::isOpaque() const {
    return pixels_->opaque;
}

std::shared_ptr<Image> Image::resizable(const EdgeInsets& capInsets) const {
    auto copy = std::make_shared<Image>(pixels_, scale_);
    copy->capInsets_ = capInsets;
    return copy;
}

} // namespace ui

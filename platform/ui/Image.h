#pragma once

#include "ui/Geometry.h"

#include <memory>
#include <string>

namespace ui {

struct ImagePixels;

// A bitmap with a size in points and a scale (pixels per point). Immutable.
class Image {
public:
    // The asset "name" of the bundle's resources/Assets/ folder, cached. Files are "name.png"
    // (scale 1) or "name@2x.png" / "name@3x.png"; the one matching the screen's scale is preferred.
    // Null when there is no such asset.
    static std::shared_ptr<Image> named(const std::string& name);
    // A PNG file; null when it cannot be read.
    static std::shared_ptr<Image> fromFile(const std::string& path, double scale = 1);
    // Premultiplied ARGB32 pixels, row by row (stride = 4 × width).
    static std::shared_ptr<Image> fromPixels(int pixelWidth, int pixelHeight, const unsigned* argb,
                                             double scale = 1);
    // The bundle folder: $TESSALY_BUNDLE, else <folder of the executable>/../resources.
    static std::string bundlePath();
    // Forgets the cached assets (tests that swap bundles).
    static void clearCache();

    Size size() const;
    double scale() const { return scale_; }
    int pixelWidth() const;
    int pixelHeight() const;
    bool isOpaque() const;

    // Cap insets (points): the corners keep their size when the image is stretched.
    EdgeInsets capInsets() const { return capInsets_; }
    std::shared_ptr<Image> resizable(const EdgeInsets& capInsets) const;

    const std::shared_ptr<ImagePixels>& pixels() const { return pixels_; }
    explicit Image(std::shared_ptr<ImagePixels> pixels, double scale);

private:
    std::shared_ptr<ImagePixels> pixels_;
    double scale_ = 1;
    EdgeInsets capInsets_;
};

} // namespace ui

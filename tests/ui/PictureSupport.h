#pragma once

// Pictures for the rendering tests: an image with see-through edges, a view that counts its
// drawing, and pixel-by-pixel comparison of frames.

#include "ui/Canvas.h"
#include "ui/GraphicsContext.h"
#include "ui/Image.h"
#include "ui/View.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

// A key-like picture with see-through edges: ivory inside, a half-transparent column on each
// side and a clear bottom row.
inline std::shared_ptr<ui::Image> edgedImage(int w, int h) {
    std::vector<unsigned> pixels(size_t(w) * size_t(h), 0xFFFFFFE6u);
    for (int y = 0; y < h; ++y)
        pixels[size_t(y) * size_t(w)] = pixels[size_t(y) * size_t(w) + size_t(w - 1)] = 0x80808073u;
    for (int x = 0; x < w; ++x)
        pixels[size_t(h - 1) * size_t(w) + size_t(x)] = 0;
    return ui::Image::fromPixels(w, h, pixels.data(), 2);
}

// Paints itself in one colour and counts how often it is asked to.
struct CountingView : ui::View {
    using View::View;
    int draws = 0;
    ui::Color color = ui::Color::gray();
    bool hasCustomDrawing() const override { return true; }
    void draw(ui::GraphicsContext& context, const ui::Rect&) override {
        ++draws;
        context.setFillColor(color);
        context.fillRect(bounds());
    }
};

inline std::vector<unsigned> pixelsOf(const ui::Canvas& canvas) {
    std::vector<unsigned> out;
    for (int y = 0; y < canvas.pixelHeight(); ++y)
        for (int x = 0; x < canvas.pixelWidth(); ++x)
            out.push_back(canvas.pixel(x, y));
    return out;
}

// The largest difference of one colour channel between two pictures of one size.
inline int largestDifference(const std::vector<unsigned>& a, const std::vector<unsigned>& b) {
    int most = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int shift : {0, 8, 16})
            most = std::max(most, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
    return a.size() == b.size() ? most : 255;
}

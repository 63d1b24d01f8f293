#pragma once

#include "ui/Geometry.h"

namespace ui {

// The display the application draws on: its size in points and its pixels per point.
class Screen {
public:
    static Screen& main();

    Rect bounds() const { return bounds_; }
    double scale() const { return scale_; }
    // Set by the back-end that owns the display.
    void configure(Size size, double scale) {
        bounds_ = {0, 0, size.width, size.height};
        scale_ = scale;
    }

private:
    Rect bounds_{0, 0, 1024, 768};
    double scale_ = 1;
};

inline Screen& Screen::main() {
    static Screen screen;
    return screen;
}

} // namespace ui

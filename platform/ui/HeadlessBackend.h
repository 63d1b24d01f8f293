#pragma once

#include "ui/Application.h"
#include "ui/Backend.h"

#include <string>
#include <vector>

namespace ui {

// A back-end without a display: frames stay in the main loop's canvas (to be checked or saved
// as PNG) and input is scripted, each call delivered at once with the clock's time.
class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(Size size, double scale = 1);

    Size size() const override { return size_; }
    double scale() const override { return scale_; }
    void pumpInput(double) override {}
    void wake() override {}
    void present(const Canvas&, const std::vector<cairo_rectangle_int_t>&) override {}

    void touchDown(std::int64_t finger, Point p) { touches({{finger, TouchPhase::began, p}}); }
    void touchMove(std::int64_t finger, Point p) { touches({{finger, TouchPhase::moved, p}}); }
    void touchUp(std::int64_t finger, Point p) { touches({{finger, TouchPhase::ended, p}}); }
    // Changes of several fingers at one moment: one event.
    void touches(const std::vector<TouchChange>& changes);
    void keyDown(int keyCode, const std::string& characters = {});
    void keyUp(int keyCode, const std::string& characters = {});
    void dropFile(const std::string& path);
    // A wheel or touchpad scroll of `delta` points (ScrollWheel) with the pointer at `location`.
    void scrollWheel(Point location, Point delta);

private:
    Size size_;
    double scale_;
};

} // namespace ui

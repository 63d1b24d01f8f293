#pragma once

#include "tests/ui/PixelChannels.h"
#include "ui/HeadlessBackend.h"
#include "ui/MainLoop.h"
#include "ui/Window.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

// A window of a given size on a black background, drawn by the headless back-end at one pixel a
// point: the frame kept as a PNG in the test's folder, and its pixels read back.
class WindowSnapshot {
public:
    WindowSnapshot(const std::shared_ptr<ui::Window>& window, ui::Size size) : backend_(size, 1) {
        window->setFrame({0, 0, size.width, size.height});
        window->setBackgroundColor(ui::Color::black());
        loop_ = std::make_unique<ui::MainLoop>(backend_, window);
    }

    void draw() { loop_->drawFrame(); }
    // Draws the frame and keeps it as `name`, which must hold more than `leastBytes`.
    void write(const std::string& name, std::uintmax_t leastBytes) {
        draw();
        ASSERT_TRUE(loop_->canvas().writePng(name));
        EXPECT_GT(std::filesystem::file_size(name), leastBytes);
    }
    unsigned at(double x, double y) const { return loop_->canvas().pixel(int(x), int(y)); }
    // Dark pixels (text) along a line of the frame.
    int darkPixels(double y, double fromX, double toX) const {
        int count = 0;
        for (double x = fromX; x < toX; ++x)
            if (brightness(at(x, y)) < 300) ++count;
        return count;
    }

private:
    ui::HeadlessBackend backend_;
    std::unique_ptr<ui::MainLoop> loop_;
};

// Full-window frames of two rows of key images at 2560 × 1440 while the rows are dragged and
// keys go down and up, drawn by the headless back-end.

#include "ui/HeadlessBackend.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/MainLoop.h"
#include "ui/Window.h"

#include <algorithm>
#include <cairo.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ui;

namespace {

const int blackPitchClasses[] = {1, 3, 6, 8, 10};
const double keyPosition[] = {0, 15, 24, 43, 48, 72, 85, 96, 113, 120, 141, 144};

bool isBlack(int note) {
    return std::find(std::begin(blackPitchClasses), std::end(blackPitchClasses), note % 12) !=
           std::end(blackPitchClasses);
}

// A key-like picture: a vertical shade with a darker rim.
void writeKeyImage(const std::filesystem::path& file, int w, int h, double light) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(p, 0, light * 0.9, light * 0.9, light * 0.85);
    cairo_pattern_add_color_stop_rgb(p, 1, light, light, light * 0.95);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
    cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, file.c_str());
    cairo_surface_destroy(s);
}

struct Key {
    int note;
    std::shared_ptr<View> view;
    std::shared_ptr<ImageView> top, bottom;
};

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    size_t i = size_t(std::min<double>(v.size() - 1, q * double(v.size() - 1) + 0.5));
    return v[i];
}

} // namespace

int main(int argc, char** argv) {
    auto bundle = std::filesystem::temp_directory_path() / ("bench_ui_" + std::to_string(::getpid()));
    std::filesystem::create_directories(bundle / "Assets");
    ::setenv("TESSALY_BUNDLE", bundle.c_str(), 1);
    const double W = 2560, H = 1440, rowH = (H - 3) / 2, whiteW = W / 20, blackH = rowH * 0.57;
    writeKeyImage(bundle / "Assets" / "white_top.png", int(whiteW), int(blackH), 1.0);
    writeKeyImage(bundle / "Assets" / "white_bottom.png", int(whiteW), int(rowH - blackH), 1.0);
    writeKeyImage(bundle / "Assets" / "white_top_pressed.png", int(whiteW), int(blackH), 0.75);
    writeKeyImage(bundle / "Assets" / "white_bottom_pressed.png", int(whiteW), int(rowH - blackH), 0.75);
    writeKeyImage(bundle / "Assets" / "black.png", int(whiteW * 14 / 24), int(blackH), 0.15);
    writeKeyImage(bundle / "Assets" / "black_pressed.png", int(whiteW * 14 / 24), int(blackH), 0.3);

    HeadlessBackend backend({W, H}, 1);
    auto window = std::make_shared<Window>(Rect(0, 0, W, H));
    window->setBackgroundColor(Color::black());
    window->makeKeyAndVisible();
    MainLoop loop(backend, window);

    // Two rows of the 88 keys from note 21, each row as wide as 52 white keys.
    std::vector<std::shared_ptr<View>> rows;
    std::vector<std::vector<Key>> keys(2);
    for (int r = 0; r < 2; ++r) {
        auto row = std::make_shared<View>(Rect(-whiteW * (14 + 7 * r), r * (rowH + 3), whiteW * 52, rowH));
        row->setBackgroundColor(Color::black());
        window->addSubview(row);
        rows.push_back(row);
        double origin = 7 * whiteW * (21 / 12) + 7 * whiteW * keyPosition[21 % 12] / 168;
        for (int note = 21; note <= 108; ++note) {
            double x = 7 * whiteW * (note / 12) + 7 * whiteW * keyPosition[note % 12] / 168 - origin;
            Key k{note, nullptr, nullptr, nullptr};
            if (isBlack(note)) {
                k.view = std::make_shared<View>(Rect(x, 0, whiteW * 14 / 24, blackH));
                k.top = std::make_shared<ImageView>(k.view->bounds());
                k.top->setImage(Image::named("black"));
                k.view->addSubview(k.top);
                row->addSubview(k.view);
            } else {
                k.view = std::make_shared<View>(Rect(x, 0, whiteW, rowH));
                k.view->setBackgroundColor(Color::black());
                k.top = std::make_shared<ImageView>(Rect(0, 0, whiteW, blackH));
                k.top->setImage(Image::named("white_top"));
                k.bottom = std::make_shared<ImageView>(Rect(0, blackH, whiteW, rowH - blackH));
                k.bottom->setImage(Image::named("white_bottom"));
                k.view->addSubview(k.top);
                k.view->addSubview(k.bottom);
                if (note % 12 == 0) {
                    auto label = std::make_shared<Label>(
                        Rect(whiteW * 0.2, rowH - whiteW * 0.8, whiteW * 0.6, whiteW * 0.5));
                    label->setText("C" + std::to_string(note / 12 - 1));
                    label->setTextAlignment(TextAlignment::center);
                    label->setFont(Font::systemFont(whiteW * 0.25));
                    label->setTextColor(Color::rgb255(192, 192, 192));
                    k.view->addSubview(label);
                }
                row->insertSubview(k.view, 0);
            }
            keys[size_t(r)].push_back(k);
        }
    }
    loop.drawFrame(); // fills the raster caches

    std::vector<double> ms, cpu;
    const int frames = 400;
    for (int f = 0; f < frames; ++f) {
        // The drag: both rows move by a fractional step; every few frames a key changes look.
        for (auto& row : rows) {
            Rect fr = row->frame();
            double step = (f / 100) % 2 ? 3.7 : -3.7;
            row->setFrame({fr.origin.x + step, fr.origin.y, fr.size.width, fr.size.height});
        }
        if (f % 4 == 0) {
            auto& k = keys[size_t(f / 4) % 2][size_t(20 + (f / 8) % 30)];
            bool pressed = (f / 4) % 2 == 0;
            if (k.bottom) {
                k.top->setImage(Image::named(pressed ? "white_top_pressed" : "white_top"));
                k.bottom->setImage(Image::named(pressed ? "white_bottom_pressed" : "white_bottom"));
            } else {
                k.top->setImage(Image::named(pressed ? "black_pressed" : "black"));
            }
        }
        double c0 = threadCpuMs();
        auto t0 = std::chrono::steady_clock::now();
        loop.drawFrame();
        auto t1 = std::chrono::steady_clock::now();
        cpu.push_back(threadCpuMs() - c0);
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::printf("ui.frame_ms.median: %.3f ms\n", percentile(ms, 0.5));
    std::printf("ui.frame_ms.p99: %.3f ms\n", percentile(ms, 0.99));
    // Processor time of the drawing thread alone: the same work without other processes' noise.
    std::printf("ui.frame_cpu_ms.median: %.3f ms\n", percentile(cpu, 0.5));
    // `bench_ui --png FILE` keeps the last frame for a look.
    if (argc == 3 && std::string(argv[1]) == "--png") loop.canvas().writePng(argv[2]);
    std::filesystem::remove_all(bundle);
    return 0;
}

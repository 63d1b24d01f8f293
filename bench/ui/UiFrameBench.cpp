// Full-window frames of two rows of keys drawn with the generated key images, while both rows are
// dragged, keys go down and up on both rows and the held key wobbles, as a two-row keyboard is
// played. The SDL back-end is measured in a real X window (Xvfb under ./scripts/bench) with the
// present included; the headless back-end, which composites with cairo for screenshots, beside it.
//
// The baseline is the headless back-end's frame at the same size: the same views, animations and
// cached rasters, composited into a memory canvas that nothing presents.
//
// When the 2560x1440 or the 3840x2160 window cannot be opened, the bench says so on standard
// error and ends with status 1 after printing the figures it could measure.

#include "KeyboardScene.h"
#include "SteadyCopy.h"

#include "ui/HeadlessBackend.h"
#include "ui/Image.h"
#include "ui/MainLoop.h"
#include "ui/SdlBackend.h"
#include "ui/Window.h"

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <sys/resource.h>

using namespace ui;

namespace {

struct Figures {
    double median = 0, p99 = 0;
    double cpuMedian = 0; // processor time of the drawing thread alone
};

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

long threadFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    size_t i = size_t(std::min<double>(double(v.size() - 1), q * double(v.size() - 1) + 0.5));
    return v[i];
}

// Frames of the press schedule, each timed from the first change to the end of its present.
Figures measure(Backend& backend, Size size, const std::string& png, const std::string& times) {
    auto window = std::make_shared<Window>(Rect(0, 0, size.width, size.height));
    window->setBackgroundColor(Color::black());
    window->makeKeyAndVisible();
    if (auto* sdl = dynamic_cast<SdlBackend*>(&backend)) sdl->attach(window);
    MainLoop loop(backend, window);
    bench::KeyboardScene scene(*window, backend.scale());
    backend.pumpInput(0);
    loop.drawFrame(); // the first sight of every normal key image

    const int frames = 600;
    std::vector<double> ms, cpu;
    std::vector<long> faults;
    for (int f = 0; f < frames; ++f) {
        long f0 = threadFaults();
        double c0 = threadCpuMs();
        auto t0 = std::chrono::steady_clock::now();
        scene.step(f);
        loop.drawFrame();
        auto t1 = std::chrono::steady_clock::now();
        cpu.push_back(threadCpuMs() - c0);
        faults.push_back(threadFaults() - f0);
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        backend.pumpInput(0);
    }
    if (!png.empty()) loop.canvas().writePng(png);
    if (!times.empty())
        if (FILE* out = std::fopen(times.c_str(), "w")) {
            for (size_t f = 0; f < ms.size(); ++f)
                std::fprintf(out, "%zu %.3f %.3f %ld\n", f, ms[f], cpu[f], faults[f]);
            std::fclose(out);
        }
    return {percentile(ms, 0.5), percentile(ms, 0.99), percentile(cpu, 0.5)};
}

// Why the last window did not open.
std::string windowError() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return "no X display";
    return SDL_GetError();
}

std::unique_ptr<SdlBackend> openWindow(Size size) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return nullptr;
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    return SdlBackend::open("bench_ui", size);
}

} // namespace

int main(int argc, char** argv) {
    // `--png PREFIX` keeps the last frame of each run for a look; `--frames PREFIX` writes each
    // frame's time (frame, wall ms, thread processor ms, page faults) to PREFIX-RUN.txt to see which are
    // slow.
    std::string png, times;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--png") png = argv[i + 1];
        if (option == "--frames") times = argv[i + 1];
    }
    auto name = [&](const char* what) { return png.empty() ? png : png + what + ".png"; };
    auto timesName = [&](const char* what) { return times.empty() ? times : times + what + ".txt"; };
    if (!Image::named("key_image_0_normal_top_small")) {
        std::fprintf(stderr, "bench_ui: no key images under %s (set TESSALY_BUNDLE)\n",
                     Image::bundlePath().c_str());
        return 1;
    }
    const Size qhd{2560, 1440}, uhd{3840, 2160};

    HeadlessBackend headless(qhd, 1);
    Figures offscreen = measure(headless, qhd, name("-headless"), timesName("-headless"));

    // A window that does not open is a failure of its figures, not an omission: the bench ends
    // with a non-zero status once it has printed what it could.
    bool windowsOpened = true;
    if (auto window = openWindow(qhd)) {
        Figures shown = measure(*window, qhd, name("-sdl"), timesName("-sdl"));
        std::printf("ui.frame_ms.median: %.3f ms\n", shown.median);
        std::printf("ui.frame_ms.p99: %.3f ms\n", shown.p99);
        bench::printSteadyCopy("ui", shown.median);
    } else {
        std::fprintf(stderr, "bench_ui: FAILED: no 2560x1440 window (%s): no ui.frame_ms figures\n",
                     windowError().c_str());
        windowsOpened = false;
    }
    std::printf("ui.frame_ms.headless.median: %.3f ms\n", offscreen.median);
    std::printf("ui.frame_ms.headless.p99: %.3f ms\n", offscreen.p99);
    // The same frames in processor time of the drawing thread: less subject to other processes.
    std::printf("ui.frame_cpu_ms.median: %.3f ms\n", offscreen.cpuMedian);
    if (auto window = openWindow(uhd)) {
        Figures shown = measure(*window, uhd, name("-uhd"), timesName("-uhd"));
        std::printf("ui.frame_ms.uhd.median: %.3f ms\n", shown.median);
        std::printf("ui.frame_ms.uhd.p99: %.3f ms\n", shown.p99);
    } else {
        std::fprintf(stderr, "bench_ui: FAILED: no 3840x2160 window (%s): no ui.frame_ms.uhd figures\n",
                     windowError().c_str());
        windowsOpened = false;
    }
    return windowsOpened ? 0 : 1;
}

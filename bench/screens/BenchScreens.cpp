// The side menu, the settings page and the list popup at work over the real keyboard screen: the
// application's own delegate and controller in a 2560 x 1440 SDL window (under Xvfb through
// ./scripts/bench), with the generated artwork and the grand piano. Each frame is timed from the
// clock's step to the end of its present.
//
//   menu.open_frame_ms.*        the frames of the side menu's opening and closing springs, the
//                               dimming overlay fading with them
//   settings.scroll_frame_ms.*  the frames of a fling of the settings page's list, until it rests
//   popup.open_ms               a tap on "Fine tuning (cents)" to the end of the first frame that
//                               shows its 201-row popup
//   *.baseline                  real frames of the keyboard screen with no panel, page or popup:
//                               for the frame figures, the keyboard dragged by a finger (every
//                               frame changes the whole window); for popup.open_ms, a key pressed
//                               to the end of the first frame that shows it down
//   screens.machine.steady_copy_ms.*  the machine's own spread (see bench/ui/SteadyCopy.h)
//
// The *.cpu_median figures are the processor time of the main thread over the same spans, which waiting
// for other processes and for the X server does not inflate.
//
// Options: --stages prints beside each figure the medians of its frames' stages (animate, layout,
// damage, compose, present; pixels composed and presented); --only menu|settings|popup measures
// that figure alone (with its baseline), for a profiler.
#include "Keyboard/PianoApplication.h"
#include "Screens/App/AppDelegate.h"
#include "Screens/App/MenuView.h"
#include "Screens/App/ViewController.h"
#include "Screens/Settings/SettingsButton.h"
#include "Screens/Settings/SettingsView.h"
#include "Sound/Sampler/Sampler.h"

#include "SteadyCopy.h"

#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"
#include "ui/MainLoop.h"
#include "ui/ScrollView.h"
#include "ui/SdlBackend.h"
#include "ui/Window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;
constexpr double width = 2560, height = 1440;
constexpr double frameInterval = 1.0 / 120;

double percentile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(q * double(values.size() - 1) + 0.5))];
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// With --stages, each figure is followed by the medians of its frames' stages.
bool printStages = false;

struct Times {
    std::vector<double> wall, cpu;
    std::vector<ui::FrameStages> stages;
    void printStageMedians(const std::string& name) const {
        if (!printStages) return;
        auto median = [&](auto member) {
            std::vector<double> v;
            for (const auto& s : stages)
                v.push_back(double(s.*member));
            return percentile(v, 0.5);
        };
        std::printf("%s.stage.animate: %.3f ms\n", name.c_str(), median(&ui::FrameStages::animate));
        std::printf("%s.stage.layout: %.3f ms\n", name.c_str(), median(&ui::FrameStages::layout));
        std::printf("%s.stage.damage: %.3f ms\n", name.c_str(), median(&ui::FrameStages::damage));
        std::printf("%s.stage.compose: %.3f ms\n", name.c_str(), median(&ui::FrameStages::compose));
        std::printf("%s.stage.present: %.3f ms\n", name.c_str(), median(&ui::FrameStages::present));
        std::printf("%s.stage.composed: %.0f px\n", name.c_str(), median(&ui::FrameStages::composedPixels));
        std::printf("%s.stage.presented: %.0f px\n", name.c_str(), median(&ui::FrameStages::presentedPixels));
    }
    // Frames: their median and 99th percentile, and the median processor time.
    void printFrames(const std::string& name) const {
        std::printf("%s.median: %.3f ms\n", name.c_str(), percentile(wall, 0.5));
        std::printf("%s.p99: %.3f ms\n", name.c_str(), percentile(wall, 0.99));
        std::printf("%s.cpu_median: %.3f ms\n", name.c_str(), percentile(cpu, 0.5));
        printStageMedians(name);
    }
    // A span measured a few times: its median, its longest, and the median processor time.
    void printSpan(const std::string& name) const {
        std::printf("%s: %.3f ms\n", name.c_str(), percentile(wall, 0.5));
        std::printf("%s.max: %.3f ms\n", name.c_str(), percentile(wall, 1));
        std::printf("%s.cpu_median: %.3f ms\n", name.c_str(), percentile(cpu, 0.5));
        printStageMedians(name);
    }
};

struct Bench {
    std::shared_ptr<foundation::ManualClock> clock = std::make_shared<foundation::ManualClock>(1.0);
    std::unique_ptr<ui::SdlBackend> backend;
    std::shared_ptr<tessaly::AppDelegate> delegate;
    std::unique_ptr<ui::MainLoop> loop;

    tessaly::ViewController& controller() {
        return *dynamic_cast<tessaly::ViewController*>(tessaly::currentViewController());
    }
    // One frame: the clock steps, due work runs, the frame is drawn and presented.
    void frame() {
        clock->advance(frameInterval);
        foundation::DispatchQueue::main().runDue();
        backend->pumpInput(0);
        loop->drawFrame();
    }
    void frames(double seconds) {
        for (double t = 0; t < seconds; t += frameInterval)
            frame();
    }
    // Times `count` frames, each after `before` (what changes in it).
    void timeFrames(int count, Times& into, const std::function<void()>& before = nullptr) {
        for (int i = 0; i < count; ++i) {
            const auto start = Steady::now();
            const double cpu = threadCpuMs();
            if (before) before();
            frame();
            into.wall.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
            into.cpu.push_back(threadCpuMs() - cpu);
            into.stages.push_back(loop->lastFrameStages());
        }
    }
    void touch(ui::TouchPhase phase, ui::Point p) {
        ui::Application::shared().deliverTouches({{1, phase, p}}, clock->now());
    }
    // The keyboard dragged by a finger back and forth, `count` frames timed once the drag is under
    // way.
    void timeDrag(int count, Times& into) {
        ui::Point p{width / 2, height * 0.75};
        touch(ui::TouchPhase::began, p);
        for (int i = 0; i < count + 20; ++i) {
            p.x += (i / 60) % 2 ? 6 : -6;
            if (i < 20) {
                touch(ui::TouchPhase::moved, p);
                frame();
                continue;
            }
            timeFrames(1, into, [&] { touch(ui::TouchPhase::moved, p); });
        }
        touch(ui::TouchPhase::ended, p);
        frames(0.5);
    }
    // A key pressed, then the first frame after it, timed together.
    void timePress(ui::Point p, Times& into) {
        const auto start = Steady::now();
        const double cpu = threadCpuMs();
        touch(ui::TouchPhase::began, p);
        frame();
        into.wall.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
        into.cpu.push_back(threadCpuMs() - cpu);
        into.stages.push_back(loop->lastFrameStages());
        clock->advance(0.05);
        touch(ui::TouchPhase::ended, p);
        frames(0.3);
    }
    // A tap, then the first frame after it, timed together.
    void timeTap(ui::Point p, Times& into) {
        touch(ui::TouchPhase::began, p);
        clock->advance(0.05);
        const auto start = Steady::now();
        const double cpu = threadCpuMs();
        touch(ui::TouchPhase::ended, p);
        frame();
        into.wall.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
        into.cpu.push_back(threadCpuMs() - cpu);
        into.stages.push_back(loop->lastFrameStages());
    }
};

} // namespace

int main(int argc, char** argv) {
    std::string only;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--stages") printStages = true;
        if (option == "--only" && i + 1 < argc) only = argv[++i];
    }
    auto measures = [&](const char* figure) { return only.empty() || only == figure; };
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_screens: no X display (./scripts/bench runs it under Xvfb)\n");
        return 1;
    }
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    std::error_code error;
    auto home = std::filesystem::temp_directory_path(error);
    if (error) home = "/tmp";
    home /= "bench_screens_" + std::to_string(::getpid());
    ::setenv("TESSALY_HOME", home.c_str(), 1);

    Bench bench;
    foundation::setClock(bench.clock);
    ui::Application::setShared(std::make_shared<tessaly::PianoApplication>());
    bench.backend = ui::SdlBackend::open("Tessaly screens benchmark", {width, height});
    if (!bench.backend) {
        std::fprintf(stderr, "bench_screens: no window\n");
        return 1;
    }
    bench.delegate = std::make_shared<tessaly::AppDelegate>();
    ui::Application::shared().setDelegate(bench.delegate);
    ui::Application::shared().finishLaunching();
    auto window = ui::Application::shared().keyWindow();
    bench.backend->attach(window);
    bench.loop = std::make_unique<ui::MainLoop>(*bench.backend, window);
    ui::Application::shared().setApplicationState(ui::ApplicationState::active);
    bench.frames(2); // the keyboard, the menu, the piano's load and the deferred key views
    auto& controller = bench.controller();
    if (!controller.menuView) {
        std::fprintf(stderr, "bench_screens: the controller built no side menu\n");
        return 1;
    }
    const ui::Point key{width / 2, height * 0.9};

    // Baselines: the keyboard screen with nothing over it.
    Times dragBaseline, pressBaseline;
    bench.timeDrag(240, dragBaseline);
    for (int i = 0; i < 20; ++i)
        bench.timePress({key.x + 37 * (i % 5), key.y}, pressBaseline);

    // The side menu opens and closes, twenty times.
    Times menu;
    auto& panel = *controller.menuView;
    for (int round = 0; round < 20 && measures("menu"); ++round) {
        panel.addDarknessView();
        panel.open();
        bench.timeFrames(int(0.5 / frameInterval), menu);
        panel.close(true);
        bench.timeFrames(int(0.5 / frameInterval), menu);
    }

    // The settings page: a fling of its list, ten times, each timed until it rests.
    auto page = tessaly::MenuScreenView::show<tessaly::SettingsView>();
    bench.frames(1);
    Times scroll;
    for (int round = 0; round < 10 && measures("settings"); ++round) {
        ui::Point p{width / 2, height / 2};
        bench.touch(ui::TouchPhase::began, p);
        for (int i = 0; i < 8; ++i) {
            p.y -= 40;
            bench.timeFrames(1, scroll, [&] { bench.touch(ui::TouchPhase::moved, p); });
        }
        bench.touch(ui::TouchPhase::ended, p);
        for (int i = 0; i < 240 && (page->scrollView()->isDecelerating() || page->scrollView()->isDragging());
             ++i)
            bench.timeFrames(1, scroll);
        bench.frames(0.2);
    }

    // The fine-tuning popup, ten times: tapped open, closed on the overlay.
    Times popup;
    auto& fineTuning = *page->rows()[8];
    const ui::Point onRow = fineTuning.convertPoint({width / 2, 25}, nullptr);
    for (int round = 0; round < 10 && measures("popup"); ++round) {
        bench.timeTap(onRow, popup);
        bench.frames(0.5);
        bench.touch(ui::TouchPhase::began, {20, 20});
        bench.clock->advance(0.05);
        bench.touch(ui::TouchPhase::ended, {20, 20});
        bench.frames(0.6);
    }

    if (measures("menu")) {
        menu.printFrames("menu.open_frame_ms");
        dragBaseline.printFrames("menu.open_frame_ms.baseline");
    }
    if (measures("settings")) {
        scroll.printFrames("settings.scroll_frame_ms");
        dragBaseline.printFrames("settings.scroll_frame_ms.baseline");
    }
    if (measures("popup")) {
        popup.printSpan("popup.open_ms");
        pressBaseline.printSpan("popup.open_ms.baseline");
    }
    if (only.empty()) bench::printSteadyCopy("screens", percentile(menu.wall, 0.5));

    page->hide();
    bench.frames(1);
    tessaly::Sampler::shared().stopEngine();
    bench.loop.reset();
    ui::Application::setShared(nullptr);
    std::filesystem::remove_all(home, error);
    return 0;
}

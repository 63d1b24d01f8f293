// The instrument chooser at work over the real keyboard screen: the application's own delegate and
// controller in a 2560 x 1440 SDL window (under Xvfb through ./scripts/bench) with the generated
// artwork, 300 instruments in Documents, each with a 3000 x 2000 JPEG picture. Frames step the clock
// by 1/120 s and are timed from the step to the end of their present.
//
//   chooser.open_ms                 the side menu's "Select Instrument" row tapped, to the end of the
//                                   first frame with tiles in the window (the page slides in, its
//                                   frames following at once; the pictures come in later frames, the
//                                   tiles show the empty picture until then): median of five
//                                   openings, and the first
//   chooser.open_first_frame_ms     the tap to the end of the first frame after it
//   chooser.scroll_frame_ms.*       the frames of flings across all 300 tiles, pictures decoding
//   chooser.rss_growth_mb           resident memory after scrolling through all 300 tiles (their
//                                   pictures in), less before, with the page open and its first
//                                   pictures in
//   chooser.rss_page_mb             that page with its first pictures, less the keyboard screen alone
//   *.baseline                      the same frames (or a tap on a key and its frame) on the keyboard
//                                   screen with no page
//
// The *_cpu_* figures are the processor time of the main thread over the same spans, which waiting
// for other processes and for the X server does not inflate.
#include "ChooserLibrary.h"

#include "Keyboard/PianoApplication.h"
#include "Screens/App/AppDelegate.h"
#include "Screens/App/MenuView.h"
#include "Screens/App/ViewController.h"
#include "Screens/InstrumentChooser/InstrumentChooserMenuView.h"
#include "Screens/InstrumentChooser/InstrumentChooserView.h"
#include "Screens/MenuButton.h"
#include "Sound/Sampler/Sampler.h"

#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"
#include "ui/CollectionView.h"
#include "ui/MainLoop.h"
#include "ui/SdlBackend.h"
#include "ui/Window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;
constexpr double width = 2560, height = 1440;
constexpr double frameInterval = 1.0 / 120;
constexpr int instrumentCount = 300;
constexpr int openings = 5;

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

double msSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

// Resident memory of the process.
double residentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Times {
    std::vector<double> wall, cpu;
    void add(double ms, double cpuMs) {
        wall.push_back(ms);
        cpu.push_back(cpuMs);
    }
    void print(const std::string& name, bool p99 = true) const {
        std::printf("%s.median: %.3f ms\n", name.c_str(), percentile(wall, 0.5));
        if (p99) std::printf("%s.p99: %.3f ms\n", name.c_str(), percentile(wall, 0.99));
        std::printf("%s_cpu.median: %.3f ms\n", name.c_str(), percentile(cpu, 0.5));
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
    // One frame, timed with what changes in it.
    void timeFrame(Times& into, const std::function<void()>& before = nullptr) {
        const auto start = Steady::now();
        const double cpu = threadCpuMs();
        if (before) before();
        frame();
        into.add(msSince(start), threadCpuMs() - cpu);
    }
    void touch(ui::TouchPhase phase, ui::Point p) {
        ui::Application::shared().deliverTouches({{1, phase, p}}, clock->now());
    }
};

// Whether a tile of the page's chooser lies in the window as it is shown now (the page slides in).
bool tilesInSight(tessaly::InstrumentChooserMenuView& page) {
    const double slide = page.presentationCenter().x - page.center().x;
    const ui::Rect screen{0, 0, width, height};
    for (const auto& cell : page.chooserView()->collectionView()->visibleCells()) {
        ui::Rect shown = cell->convertRect(cell->bounds(), nullptr);
        shown.origin.x += slide;
        if (shown.intersects(screen)) return true;
    }
    return false;
}

std::shared_ptr<tessaly::InstrumentChooserMenuView> shownPage(ui::View& host) {
    for (const auto& view : host.subviews())
        if (auto page = std::dynamic_pointer_cast<tessaly::InstrumentChooserMenuView>(view)) return page;
    return nullptr;
}

} // namespace

int main() {
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_chooser: no X display (./scripts/bench runs it under Xvfb)\n");
        return 1;
    }
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    std::error_code error;
    auto home = std::filesystem::temp_directory_path(error);
    if (error) home = "/tmp";
    home /= "bench_chooser_" + std::to_string(::getpid());
    ::setenv("TESSALY_HOME", home.c_str(), 1);
    if (!bench::writeChooserLibrary((home / "Documents").string(), instrumentCount, 3000, 2000)) {
        std::fprintf(stderr, "bench_chooser: the instruments could not be written under %s\n", home.c_str());
        return 1;
    }

    Bench bench;
    foundation::setClock(bench.clock);
    ui::Application::setShared(std::make_shared<tessaly::PianoApplication>());
    bench.backend = ui::SdlBackend::open("Tessaly chooser benchmark", {width, height});
    if (!bench.backend) {
        std::fprintf(stderr, "bench_chooser: no window\n");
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
        std::fprintf(stderr, "bench_chooser: the controller built no side menu\n");
        return 1;
    }
    auto& host = *controller.view();
    auto& menu = *controller.menuView;
    const ui::Point key{width / 2, height * 0.9};

    // Baselines: the keyboard screen with nothing over it, and a tap on a key with its frame.
    Times restBaseline, tapBaseline;
    for (int i = 0; i < 600; ++i)
        bench.timeFrame(restBaseline);
    for (int i = 0; i < 10; ++i) {
        bench.touch(ui::TouchPhase::began, key);
        bench.clock->advance(0.05);
        bench.timeFrame(tapBaseline, [&] { bench.touch(ui::TouchPhase::ended, key); });
        bench.frames(0.3);
    }
    const double residentBefore = residentMb();

    // The page opened from the menu's row; it slides in, and its first tiles come into the window.
    Times open, firstFrame;
    int framesToTiles = 0;
    std::shared_ptr<tessaly::InstrumentChooserMenuView> page;
    auto openPage = [&]() -> bool {
        menu.addDarknessView();
        menu.open();
        bench.frames(0.6);
        const auto& row = *menu.selectInstrumentButton();
        const ui::Point onRow = row.convertPoint({row.bounds().midX(), row.bounds().midY()}, nullptr);
        bench.touch(ui::TouchPhase::began, onRow);
        bench.clock->advance(0.05);
        const auto start = Steady::now();
        const double cpu = threadCpuMs();
        bench.touch(ui::TouchPhase::ended, onRow);
        page = shownPage(host);
        if (!page) {
            std::fprintf(stderr, "bench_chooser: the row opened no instrument chooser\n");
            return false;
        }
        bench.frame();
        firstFrame.add(msSince(start), threadCpuMs() - cpu);
        int count = 1;
        for (; count < 240 && !tilesInSight(*page); ++count)
            bench.frame();
        open.add(msSince(start), threadCpuMs() - cpu);
        framesToTiles = count;
        bench.frames(1);
        return true;
    };
    if (!openPage()) return 1;
    bench.frames(2); // the pictures of the first tiles come in
    const double residentOpened = residentMb();

    // Flings across the row, each followed until it rests, until the last tile is in sight.
    auto& row = *page->chooserView()->collectionView();
    Times scroll;
    int flings = 0;
    for (; flings < 400 && row.contentOffset().x < row.maximumContentOffset().x - 1; ++flings) {
        ui::Point p{width * 0.8, height / 2};
        bench.touch(ui::TouchPhase::began, p);
        for (int i = 0; i < 8; ++i) {
            p.x -= 120;
            bench.timeFrame(scroll, [&] { bench.touch(ui::TouchPhase::moved, p); });
        }
        bench.timeFrame(scroll, [&] { bench.touch(ui::TouchPhase::ended, p); });
        for (int i = 0; i < 600 && (row.isDecelerating() || row.isDragging()); ++i)
            bench.timeFrame(scroll);
    }
    bench.frames(3); // the last pictures come in
    const double residentAfter = residentMb();

    // Four more openings for the opening time.
    for (int round = 1; round < openings; ++round) {
        page->hide();
        bench.frames(1);
        page.reset();
        if (!openPage()) return 1;
    }

    std::printf(
        "chooser.open_ms: %.3f ms (median of %d; %d frames of the slide until tiles are in the window)\n",
        percentile(open.wall, 0.5), openings, framesToTiles);
    std::printf("chooser.open_ms.first: %.3f ms\n", open.wall.front());
    std::printf("chooser.open_cpu_ms: %.3f ms\n", percentile(open.cpu, 0.5));
    firstFrame.print("chooser.open_first_frame_ms", false);
    tapBaseline.print("chooser.open_ms.baseline", false);
    scroll.print("chooser.scroll_frame_ms");
    restBaseline.print("chooser.scroll_frame_ms.baseline");
    std::printf("chooser.scroll_frames: %zu frames (%d flings)\n", scroll.wall.size(), flings);
    std::printf("chooser.rss_growth_mb: %.1f MB\n", residentAfter - residentOpened);
    std::printf("chooser.rss_page_mb: %.1f MB (the open page with its first pictures, before scrolling)\n",
                residentOpened - residentBefore);

    page->hide();
    bench.frames(1);
    tessaly::Sampler::shared().stopEngine();
    bench.loop.reset();
    ui::Application::setShared(nullptr);
    std::filesystem::remove_all(home, error);
    return 0;
}

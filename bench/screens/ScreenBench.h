#pragma once

// What the benchmarks of the screens share: the application's own delegate and controller in a
// 2560 x 1440 SDL window (under Xvfb through ./scripts/bench) with the generated artwork and the
// grand piano, in a home of their own, on a clock stepped 1/120 s a frame; frames timed from the
// clock's step to the end of their present, with the main thread's processor time beside, and
// printed beside baselines measured on real frames of the keyboard screen with nothing over it.
//
// Options of every screen benchmark: --stages prints beside each figure the medians of its frames'
// stages (animate, layout, damage, compose, present; pixels composed and presented); --only <name>
// measures that figure alone (with its baseline), for a profiler.

#include "Keyboard/PianoApplication.h"
#include "Players/SamplePlayer.h"
#include "Screens/App/AppDelegate.h"
#include "Screens/App/MenuView.h"
#include "Screens/App/ViewController.h"
#include "Sound/Instrument.h"
#include "Sound/SampleFiles.h"
#include "Sound/Sampler/Sampler.h"

#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"
#include "ui/FrameStages.h"
#include "ui/MainLoop.h"
#include "ui/SdlBackend.h"
#include "ui/Window.h"

#include <algorithm>
#include <atomic>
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

namespace bench {

using Steady = std::chrono::steady_clock;
constexpr double width = 2560, height = 1440;
constexpr double frameInterval = 1.0 / 120;

// The options of the command line (see above).
struct Options {
    bool stages = false;
    std::string only;
    static Options parse(int argc, char** argv) {
        Options options;
        for (int i = 1; i < argc; ++i) {
            const std::string option = argv[i];
            if (option == "--stages") options.stages = true;
            if (option == "--only" && i + 1 < argc) options.only = argv[++i];
        }
        return options;
    }
    bool measures(const std::string& figure) const { return only.empty() || only == figure; }
};

inline double percentile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(q * double(values.size() - 1) + 0.5))];
}

// Processor time of the calling thread.
inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// With --stages, each figure is followed by the medians of its frames' stages.
inline bool printStages = false;

struct Times {
    std::vector<double> wall, cpu;
    std::vector<ui::FrameStages> stages; // of the last frame of each span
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
    // A figure beside its baseline.
    void printFramesBeside(const std::string& name, const Times& baseline) const {
        printFrames(name);
        baseline.printFrames(name + ".baseline");
    }
    void printSpanBeside(const std::string& name, const Times& baseline) const {
        printSpan(name);
        baseline.printSpan(name + ".baseline");
    }

private:
    void printStageMedians(const std::string& name) const {
        if (!printStages) return;
        auto median = [&](auto member) {
            std::vector<double> values;
            for (const auto& s : stages)
                values.push_back(double(s.*member));
            return percentile(values, 0.5);
        };
        std::printf("%s.stage.animate: %.3f ms\n", name.c_str(), median(&ui::FrameStages::animate));
        std::printf("%s.stage.layout: %.3f ms\n", name.c_str(), median(&ui::FrameStages::layout));
        std::printf("%s.stage.damage: %.3f ms\n", name.c_str(), median(&ui::FrameStages::damage));
        std::printf("%s.stage.compose: %.3f ms\n", name.c_str(), median(&ui::FrameStages::compose));
        std::printf("%s.stage.present: %.3f ms\n", name.c_str(), median(&ui::FrameStages::present));
        std::printf("%s.stage.composed: %.0f px\n", name.c_str(), median(&ui::FrameStages::composedPixels));
        std::printf("%s.stage.presented: %.0f px\n", name.c_str(), median(&ui::FrameStages::presentedPixels));
    }
};

// Times what runs between its making and `stop`.
class Stopwatch {
public:
    // Adds the span, with the stages of the frame that ended it.
    void stop(Times& into, const ui::FrameStages& lastFrame = {}) const {
        into.wall.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start_).count());
        into.cpu.push_back(threadCpuMs() - cpu_);
        into.stages.push_back(lastFrame);
    }

private:
    Steady::time_point start_ = Steady::now();
    double cpu_ = threadCpuMs();
};

class ScreenBench {
public:
    std::shared_ptr<foundation::ManualClock> clock = std::make_shared<foundation::ManualClock>(1.0);
    std::unique_ptr<ui::SdlBackend> backend;
    std::shared_ptr<tessaly::AppDelegate> delegate;
    std::unique_ptr<ui::MainLoop> loop;
    std::filesystem::path home;

    // A home of its own for the application (TESSALY_HOME), named after the benchmark; false without
    // an X display.
    bool prepare(const std::string& name, const Options& options = {}) {
        name_ = name;
        printStages = options.stages;
        if (!std::getenv("DISPLAY")) {
            std::fprintf(stderr, "%s: no X display (./scripts/bench runs it under Xvfb)\n", name.c_str());
            return false;
        }
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        std::error_code error;
        home = std::filesystem::temp_directory_path(error);
        if (error) home = "/tmp";
        home /= name + "_" + std::to_string(::getpid());
        ::setenv("TESSALY_HOME", home.c_str(), 1);
        return true;
    }
    // Starts the application in its window and lets the keyboard, the side menu and the piano come
    // up (every sample of the piano loaded, which takes real time); false (said on standard error)
    // when it cannot.
    bool launch(const std::string& title) {
        foundation::setClock(clock);
        ui::Application::setShared(std::make_shared<tessaly::PianoApplication>());
        auto added = std::make_shared<std::atomic<int>>(0);
        tessaly::SamplePlayer::shared()->setSampleAddedObserver(
            [added](int, const std::string&) { ++*added; });
        backend = ui::SdlBackend::open(title, {width, height});
        if (!backend) {
            std::fprintf(stderr, "%s: no window\n", name_.c_str());
            return false;
        }
        delegate = std::make_shared<tessaly::AppDelegate>();
        ui::Application::shared().setDelegate(delegate);
        ui::Application::shared().finishLaunching();
        auto window = ui::Application::shared().keyWindow();
        backend->attach(window);
        loop = std::make_unique<ui::MainLoop>(*backend, window);
        ui::Application::shared().setApplicationState(ui::ApplicationState::active);
        frames(2); // the keyboard, the menu and the deferred key views
        const auto samples =
            int(tessaly::audioFiles(tessaly::ViewController::grandPiano()->directory, false).size());
        for (const auto start = Steady::now();
             added->load() < samples && Steady::now() - start < std::chrono::minutes(1);) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        tessaly::SamplePlayer::shared()->setSampleAddedObserver(nullptr);
        if (!controller().menuView) {
            std::fprintf(stderr, "%s: the controller built no side menu\n", name_.c_str());
            return false;
        }
        return true;
    }
    // Stops the sound, closes the window and removes the home.
    void finish() {
        tessaly::Sampler::shared().stopEngine();
        loop.reset();
        ui::Application::setShared(nullptr);
        std::error_code error;
        std::filesystem::remove_all(home, error);
    }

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
            Stopwatch watch;
            if (before) before();
            frame();
            stop(watch, into);
        }
    }
    // Ends a span at the end of the last frame drawn.
    void stop(const Stopwatch& watch, Times& into) const { watch.stop(into, loop->lastFrameStages()); }

    void touch(ui::TouchPhase phase, ui::Point p) {
        ui::Application::shared().deliverTouches({{1, phase, p}}, clock->now());
    }
    // A tap, then the first frame after it, timed together.
    void timeTap(ui::Point p, Times& into) {
        touch(ui::TouchPhase::began, p);
        clock->advance(0.05);
        Stopwatch watch;
        touch(ui::TouchPhase::ended, p);
        frame();
        stop(watch, into);
    }

    // The side menu opened and one of its rows tapped: the watch starts as the finger lifts.
    Stopwatch tapMenuRow(tessaly::MenuView& menu, const ui::View& row) {
        menu.addDarknessView();
        menu.open();
        frames(0.6);
        const ui::Point onRow = row.convertPoint({row.bounds().midX(), row.bounds().midY()}, nullptr);
        touch(ui::TouchPhase::began, onRow);
        clock->advance(0.05);
        Stopwatch watch;
        touch(ui::TouchPhase::ended, onRow);
        return watch;
    }

    // The baselines: real frames of the keyboard screen with nothing over it. Frames: the keyboard
    // dragged by a finger back and forth (every frame changes the whole window), `count` frames
    // timed once the drag is under way.
    void timeKeyboardDrag(int count, Times& into) {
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
    // Spans: a key pressed, to the end of the first frame that shows it down, `count` times on
    // neighbouring keys.
    void timeKeyPresses(int count, Times& into) {
        const ui::Point key{width / 2, height * 0.9};
        for (int i = 0; i < count; ++i) {
            const ui::Point p{key.x + 37 * (i % 5), key.y};
            Stopwatch watch;
            touch(ui::TouchPhase::began, p);
            frame();
            stop(watch, into);
            clock->advance(0.05);
            touch(ui::TouchPhase::ended, p);
            frames(0.3);
        }
    }

private:
    std::string name_;
};

} // namespace bench

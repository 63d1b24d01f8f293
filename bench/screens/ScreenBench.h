#pragma once

// What the benchmarks of the screens share: the application's own delegate and controller in a
// 2560 x 1440 SDL window (under Xvfb through ./scripts/bench) with the generated artwork and the
// grand piano, in a home of their own, on a clock stepped 1/120 s a frame; frames timed from the
// clock's step to the end of their present, with the main thread's processor time beside.

#include "Keyboard/PianoApplication.h"
#include "Screens/App/AppDelegate.h"
#include "Screens/App/MenuView.h"
#include "Screens/App/ViewController.h"
#include "Sound/Sampler/Sampler.h"

#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"
#include "ui/MainLoop.h"
#include "ui/SdlBackend.h"
#include "ui/Window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace bench {

using Steady = std::chrono::steady_clock;
constexpr double width = 2560, height = 1440;
constexpr double frameInterval = 1.0 / 120;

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

struct Times {
    std::vector<double> wall, cpu;
    // Frames: their median and 99th percentile, and the median processor time.
    void printFrames(const std::string& name) const {
        std::printf("%s.median: %.3f ms\n", name.c_str(), percentile(wall, 0.5));
        std::printf("%s.p99: %.3f ms\n", name.c_str(), percentile(wall, 0.99));
        std::printf("%s.cpu_median: %.3f ms\n", name.c_str(), percentile(cpu, 0.5));
    }
    // A span measured a few times: its median, its longest, and the median processor time.
    void printSpan(const std::string& name) const {
        std::printf("%s: %.3f ms\n", name.c_str(), percentile(wall, 0.5));
        std::printf("%s.max: %.3f ms\n", name.c_str(), percentile(wall, 1));
        std::printf("%s.cpu_median: %.3f ms\n", name.c_str(), percentile(cpu, 0.5));
    }
};

// Times what runs between its making and `stop`.
class Stopwatch {
public:
    void stop(Times& into) const {
        into.wall.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start_).count());
        into.cpu.push_back(threadCpuMs() - cpu_);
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
    bool prepare(const std::string& name) {
        name_ = name;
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
    // up; false (said on standard error) when it cannot.
    bool launch(const std::string& title) {
        foundation::setClock(clock);
        ui::Application::setShared(std::make_shared<tessaly::PianoApplication>());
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
        frames(2); // the keyboard, the menu, the piano's load and the deferred key views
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
            watch.stop(into);
        }
    }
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
        watch.stop(into);
    }

private:
    std::string name_;
};

} // namespace bench

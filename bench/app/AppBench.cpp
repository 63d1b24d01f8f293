// The application measured two ways.
//
// As a process: the real Tessaly binary started as a user starts it, under X (SDL's x11 video
// driver) with SDL's dummy sound driver, and watched from outside through /proc:
//   app.first_frame_ms        from the start of the binary to its first frame on screen
//   app.rss_mb                resident memory once the piano is loaded (its samples read)
//   app.idle_cpu_percent      one core's share over 30 s after that, window open, no input
// beside the same of a bare SDL program, idle over the same 30 s (tessaly-bench-bare-sdl, built with the
// bench) with the same drivers, window size and sound buffer, whose callback only writes silence: what any
// SDL program costs that keeps a window and a sound device open:
//   app.baseline.first_frame_ms, app.baseline.idle_cpu_percent
//   app.idle_ratio_vs_bare_sdl  the application's idle share over the bare program's
//
// In-process: the application's objects (application, delegate, SDL window, main loop) with a
// paced stand-in for the sound card, so that sound can be timed:
//   app.middle_c_playable_ms  launch to the first middle C that sounds
//   app.touch_to_sound_ms     a touch on a key to its first sounding frame, 64-frame buffer
//   app.baseline.touch_to_sound_ms  the note started directly on the sampler, no event dispatch

#include "LaunchedProgram.h"
#include "PacedDriver.h"

#include "Keyboard/KeyView.h"
#include "Keyboard/KeyboardView.h"
#include "Keyboard/MainView.h"
#include "Keyboard/PianoApplication.h"
#include "Screens/App/AppDelegate.h"
#include "Sound/Sampler/Sampler.h"
#include "Sound/Settings.h"

#include "audio/io/AudioSettings.h"
#include "audio/io/EngineManager.h"
#include "foundation/Directories.h"
#include "ui/Application.h"
#include "ui/MainLoop.h"
#include "ui/SdlBackend.h"
#include "ui/Time.h"
#include "ui/Window.h"

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

constexpr int touchBufferLength = 6; // 64 frames
constexpr int middleC = 60;
constexpr double idleSeconds = 30.0;
constexpr int touchTrials = 9;

double msSince(Clock::time_point start, Clock::time_point end = Clock::now()) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Runs the loop until `done` or the time is up.
template <class Done> bool runUntil(ui::MainLoop& loop, Done done, double seconds) {
    auto start = Clock::now();
    while (!done()) {
        if (msSince(start) > seconds * 1000) return false;
        loop.runOnce(false);
        SDL_Delay(1);
    }
    return true;
}

void waitForSilence(ui::MainLoop& loop, PacedDriver& driver) {
    runUntil(
        loop, [&] { return driver.lastBufferSilent(); }, 5);
    auto settle = Clock::now();
    runUntil(
        loop, [&] { return msSince(settle) > 50; }, 1);
}

// Where a white key near the middle of the window is, and its note.
std::pair<ui::Point, int> whiteKeyOnScreen(const ui::Window& window) {
    auto mainView = tessaly::MainView::shared();
    std::pair<ui::Point, int> best{{}, -1};
    double bestDistance = 1e9;
    for (auto& row : mainView->keyboardViews)
        for (auto& [keyNote, key] : row->keyViews) {
            if (key->isBlack()) continue;
            ui::Rect frame = key->convertRect(key->bounds(), &window);
            ui::Point p{frame.midX(), frame.minY() + frame.height() * 0.85};
            if (!window.bounds().contains(p)) continue;
            double distance = std::abs(p.x - window.bounds().midX());
            if (distance < bestDistance) {
                bestDistance = distance;
                best = {p, keyNote};
            }
        }
    return best;
}

// A program started, its first frame timed, and left until it has read what it loads.
struct StartedProgram {
    std::unique_ptr<LaunchedProgram> program;
    std::optional<double> firstFrameMs;
    double rssMb = 0;
    std::optional<double> idleCpuPercent;

    StartedProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
        : program(std::make_unique<LaunchedProgram>(arguments, environment)) {
        firstFrameMs = program->firstFrameMs(30);
        if (!firstFrameMs) return;
        program->waitUntilReadingStops(1.0, 30);
        rssMb = program->residentMb();
    }
    bool ready() const { return firstFrameMs.has_value(); }
};

// The programs' processor time over one and the same idle span: how busy the machine is then
// weighs on each alike, which two spans one after the other do not promise.
void measureIdleTogether(StartedProgram& a, StartedProgram& b) {
    const double cpuA = a.program->cpuSeconds(), cpuB = b.program->cpuSeconds(), start = monotonicSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
    const double usedA = a.program->cpuSeconds() - cpuA, usedB = b.program->cpuSeconds() - cpuB;
    const double elapsed = monotonicSeconds() - start;
    if (a.program->running()) a.idleCpuPercent = 100 * usedA / elapsed;
    if (b.program->running()) b.idleCpuPercent = 100 * usedB / elapsed;
}

std::string figure(const std::optional<double>& value, const char* format) {
    if (!value) return "none";
    char text[64];
    std::snprintf(text, sizeof text, format, *value);
    return text;
}

// The process figures of the application and the bare program; false when either could not be
// measured (no X display, no window, or the program ended).
bool processFigures(const std::string& home) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "bench_app: no X display: the real binary cannot be measured\n");
        return false;
    }
    // The sound buffer the application opens with these (default) settings.
    tessaly::Settings::registerDefaultSettings();
    const int frames = 1 << tessaly::Settings::bufferLength();
    const int rate = int(audio::AudioSettings::defaultSampleRate);
    const std::vector<std::string> environment = {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                                                  "TESSALY_HOME=" + home};
    const std::string bin = foundation::executableDirectory();

    // Started one after the other, so that each first frame is timed with nothing else starting.
    StartedProgram bare({bin + "/tessaly-bench-bare-sdl", std::to_string(frames), std::to_string(rate)},
                        environment);
    StartedProgram app({bin + "/Tessaly"}, environment);
    if (bare.ready() && app.ready()) measureIdleTogether(bare, app);
    std::printf("app.baseline.first_frame_ms: %s ms\n", figure(bare.firstFrameMs, "%.1f").c_str());
    std::printf("app.baseline.idle_cpu_percent: %s %% (%d-frame buffer at %d Hz)\n",
                figure(bare.idleCpuPercent, "%.2f").c_str(), frames, rate);
    std::printf("app.first_frame_ms: %s ms\n", figure(app.firstFrameMs, "%.1f").c_str());
    std::printf("app.rss_mb: %.1f MB\n", app.rssMb);
    std::printf("app.idle_cpu_percent: %s %%\n", figure(app.idleCpuPercent, "%.2f").c_str());
    std::optional<double> ratio;
    if (app.idleCpuPercent && bare.idleCpuPercent && *bare.idleCpuPercent > 0)
        ratio = *app.idleCpuPercent / *bare.idleCpuPercent;
    std::printf("app.idle_ratio_vs_bare_sdl: %s x\n", figure(ratio, "%.2f").c_str());
    std::fflush(stdout);
    if (!bare.idleCpuPercent) std::fprintf(stderr, "bench_app: the bare SDL program could not be measured\n");
    if (!app.idleCpuPercent) std::fprintf(stderr, "bench_app: Tessaly could not be measured\n");
    return app.idleCpuPercent && bare.idleCpuPercent;
}

} // namespace

int main() {
    namespace fs = std::filesystem;
    fs::path home = fs::temp_directory_path() / ("tessaly-bench-app-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(home, ec);
    setenv("TESSALY_HOME", home.c_str(), 1);

    const bool measured = processFigures((home / "process").string());

    auto driver = std::make_shared<PacedDriver>();
    // ---- launch, as the binary does it
    auto launch = Clock::now();
    audio::EngineManager::engine().setDriver(driver);
    ui::Application::setShared(std::make_shared<tessaly::PianoApplication>());
    auto& app = ui::Application::shared();
    app.setDelegate(std::make_shared<tessaly::AppDelegate>());
    auto backend = ui::SdlBackend::open("Tessaly", {1280, 720});
    if (!backend) {
        std::fprintf(stderr, "bench_app: no window: %s\n", SDL_GetError());
        return 1;
    }
    app.finishLaunching();
    auto window = app.keyWindow();
    backend->attach(window);
    app.setApplicationState(ui::ApplicationState::active);
    ui::MainLoop loop(*backend, window);
    runUntil(
        loop, [&] { return loop.framesDrawn() > 0; }, 10);

    // Middle C is playable once a note started on it sounds.
    auto& sampler = tessaly::Sampler::shared();
    bool playable = runUntil(
        loop,
        [&] {
            driver->mark();
            auto asked = Clock::now();
            sampler.playNote(middleC, 0.9);
            bool sounded = runUntil(
                loop, [&] { return driver->soundAfterMark().has_value(); }, 0.01);
            sampler.stopNote(middleC);
            if (sounded) std::printf("app.middle_c_playable_ms: %.1f ms\n", msSince(launch, asked));
            return sounded;
        },
        20);
    if (!playable) std::printf("app.middle_c_playable_ms: never ms\n");
    // ---- touch to sound at 64 frames
    audio::AudioSettings::setBufferLength(touchBufferLength);
    audio::EngineManager::applySettings();
    auto [point, note] = whiteKeyOnScreen(*window);
    std::vector<double> touch, direct;
    for (int trial = 0; trial < touchTrials; ++trial) {
        waitForSilence(loop, *driver);
        driver->mark();
        auto at = Clock::now();
        app.deliverTouches({{1, ui::TouchPhase::began, point}}, ui::uptime());
        runUntil(
            loop, [&] { return driver->soundAfterMark().has_value(); }, 1);
        if (auto sound = driver->soundAfterMark()) touch.push_back(msSince(at, *sound));
        app.deliverTouches({{1, ui::TouchPhase::ended, point}}, ui::uptime());

        waitForSilence(loop, *driver);
        driver->mark();
        at = Clock::now();
        sampler.playNote(note, 0.9);
        runUntil(
            loop, [&] { return driver->soundAfterMark().has_value(); }, 1);
        if (auto sound = driver->soundAfterMark()) direct.push_back(msSince(at, *sound));
        sampler.stopNote(note);
    }
    std::printf("app.touch_to_sound_ms: %.2f ms (buffer period %.2f ms, median of %zu)\n", median(touch),
                driver->periodMs(), touch.size());
    std::printf("app.baseline.touch_to_sound_ms: %.2f ms\n", median(direct));
    app.setApplicationState(ui::ApplicationState::background);
    audio::EngineManager::stop();
    fs::remove_all(home, ec);
    return measured ? 0 : 1;
}

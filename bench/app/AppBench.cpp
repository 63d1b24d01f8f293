// The application as its binary runs it (the keyboard application object, the delegate, the SDL
// window and the main loop), with a paced stand-in for the sound card so that sound can be timed:
//   app.first_frame_ms        launch to the first frame presented
//   app.middle_c_playable_ms  launch to the first middle C that sounds
//   app.rss_mb                resident memory once the piano is loaded
//   app.idle_cpu_percent      one core's share used with the window open and no input
//   app.touch_to_sound_ms     a touch on a key to its first sounding frame, 64-frame buffer
// Baselines, each doing only the part that cannot be avoided:
//   app.baseline.first_frame_ms        an SDL window presenting one empty frame
//   app.baseline.idle_cpu_percent      an empty SDL event loop with the same sound card pulling silence
//                                      from an engine with nothing attached, at the application's buffer
//   app.baseline.touch_to_sound_ms     the note started directly on the sampler, no event dispatch

#include "PacedDriver.h"

#include "Keyboard/KeyView.h"
#include "Keyboard/KeyboardView.h"
#include "Keyboard/MainView.h"
#include "Keyboard/PianoApplication.h"
#include "Screens/App/AppDelegate.h"
#include "Sound/Sampler/Sampler.h"
#include "Sound/Settings.h"
#include "Support/SystemUtils.h"

#include "audio/io/AudioSettings.h"
#include "audio/io/EngineManager.h"
#include "foundation/DispatchQueue.h"
#include "foundation/UserDefaults.h"
#include "ui/Application.h"
#include "ui/Canvas.h"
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
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

constexpr int touchBufferLength = 6; // 64 frames
constexpr int middleC = 60;
constexpr double idleSeconds = 5.0;
constexpr int touchTrials = 9;

double msSince(Clock::time_point start, Clock::time_point end = Clock::now()) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double residentMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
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

double baselineFirstFrame() {
    auto start = Clock::now();
    auto backend = ui::SdlBackend::open("Baseline", {1280, 720});
    if (!backend) return 0;
    ui::Canvas canvas;
    canvas.resize(int(backend->size().width * backend->scale()),
                  int(backend->size().height * backend->scale()));
    backend->present(canvas);
    return msSince(start);
}

double baselineIdle(const std::shared_ptr<PacedDriver>& driver) {
    auto backend = ui::SdlBackend::open("Baseline", {1280, 720});
    // The card wakes as often as it does for the application: its buffer is the application's.
    audio::AudioSettings::setBufferLength(
        tessaly::Settings::defaultBufferLength(tessaly::deviceGeneration()));
    audio::EngineManager::engine().setDriver(driver);
    audio::EngineManager::start();
    double cpu = cpuSeconds();
    auto start = Clock::now();
    while (msSince(start) < idleSeconds * 1000)
        backend->pumpInput(0.1);
    double percent = 100 * (cpuSeconds() - cpu) / (msSince(start) / 1000);
    audio::EngineManager::stop();
    return percent;
}

} // namespace

int main() {
    namespace fs = std::filesystem;
    fs::path home = fs::temp_directory_path() / ("tessaly-bench-app-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(home, ec);
    setenv("TESSALY_HOME", home.c_str(), 1);

    auto driver = std::make_shared<PacedDriver>();
    std::printf("app.baseline.first_frame_ms: %.1f ms\n", baselineFirstFrame());
    std::printf("app.baseline.idle_cpu_percent: %.2f %%\n", baselineIdle(driver));
    std::fflush(stdout);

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
    std::printf("app.first_frame_ms: %.1f ms\n", msSince(launch));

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
    // The whole piano: loading settles, then memory is read.
    runUntil(
        loop, [] { return false; }, 2.0);
    std::printf("app.rss_mb: %.1f MB\n", residentMb());
    std::fflush(stdout);

    waitForSilence(loop, *driver);
    double cpu = cpuSeconds();
    auto idleStart = Clock::now();
    // An idle loop sleeps until its next timer, which may be minutes away: a timer of the
    // bench's own ends the measurement.
    foundation::DispatchQueue::main().asyncAfter(idleSeconds, [] {});
    while (msSince(idleStart) < idleSeconds * 1000)
        loop.runOnce(true);
    std::printf("app.idle_cpu_percent: %.2f %%\n", 100 * (cpuSeconds() - cpu) / (msSince(idleStart) / 1000));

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
    return 0;
}

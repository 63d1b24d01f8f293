// The keyboard at work, all real: two rows of the main view built from the generated key images with
// colour labels, presented through the SDL back-end (under Xvfb when there is no display), playing
// the grand piano through the sampler front on SDL's audio device.
//
//   keyboard.drag_frame_ms.*              a steady two-finger drag of both rows (stack drag) at
//                                         2560 x 1440: touch event in, rows moved and saved, frame
//                                         rendered and presented
//   keyboard.drag_input_ms.*              the touch handling part of those frames
//   keyboard.present_only_frame_ms.median baseline: the same frame presented with nothing moving
//   keyboard.rebuild_frame_ms.*           the frame after the instrument changes (rows rebuilt)
//   keyboard.deferred_key_views_frame_ms.* the frame 0.4 s later that adds the keys off screen
//   keyboard.touch_to_note_us.p99         ten fingers pressing and gliding, five per row: from the
//                                         touch event entering the application to the last
//                                         Sampler::playNote it causes returning
//   keyboard.direct_play_note_us.p99      baseline: Sampler::playNote called directly
//
// The machine may be shared: the *_cpu_* figures are the processor time of the main thread over
// the same spans, which waiting for other processes (and for the X server to take the frame)
// does not inflate.
#include "Keyboard/MainView.h"
#include "Keyboard/PianoApplication.h"
#include "Players/SamplePlayer.h"
#include "Sound/Instrument.h"
#include "Sound/Sampler/Sampler.h"
#include "Sound/Settings.h"
#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"
#include "ui/MainLoop.h"
#include "ui/SdlBackend.h"
#include "ui/Window.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;
constexpr double width = 2560, height = 1440;
constexpr double frameInterval = 1.0 / 120;
// Longer than the main view's window for fingers landing on two rows together (a stack drag).
constexpr double rowsLandingApart = 0.15;

double percentile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(q * double(values.size() - 1) + 0.5))];
}

double msSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

// Processor time of the calling thread.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Without a display the benchmark runs itself again under a private X server, so that frames are
// presented to a real X window.
void runUnderXvfbIfNeeded(char** argv) {
    if (std::getenv("DISPLAY")) {
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        return;
    }
    if (std::getenv("TESSALY_BENCH_UNDER_XVFB")) return;
    ::setenv("TESSALY_BENCH_UNDER_XVFB", "1", 1);
    const std::string screen =
        "-screen 0 " + std::to_string(int(width)) + "x" + std::to_string(int(height)) + "x24";
    std::vector<const char*> command = {"xvfb-run", "-a", "-s", screen.c_str(), argv[0], nullptr};
    ::execvp("xvfb-run", const_cast<char* const*>(command.data()));
    std::fprintf(stderr, "bench_keyboard: no xvfb-run, presenting through SDL's own video driver\n");
}

struct Bench {
    std::shared_ptr<foundation::ManualClock> clock = std::make_shared<foundation::ManualClock>(1.0);
    std::unique_ptr<ui::SdlBackend> backend;
    std::shared_ptr<ui::Window> window;
    std::unique_ptr<ui::MainLoop> loop;
    std::shared_ptr<tessaly::MainView> mainView;
    std::atomic<int> samplesAdded{0};

    void advance(double seconds) {
        clock->advance(seconds);
        foundation::DispatchQueue::main().runDue();
    }
    void touch(const std::vector<ui::TouchChange>& changes) {
        ui::Application::shared().deliverTouches(changes, clock->now());
    }
    // Waits until every sample of the piano is in.
    void waitForPiano(int samples) {
        const auto limit = Steady::now() + std::chrono::seconds(60);
        while (samplesAdded.load() < samples && Steady::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (samplesAdded.load() < samples)
            std::fprintf(stderr, "bench_keyboard: the piano did not load in time\n");
    }
};

int pianoSampleCount(const std::string& folder) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".wav") ++count;
    return count;
}

} // namespace

int main(int, char** argv) {
    runUnderXvfbIfNeeded(argv);
    std::error_code error;
    auto home = std::filesystem::temp_directory_path(error);
    if (error) home = "/tmp";
    home /= "bench_keyboard_" + std::to_string(::getpid());
    ::setenv("TESSALY_HOME", home.c_str(), 1);

    Bench bench;
    foundation::setClock(bench.clock);
    ui::Application::setShared(std::make_shared<tessaly::PianoApplication>());
    bench.backend = ui::SdlBackend::open("Tessaly keyboard benchmark", {width, height});
    if (!bench.backend) {
        std::fprintf(stderr, "bench_keyboard: no window\n");
        return 1;
    }
    tessaly::Settings::registerDefaultSettings();
    tessaly::Settings::setNumberOfRows(2);
    tessaly::Settings::setWhiteKeysOnScreen(12);
    tessaly::Settings::setKeyLabelType(tessaly::KeyLabelType::colorEach);
    const std::string pianoPath = std::string(tessaly::bundlePlaceholder) + "/Instruments/Grand Piano";
    auto piano = tessaly::Instrument::fromPath(pianoPath);
    if (!piano) {
        std::fprintf(stderr, "bench_keyboard: no grand piano in the bundle\n");
        return 1;
    }
    const int samples = pianoSampleCount(piano->directory);
    tessaly::SamplePlayer::shared()->setSampleAddedObserver(
        [&](int, const std::string&) { bench.samplesAdded.fetch_add(1); });

    bench.window = std::make_shared<ui::Window>(ui::Rect(0, 0, width, height));
    bench.window->setBackgroundColor(ui::Color::black());
    bench.window->makeKeyAndVisible();
    bench.backend->attach(bench.window);
    bench.loop = std::make_unique<ui::MainLoop>(*bench.backend, bench.window);
    bench.mainView = tessaly::MainView::make(piano, bench.window->bounds());
    bench.window->addSubview(bench.mainView);
    for (int i = 0; i < 40; ++i) // the sampler front's deferred load
        bench.advance(frameInterval);
    bench.waitForPiano(samples);
    for (int i = 0; i < 60; ++i) { // the deferred key views, then a settled screen
        bench.advance(frameInterval);
        bench.loop->drawFrame();
    }

    // Baseline: the frame presented with nothing on screen changing.
    std::vector<double> presentOnly;
    for (int i = 0; i < 200; ++i) {
        bench.advance(frameInterval);
        const auto start = Steady::now();
        bench.loop->drawFrame();
        presentOnly.push_back(msSince(start));
    }

    // A steady drag of both rows: one finger per row, landing together, then back and forth.
    std::vector<double> drag, dragInput, dragCpu;
    const double rowY[2] = {height / 4, height * 3 / 4};
    double x = width / 2;
    bench.touch({{1, ui::TouchPhase::began, {x, rowY[0]}}, {2, ui::TouchPhase::began, {x, rowY[1]}}});
    for (int frame = 0; frame < 600; ++frame) {
        x += (frame / 100) % 2 ? 6 : -6;
        bench.advance(frameInterval);
        const auto start = Steady::now();
        const double cpuStart = threadCpuMs();
        bench.touch({{1, ui::TouchPhase::moved, {x, rowY[0]}}, {2, ui::TouchPhase::moved, {x, rowY[1]}}});
        const double input = msSince(start);
        bench.loop->drawFrame();
        if (frame < 20) continue; // past the 42-point start of the drag
        drag.push_back(msSince(start));
        dragCpu.push_back(threadCpuMs() - cpuStart);
        dragInput.push_back(input);
    }
    bench.touch({{1, ui::TouchPhase::ended, {x, rowY[0]}}, {2, ui::TouchPhase::ended, {x, rowY[1]}}});
    for (int i = 0; i < 80; ++i) {
        bench.advance(frameInterval);
        bench.loop->drawFrame();
    }

    // The instrument changes: the frame that shows the rebuilt rows, and 0.4 s later the frame that
    // adds the key views that were off screen. The piano reloads in between (0.21 s), unmeasured.
    std::vector<double> rebuild, deferred, rebuildCpu, deferredCpu;
    for (int round = 0; round < 8; ++round) {
        const double changed = bench.clock->now();
        bench.samplesAdded = 0;
        auto start = Steady::now();
        double cpuStart = threadCpuMs();
        bench.mainView->setInstrument(tessaly::Instrument::fromPath(pianoPath));
        bench.loop->drawFrame();
        rebuild.push_back(msSince(start));
        rebuildCpu.push_back(threadCpuMs() - cpuStart);
        for (double at : {0.01, 0.25}) { // the main view's load call, then the sampler front's load
            bench.clock->set(changed + at);
            foundation::DispatchQueue::main().runDue();
        }
        bench.waitForPiano(samples);
        bench.clock->set(changed + 0.4);
        start = Steady::now();
        cpuStart = threadCpuMs();
        foundation::DispatchQueue::main().runDue();
        bench.loop->drawFrame();
        deferred.push_back(msSince(start));
        deferredCpu.push_back(threadCpuMs() - cpuStart);
        for (int i = 0; i < 10; ++i) {
            bench.advance(frameInterval);
            bench.loop->drawFrame();
        }
    }

    // Ten fingers pressing and gliding (glissando), five on each row.
    tessaly::Settings::setScrollWithFinger(false);
    bench.mainView->setupKeyboardViews();
    bench.clock->advance(0.5);
    foundation::DispatchQueue::main().runDue();
    bench.loop->drawFrame();
    Steady::time_point lastNote;
    double lastNoteCpu = 0;
    int notes = 0;
    tessaly::Sampler::shared().hooks.recordNoteOn = [&](int, double) {
        lastNote = Steady::now();
        lastNoteCpu = threadCpuMs();
        ++notes;
    };
    std::vector<double> toNote, toNoteCpu;
    auto deliverTimed = [&](const std::vector<ui::TouchChange>& changes) {
        bench.advance(frameInterval);
        const int before = notes;
        const auto start = Steady::now();
        const double cpuStart = threadCpuMs();
        bench.touch(changes);
        if (notes > before) {
            toNote.push_back(std::chrono::duration<double, std::micro>(lastNote - start).count());
            toNoteCpu.push_back((lastNoteCpu - cpuStart) * 1e3);
        }
    };
    for (int round = 0; round < 300; ++round) {
        const double base = 80 + (round % 9) * 37;
        auto fingers = [&](ui::TouchPhase phase, double dx) {
            std::vector<ui::TouchChange> changes;
            for (int f = 0; f < 10; ++f)
                changes.push_back({f, phase, {base + (f % 5) * 430 + dx, rowY[f / 5]}});
            return changes;
        };
        // The rows' fingers land apart, so that gliding plays the keys rather than dragging
        // the rows together.
        auto row = [&](std::vector<ui::TouchChange> changes, int r) {
            changes.erase(changes.begin() + (r ? 0 : 5), changes.begin() + (r ? 5 : 10));
            return changes;
        };
        deliverTimed(row(fingers(ui::TouchPhase::began, 0), 0));
        bench.clock->advance(rowsLandingApart);
        deliverTimed(row(fingers(ui::TouchPhase::began, 0), 1));
        for (int glide = 1; glide <= 12; ++glide)
            deliverTimed(fingers(ui::TouchPhase::moved, glide * 18.0));
        deliverTimed(fingers(ui::TouchPhase::ended, 12 * 18.0));
    }
    tessaly::Sampler::shared().hooks.recordNoteOn = nullptr;

    // Baseline: the sampler front alone, a note on and off as the keys do.
    std::vector<double> direct;
    for (int i = 0; i < 3000; ++i) {
        const int note = 40 + i % 40;
        const auto start = Steady::now();
        tessaly::Sampler::shared().playNote(note, 0.9);
        direct.push_back(std::chrono::duration<double, std::micro>(Steady::now() - start).count());
        tessaly::Sampler::shared().stopNote(note);
    }

    std::printf("keyboard.drag_frame_ms.median: %.3f ms\n", percentile(drag, 0.5));
    std::printf("keyboard.drag_frame_ms.p99: %.3f ms\n", percentile(drag, 0.99));
    std::printf("keyboard.drag_frame_cpu_ms.median: %.3f ms\n", percentile(dragCpu, 0.5));
    std::printf("keyboard.drag_frame_cpu_ms.p99: %.3f ms\n", percentile(dragCpu, 0.99));
    std::printf("keyboard.drag_input_ms.median: %.3f ms\n", percentile(dragInput, 0.5));
    std::printf("keyboard.drag_input_ms.p99: %.3f ms\n", percentile(dragInput, 0.99));
    std::printf("keyboard.present_only_frame_ms.median: %.3f ms\n", percentile(presentOnly, 0.5));
    std::printf("keyboard.rebuild_frame_ms.median: %.3f ms\n", percentile(rebuild, 0.5));
    std::printf("keyboard.rebuild_frame_ms.max: %.3f ms\n", percentile(rebuild, 1));
    std::printf("keyboard.rebuild_frame_cpu_ms.median: %.3f ms\n", percentile(rebuildCpu, 0.5));
    std::printf("keyboard.rebuild_frame_cpu_ms.max: %.3f ms\n", percentile(rebuildCpu, 1));
    std::printf("keyboard.deferred_key_views_frame_ms.median: %.3f ms\n", percentile(deferred, 0.5));
    std::printf("keyboard.deferred_key_views_frame_ms.max: %.3f ms\n", percentile(deferred, 1));
    std::printf("keyboard.deferred_key_views_frame_cpu_ms.median: %.3f ms\n", percentile(deferredCpu, 0.5));
    std::printf("keyboard.deferred_key_views_frame_cpu_ms.max: %.3f ms\n", percentile(deferredCpu, 1));
    std::printf("keyboard.touch_to_note_us.p99: %.1f us\n", percentile(toNote, 0.99));
    std::printf("keyboard.touch_to_note_us.median: %.1f us\n", percentile(toNote, 0.5));
    std::printf("keyboard.touch_to_note_cpu_us.p99: %.1f us\n", percentile(toNoteCpu, 0.99));
    std::printf("keyboard.direct_play_note_us.p99: %.1f us\n", percentile(direct, 0.99));

    tessaly::Sampler::shared().stopEngine();
    tessaly::SamplePlayer::shared()->setSampleAddedObserver(nullptr);
    bench.mainView->removeFromSuperview();
    bench.loop.reset();
    std::filesystem::remove_all(home, error);
    return 0;
}

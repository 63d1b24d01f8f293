// The Recordings page of the application (in-process: application, delegate, SDL window of
// 2560x1440 under X, main loop, a paced stand-in for the sound card) over a Documents folder of
// 1000 takes of 2000 notes each:
//   recordings.open_ms                the side menu's Recordings row tapped to the end of the first
//                                     presented frame that shows rows of the list (median of runs)
//   recordings.open_floor_ms          listing the folder and a stat of each file: what any list of
//                                     the takes with their dates costs
//   recordings.scroll_frame_ms.median / .p99
//                                     frames while flinging from the first row to the last, each from
//                                     its input to the end of its present
//   recordings.play_frame_ms.median / .p99
//                                     frames with one row expanded and playing (its 1/60 s refresh)
//   recordings.still_frame_ms.median  the page drawn again with nothing changed: what the toolkit's
//                                     drawing of a full 2560x1440 frame costs, the floor of the two
//                                     above
// Beside each frame figure, the drawing thread's processor time (..._cpu_ms), less subject to
// the other processes of a loaded machine.
// A window that cannot be opened ends the bench with status 1 and no figures.

#include "PacedDriver.h"

#include "Keyboard/KeyView.h"
#include "Keyboard/PianoApplication.h"
#include "Players/SamplePlayer.h"
#include "Recording/RecordingCell.h"
#include "Recording/RecordingsView.h"
#include "Recording/Takes/Recording.h"
#include "Screens/App/AppDelegate.h"
#include "Screens/App/MenuView.h"
#include "Screens/App/ViewController.h"
#include "Screens/MenuButton.h"
#include "Sound/FileUtils.h"
#include "Sound/Instrument.h"
#include "Sound/SampleFiles.h"

#include "audio/io/EngineManager.h"
#include "foundation/DispatchQueue.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/MainLoop.h"
#include "ui/SdlBackend.h"
#include "ui/Time.h"
#include "ui/Window.h"

#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

constexpr int takeCount = 1000;
constexpr int notesPerTake = 2000;
constexpr int openRuns = 7;
constexpr double framePeriodMs = 1000.0 / 60;
const ui::Size windowSize{2560, 1440};

double msSince(Clock::time_point start, Clock::time_point end = Clock::now()) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::size_t(std::min<double>(double(v.size() - 1), q * double(v.size() - 1) + 0.5))];
}

// 1000 takes of 2000 notes, a minute apart in date: one take saved by the application, copied.
void writeTakes(const std::string& documents) {
    fs::create_directories(documents);
    auto take = tessaly::Recording::create();
    for (int i = 0; i < notesPerTake; ++i) {
        const double start = 0.1 * i;
        take->events.push_back(tessaly::RecordingEvent::noteOn(start, 48 + (i * 7) % 36, 0.9));
        take->events.push_back(tessaly::RecordingEvent::noteOff(start + 0.25, 48 + (i * 7) % 36));
    }
    tessaly::Recording::sortEvents(take->events);
    take->setName("Take 0000");
    take->save();
    const auto now = fs::file_time_type::clock::now();
    for (int i = 1; i <= takeCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/Take %04d.mid", i);
        std::error_code ec;
        fs::copy_file(take->url, documents + name, ec);
        fs::last_write_time(documents + name, now - std::chrono::minutes(i), ec);
    }
    std::error_code ec;
    fs::remove(take->url, ec);
}

// What listing the takes with their dates cannot do without: the folder's entries and a stat each.
double listAndStatMs(const std::string& documents) {
    auto start = Clock::now();
    int files = 0;
    for (const auto& path : tessaly::FileUtils::contentsOfDirectory(documents)) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ++files;
    }
    const double ms = msSince(start);
    if (files != takeCount) std::fprintf(stderr, "bench_recordings: %d files listed\n", files);
    return ms;
}

class Bench {
public:
    Bench(ui::SdlBackend& backend, std::shared_ptr<ui::Window> window)
        : backend_(backend), window_(std::move(window)), loop_(backend_, window_) {}

    // One frame: the input given, the due work of the main queue, a frame drawn and presented.
    // Returns its time (and keeps the drawing thread's processor time for it); then waits for the
    // next frame period.
    double frame(const std::function<void()>& input = nullptr) {
        const double cpuStart = threadCpuMs();
        auto start = Clock::now();
        if (input) input();
        backend_.pumpInput(0);
        foundation::DispatchQueue::main().runDue();
        loop_.drawFrame();
        const double ms = msSince(start);
        cpu.push_back(threadCpuMs() - cpuStart);
        const double rest = framePeriodMs - ms;
        if (rest > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(rest));
        return ms;
    }
    void frames(double seconds) {
        for (double t = 0; t < seconds; t += framePeriodMs / 1000)
            frame();
    }
    void touch(ui::TouchPhase phase, ui::Point p) {
        ui::Application::shared().deliverTouches({{1, phase, p}}, ui::uptime());
    }
    void tap(const ui::View& view) {
        ui::Point p = view.convertPoint({view.bounds().midX(), view.bounds().midY()}, nullptr);
        frame([&] { touch(ui::TouchPhase::began, p); });
        frame([&] { touch(ui::TouchPhase::ended, p); });
    }

    tessaly::ViewController& controller() {
        return *dynamic_cast<tessaly::ViewController*>(tessaly::currentViewController());
    }
    std::shared_ptr<tessaly::RecordingsView> page() {
        for (auto& view : controller().view()->subviews())
            if (auto page = std::dynamic_pointer_cast<tessaly::RecordingsView>(view)) return page;
        return nullptr;
    }
    // The list is on screen: the page's table, with rows, meets the window.
    bool listShown() {
        auto shown = page();
        if (!shown || shown->tableView()->visibleCells().empty()) return false;
        auto table = shown->tableView();
        ui::Rect r = table->convertRect(table->bounds(), nullptr);
        return r.maxX() > 0 && r.minX() < windowSize.width;
    }

    // The menu opened, its Recordings row tapped, frames until the list shows.
    double openPage() {
        tessaly::KeyView::lastPressTime = 0;
        controller().menuView->open();
        frames(0.6);
        auto row = controller().menuView->recordingsButton();
        ui::Point p = row->convertPoint({row->bounds().midX(), row->bounds().midY()}, nullptr);
        frame([&] { touch(ui::TouchPhase::began, p); });
        auto tapped = Clock::now();
        touch(ui::TouchPhase::ended, p);
        for (int i = 0; i < 600 && !listShown(); ++i) {
            foundation::DispatchQueue::main().runDue();
            loop_.drawFrame();
        }
        return msSince(tapped);
    }
    void closePage() {
        if (auto shown = page()) shown->hide();
        frames(0.8);
    }

    // Flings upwards every half second until the last row is in sight; every frame's time.
    std::vector<double> flingThrough() {
        auto table = page()->tableView();
        const ui::Rect r = table->convertRect(table->bounds(), nullptr);
        std::vector<double> times;
        while (table->contentOffset().y < table->maximumContentOffset().y - 1 && times.size() < 6000) {
            ui::Point p{r.midX(), r.maxY() - 100};
            times.push_back(frame([&] { touch(ui::TouchPhase::began, p); }));
            for (int step = 0; step < 6; ++step) {
                p.y -= 150;
                times.push_back(frame([&] { touch(ui::TouchPhase::moved, p); }));
            }
            times.push_back(frame([&] { touch(ui::TouchPhase::ended, p); }));
            for (int f = 0; f < 22; ++f)
                times.push_back(frame());
        }
        return times;
    }

    // Frames of the page at rest, drawn all the same: what any frame of it costs.
    std::vector<double> stillFrames() {
        std::vector<double> times;
        for (int f = 0; f < 300; ++f)
            times.push_back(frame());
        return times;
    }

    std::vector<double> playRow() {
        auto shown = page();
        auto table = shown->tableView();
        table->setContentOffset({0, 0});
        frames(0.3);
        shown->toggleRow(0);
        frames(0.5);
        auto cell =
            std::static_pointer_cast<tessaly::RecordingCell>(table->cellForRow(ui::IndexPath::forRow(0)));
        tap(*cell->smallPlayButton());
        frames(0.5);
        cpu.clear();
        std::vector<double> times;
        for (int f = 0; f < 600; ++f)
            times.push_back(frame());
        if (!cell->recording()->isPlaying) std::fprintf(stderr, "bench_recordings: the row did not play\n");
        cell->recording()->stopPlayback();
        return times;
    }

    // The processor time of each frame since the last clear.
    std::vector<double> cpu;

private:
    ui::SdlBackend& backend_;
    std::shared_ptr<ui::Window> window_;
    ui::MainLoop loop_;
};

} // namespace

int main() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "bench_recordings: FAILED: no X display\n");
        return 1;
    }
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    fs::path home = fs::temp_directory_path() / ("tessaly-bench-recordings-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(home, ec);
    ::setenv("TESSALY_HOME", home.c_str(), 1);
    const std::string documents = tessaly::FileUtils::documentsDirectory();
    writeTakes(documents);

    auto driver = std::make_shared<PacedDriver>();
    audio::EngineManager::engine().setDriver(driver);
    ui::Application::setShared(std::make_shared<tessaly::PianoApplication>());
    auto& app = ui::Application::shared();
    app.setDelegate(std::make_shared<tessaly::AppDelegate>());
    auto backend = ui::SdlBackend::open("Tessaly", windowSize);
    if (!backend) {
        std::fprintf(stderr, "bench_recordings: FAILED: no 2560x1440 window: %s\n", SDL_GetError());
        return 1;
    }
    // The piano loads in the background at launch: the figures wait until it is in.
    auto added = std::make_shared<std::atomic<int>>(0);
    tessaly::SamplePlayer::shared()->setSampleAddedObserver([added](int, const std::string&) { ++*added; });
    app.finishLaunching();
    auto window = app.keyWindow();
    backend->attach(window);
    app.setApplicationState(ui::ApplicationState::active);
    Bench bench(*backend, window);
    const auto samples =
        int(tessaly::audioFiles(tessaly::ViewController::grandPiano()->directory, false).size());
    for (int i = 0; i < 60 * 60 && added->load() < samples; ++i)
        bench.frame();
    tessaly::SamplePlayer::shared()->setSampleAddedObserver(nullptr);
    bench.frames(1);

    std::vector<double> open, floor;
    for (int run = 0; run < openRuns; ++run) {
        floor.push_back(listAndStatMs(documents));
        open.push_back(bench.openPage());
        if (run + 1 < openRuns) bench.closePage();
    }
    std::printf("recordings.open_ms: %.2f ms (median of %d; %d takes of %d notes)\n", percentile(open, 0.5),
                openRuns, takeCount, notesPerTake);
    std::printf("recordings.open_floor_ms: %.2f ms (listing the folder and a stat per file)\n",
                percentile(floor, 0.5));
    std::fflush(stdout);
    bench.frames(1);

    bench.cpu.clear();
    const auto scroll = bench.flingThrough();
    std::printf("recordings.scroll_frame_ms.median: %.3f ms (%zu frames)\n", percentile(scroll, 0.5),
                scroll.size());
    std::printf("recordings.scroll_frame_ms.p99: %.3f ms\n", percentile(scroll, 0.99));
    std::printf("recordings.scroll_frame_cpu_ms.median: %.3f ms\n", percentile(bench.cpu, 0.5));
    bench.cpu.clear();
    const auto still = bench.stillFrames();
    std::printf("recordings.still_frame_ms.median: %.3f ms (the page drawn again with nothing changed: "
                "the floor of its frames)\n",
                percentile(still, 0.5));
    std::printf("recordings.still_frame_cpu_ms.median: %.3f ms\n", percentile(bench.cpu, 0.5));
    const auto play = bench.playRow();
    std::printf("recordings.play_frame_ms.median: %.3f ms\n", percentile(play, 0.5));
    std::printf("recordings.play_frame_ms.p99: %.3f ms\n", percentile(play, 0.99));
    std::printf("recordings.play_frame_cpu_ms.median: %.3f ms\n", percentile(bench.cpu, 0.5));

    app.setApplicationState(ui::ApplicationState::background);
    audio::EngineManager::stop();
    fs::remove_all(home, ec);
    return 0;
}

// Loads the built-in grand piano the way the application does and prints how long middle C
// and the whole piano take to become playable, and the peak resident memory.
//   piano.first_note_ms, piano.all_loaded_ms, piano.rss_mb

#include "Players/SamplePlayer.h"
#include "Sound/Instrument.h"
#include "Sound/SampleFiles.h"
#include "Sound/Sampler/Sampler.h"
#include "Sound/Settings.h"
#include "Support/SystemUtils.h"
#include "audio/io/EngineManager.h"
#include "audio/io/OfflineDriver.h"
#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

} // namespace

int main() {
    char home[] = "/tmp/tessaly-bench-XXXXXX";
    if (!::mkdtemp(home)) return 1;
    ::setenv("TESSALY_HOME", home, 1);
    tessaly::Settings::registerDefaultSettings();
    const auto piano = tessaly::Instrument::fromPath("${bundle}/Instruments/Grand Piano");
    if (!piano) {
        std::fprintf(stderr, "bench_piano: the grand piano is missing from the resources\n");
        return 1;
    }
    const std::size_t files = tessaly::audioFiles(piano->directory, false).size();

    const auto driver = std::make_shared<audio::OfflineDriver>();
    audio::EngineManager::engine().setDriver(driver);
    std::atomic<int> added{0};
    Clock::time_point middleCAt, allAt;
    // Called on the serial queue only; the times are written before the count that publishes them.
    tessaly::SamplePlayer::shared()->setSampleAddedObserver([&](int note, const std::string&) {
        const auto now = Clock::now();
        if (note == 60) middleCAt = now;
        if (std::size_t(added.load() + 1) == files) allAt = now;
        added.fetch_add(1);
    });

    // The front loads 0.2 s after it is asked; the clock is stepped over that delay.
    auto clock = std::make_shared<foundation::ManualClock>(0.0);
    foundation::setClock(clock);
    tessaly::Sampler::shared().loadInstrument(piano);
    clock->advance(0.2);
    const auto start = Clock::now();
    foundation::DispatchQueue::main().runDue();
    const auto limit = start + std::chrono::seconds(60);
    while (std::size_t(added.load()) < files) {
        if (Clock::now() > limit) {
            std::fprintf(stderr, "bench_piano: only %d of %zu samples loaded\n", added.load(), files);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    // A chord across the keyboard, so the voices' working memory counts too.
    for (int note : {36, 48, 60, 64, 67, 72, 84, 96})
        tessaly::Sampler::shared().playNote(note, 0.9);
    driver->render(44100);
    tessaly::Sampler::shared().stopEngine();

    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("piano.first_note_ms: %.1f ms\n", millisecondsSince(start, middleCAt));
    std::printf("piano.all_loaded_ms: %.1f ms\n", millisecondsSince(start, allAt));
    std::printf("piano.rss_mb: %.1f MB\n", double(usage.ru_maxrss) / 1024.0);

    tessaly::SamplePlayer::shared()->setSampleAddedObserver(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return 0;
}

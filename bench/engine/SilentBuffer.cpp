// The cost of a device buffer in which nothing sounds, through the whole render path the
// application's sound card pulls: the shared engine, its block renderer, the sampler's node,
// unit, kernel and core, with the grand piano loaded by the real front and a chord played and
// released before. The baseline is the same engine at the same format with no node attached:
// it only fills the buffer with zeros, the least any render path can do.
//   engine.silent_buffer_us            one 128-frame buffer, caches warm (buffers back to back)
//   engine.silent_buffer_cold_us       the same with the caches disturbed between buffers, as
//                                      a sound card's thread finds them after a period's sleep
//   engine.baseline.silent_buffer_us / engine.baseline.silent_buffer_cold_us: the bare engine

#include "SilentBuffer.h"

#include "Players/SamplePlayer.h"
#include "Sound/Engine/TSSampler.h"
#include "Sound/Instrument.h"
#include "Sound/Sampler/Sampler.h"
#include "Sound/Settings.h"
#include "audio/io/AudioEngine.h"
#include "audio/io/AudioSettings.h"
#include "audio/io/EngineManager.h"
#include "audio/io/OfflineDriver.h"
#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// 2^7 = 128 frames, the buffer the application's sound card pulls.
constexpr int bufferLength = 7;
constexpr int bufferFrames = 1 << bufferLength;
constexpr int warmBuffers = 20000;
constexpr int coldBuffers = 1000;
constexpr int warmRepeats = 7;
constexpr int coldRepeats = 3;
// More than the processor's caches hold, touched between buffers in the cold runs.
constexpr size_t disturbanceBytes = size_t{16} << 20;

std::vector<float> interleaved(size_t(bufferFrames) * audio::AudioEngine::channelCount);
std::vector<char> disturbance(disturbanceBytes);

void disturbCaches() {
    static char value = 0;
    ++value;
    for (size_t i = 0; i < disturbance.size(); i += 64)
        disturbance[i] = value;
}

// Microseconds per buffer, the best of a few runs; cold runs time each buffer on its own.
double timeBuffers(audio::AudioEngine& engine, bool cold) {
    double best = 1e9;
    for (int run = 0; run < (cold ? coldRepeats : warmRepeats); ++run) {
        double total = 0.0;
        const int buffers = cold ? coldBuffers : warmBuffers;
        if (cold) {
            for (int i = 0; i < buffers; ++i) {
                disturbCaches();
                const auto start = Clock::now();
                engine.renderInterleaved(interleaved.data(), bufferFrames);
                total += std::chrono::duration<double>(Clock::now() - start).count();
            }
        } else {
            const auto start = Clock::now();
            for (int i = 0; i < buffers; ++i)
                engine.renderInterleaved(interleaved.data(), bufferFrames);
            total = std::chrono::duration<double>(Clock::now() - start).count();
        }
        best = std::min(best, total * 1e6 / buffers);
    }
    return best;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The grand piano loaded through the front, on the shared engine at 128 frames; a chord
// played, released and rendered until its last voice ended.
audio::AudioEngine* loadSilentPiano(const std::shared_ptr<audio::OfflineDriver>& driver) {
    tessaly::Settings::registerDefaultSettings();
    const auto piano = tessaly::Instrument::fromPath("${bundle}/Instruments/Grand Piano");
    if (!piano) return nullptr;
    auto& front = tessaly::Sampler::shared();
    audio::AudioSettings::setBufferLength(bufferLength);
    audio::EngineManager::engine().setDriver(driver);
    auto clock = std::make_shared<foundation::ManualClock>(0.0);
    foundation::setClock(clock);
    front.loadInstrument(piano);
    clock->advance(1.0);
    foundation::DispatchQueue::main().runDue();
    const auto node = tessaly::SamplePlayer::shared()->sampler();
    if (!node || !node->internalAU) return nullptr;
    const auto& kernel = *node->internalAU->samplerDSP();
    // Middle C is playable once its sample is in the key map.
    const bool loaded = waitUntil(
        [&] {
            front.playNote(60, 0.5);
            driver->render(bufferFrames);
            const bool sounding = kernel.activeVoiceCount() > 0;
            front.stopNote(60);
            return sounding;
        },
        std::chrono::seconds(60));
    if (!loaded) return nullptr;
    for (int note : {48, 60, 64, 67, 72})
        front.playNote(note, 0.8);
    driver->render(22050);
    for (int note : {48, 60, 64, 67, 72})
        front.stopNote(note);
    for (int second = 0; second < 30 && kernel.activeVoiceCount() > 0; ++second)
        driver->render(44100);
    if (kernel.activeVoiceCount() > 0) return nullptr;
    return &audio::EngineManager::engine();
}

void print(const char* name, double value) {
    std::printf("%s: %.3f us\n", name, value);
}

} // namespace

bool printSilentBufferFigures() {
    char home[] = "/tmp/bench_engine-home-XXXXXX";
    if (!::mkdtemp(home)) return false;
    ::setenv("TESSALY_HOME", home, 1);
    const auto driver = std::make_shared<audio::OfflineDriver>();
    audio::AudioEngine* piano = loadSilentPiano(driver);
    if (!piano) {
        std::fprintf(stderr, "bench_engine: the grand piano could not be loaded and played\n");
        return false;
    }
    audio::AudioEngine bare(std::make_shared<audio::OfflineDriver>(), piano->format());
    bare.start();

    std::printf("# engine.baseline.*: the same engine at the same 128-frame format with no node attached,"
                " which fills the buffer with zeros\n");
    // Alternating, so that a busy machine disturbs both alike.
    double ours = 1e9, theirs = 1e9, oursCold = 1e9, theirsCold = 1e9;
    for (int round = 0; round < 2; ++round) {
        ours = std::min(ours, timeBuffers(*piano, false));
        theirs = std::min(theirs, timeBuffers(bare, false));
        oursCold = std::min(oursCold, timeBuffers(*piano, true));
        theirsCold = std::min(theirsCold, timeBuffers(bare, true));
    }
    print("engine.silent_buffer_us", ours);
    print("engine.baseline.silent_buffer_us", theirs);
    print("engine.silent_buffer_cold_us", oursCold);
    print("engine.baseline.silent_buffer_cold_us", theirsCold);

    tessaly::Sampler::shared().stopEngine();
    std::error_code error;
    std::filesystem::remove_all(home, error);
    return true;
}

} // namespace bench

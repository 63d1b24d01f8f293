/*
 * Pulls the engine one buffer per period on its own thread and, after a mark, records the clock
 * time of the first buffer that is not silent; the main thread reads that and the silence flag
 * through atomics.
 */
#include "PacedDriver.h"

#include <cmath>

namespace {
constexpr float silence = 1e-4f;
}

bool PacedDriver::start(audio::AudioEngine& engine, const audio::AudioFormat& format, foundation::Error*) {
    stop();
    running_ = true;
    // 64 frames at 48000 Hz give 1.33 ms.
    periodMs_ = 1000.0 * format.bufferFrames / format.sampleRate;
    thread_ = std::thread(&PacedDriver::run, this, &engine, format.bufferFrames, format.sampleRate);
    return true;
}

void PacedDriver::stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
}

void PacedDriver::mark() {
    soundAt_ = 0;
    armed_ = true;
}

std::optional<PacedDriver::Clock::time_point> PacedDriver::soundAfterMark() const {
    auto at = soundAt_.load();
    if (at == 0) return std::nullopt;
    return Clock::time_point(Clock::duration(at));
}

void PacedDriver::run(audio::AudioEngine* engine, int frames, double sampleRate) {
    std::vector<float> buffer(size_t(frames) * audio::AudioEngine::channelCount);
    auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frames / sampleRate));
    auto next = Clock::now();
    while (running_) {
        engine->renderInterleaved(buffer.data(), frames);
        bool silent = true;
        for (float s : buffer)
            if (std::fabs(s) > silence) {
                silent = false;
                break;
            }
        lastSilent_ = silent;
        // exchange disarms, so only the first sounding buffer after mark() is timed; the time is
        // kept as raw ticks, 0 meaning none yet.
        if (!silent && armed_.exchange(false)) soundAt_ = Clock::now().time_since_epoch().count();
        // Advancing by whole periods from the last deadline, not from now, keeps a long render
        // from shifting the pace.
        next += period;
        std::this_thread::sleep_until(next);
    }
}

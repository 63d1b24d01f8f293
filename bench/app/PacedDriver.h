#pragma once

#include "audio/io/AudioDriver.h"
#include "audio/io/AudioEngine.h"
#include "audio/io/AudioFormat.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

// An output device stand-in that pulls the engine one buffer per buffer period on a thread of
// its own, as a sound card's callback would, and notes when the first non-silent frame after a
// mark leaves the render call.
class PacedDriver : public audio::AudioDriver {
public:
    using Clock = std::chrono::steady_clock;

    bool start(audio::AudioEngine& engine, const audio::AudioFormat& format, foundation::Error*) override;
    void stop() override;

    // From now on, the next sound that leaves the render call is timed.
    void mark();
    // When the first non-silent frame after the mark left the render call; none yet.
    std::optional<Clock::time_point> soundAfterMark() const;
    // Whether the last buffer was silent throughout.
    bool lastBufferSilent() const { return lastSilent_.load(); }
    double periodMs() const { return periodMs_; }

private:
    void run(audio::AudioEngine* engine, int frames, double sampleRate);

    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> armed_{false};
    std::atomic<bool> lastSilent_{true};
    std::atomic<Clock::rep> soundAt_{0};
    double periodMs_ = 0;
};

#pragma once

#include "audio/AudioNode.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

namespace audio::testing {

// A test output node: a continuous sine, channel c at amplitude / (c + 1), that
// records how the engine drives it.
class SineNode : public AudioNode {
public:
    explicit SineNode(double frequency = 441.0, double amplitude = 0.5)
        : frequency_(frequency), amplitude_(amplitude) {}

    bool allocateRenderResources(double sampleRate, int channelCount, int maximumFramesToRender) override {
        std::lock_guard lock(mutex_);
        ++allocations;
        sampleRate_ = sampleRate;
        channelCount_ = channelCount;
        maximumFrames_ = maximumFramesToRender;
        allocated_.store(!failAllocation);
        return !failAllocation;
    }

    void deallocateRenderResources() override {
        allocated_.store(false);
        std::lock_guard lock(mutex_);
        ++deallocations;
        deallocationThread = std::this_thread::get_id();
    }

    bool renderResourcesAllocated() const override { return allocated_.load(); }

    void render(const RenderBuffers& buffers) override {
        if (!allocated_.load() || buffers.channelCount != channelCount_ ||
            buffers.frameCount > maximumFrames_ || buffers.frameCount % 16 != 0)
            badRenders.fetch_add(1);
#if defined(__x86_64__)
        if ((__builtin_ia32_stmxcsr() & 0x8040) != 0x8040) renderWithoutFlushToZero.fetch_add(1);
#endif
        int frames = buffers.frameCount;
        lastBlockFrames.store(frames);
        for (int i = 0; i < frames; ++i) {
            double value =
                std::sin(2.0 * std::numbers::pi * frequency_ * double(position_ + i) / sampleRate_);
            for (int c = 0; c < buffers.channelCount; ++c)
                buffers.channels[c][i] = float(value * amplitude_ / (c + 1));
        }
        position_ += frames;
        renders.fetch_add(1);
    }

    // The sample the node gives for channel c at frame n of its output.
    float expected(int channel, int64_t frame) const {
        return float(std::sin(2.0 * std::numbers::pi * frequency_ * double(frame) / sampleRate_) *
                     amplitude_ / (channel + 1));
    }

    double sampleRate() const {
        std::lock_guard lock(mutex_);
        return sampleRate_;
    }
    int channelCount() const {
        std::lock_guard lock(mutex_);
        return channelCount_;
    }
    int maximumFrames() const {
        std::lock_guard lock(mutex_);
        return maximumFrames_;
    }

    bool failAllocation = false;
    int allocations = 0;
    int deallocations = 0;
    std::thread::id deallocationThread;
    std::atomic<int> renders{0};
    std::atomic<int> badRenders{0};
    std::atomic<int> renderWithoutFlushToZero{0};
    std::atomic<int> lastBlockFrames{0};

private:
    double frequency_;
    double amplitude_;
    mutable std::mutex mutex_;
    std::atomic<bool> allocated_{false};
    double sampleRate_ = 0.0;
    int channelCount_ = 0;
    int maximumFrames_ = 0;
    int64_t position_ = 0;
};

} // namespace audio::testing
